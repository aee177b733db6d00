import { describe, expect, it } from 'vitest';
import { createNewProject } from '../../../project/ui/model/document';
import { newTrack } from '../../../project/ui/model/tracks';
import type { Clip } from '../../../project/ui/model/clip';
import { sessionWithStatuses } from './statusSessionFixture';
import { reverseClip, reversedLabel, type ReverseServices } from './reverseClip';

const movie = { id: 'asset_m', type: 'video', name: 'm', path: 'media/m.mp4', fps: 30, durationFrames: 300, audioStreams: 1 };
const pair = (extraAudio: Partial<Clip> = {}): Clip[] => [
  { id: 'v', assetId: 'asset_m', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 30, sourceOutFrame: 90, label: '海邊（倒放）', source: 'user', linkGroupId: 'g' },
  {
    id: 'a',
    assetId: 'asset_m',
    trackId: 'a1',
    timelineStartFrame: 0,
    sourceInFrame: 30,
    sourceOutFrame: 90,
    label: '海邊',
    source: 'user',
    linkGroupId: 'g',
    ...extraAudio,
  },
];

function session(clips: readonly Clip[], root = '/p/trip') {
  const document = {
    ...createNewProject(new Date(0)),
    projectRootPath: root,
    mediaFolderPath: `${root}/media`,
    tracks: ['v1', 'a1'].map((id) => newTrack(id)),
    assets: [movie],
    clips,
  };
  return sessionWithStatuses(document as never);
}

describe('reversing a clip', () => {
  it('points a linked pair at the reversed file over the same length, with one reverse mark, one undo step', async () => {
    const { editor, statuses } = session(pair());
    const asked: Record<string, unknown>[] = [];
    const services: ReverseServices = {
      reverse: async (body) => {
        asked.push(body);
        return '/p/trip/media/倒放/m_倒放.mp4';
      },
      importPaths: async () => ({ assets: [{ id: 'asset_r', type: 'video', name: 'r', path: '/p/trip/media/倒放/m_倒放.mp4', fps: 30, durationFrames: 60 }] }),
    };
    await reverseClip(editor, 'v', services);
    expect(asked).toEqual([
      {
        sourcePath: '/p/trip/media/m.mp4',
        startSeconds: 1,
        durationSeconds: 2,
        outputDirectory: '/p/trip/media/倒放',
        projectRoot: '/p/trip',
        hasVideo: true,
        hasAudio: true,
      },
    ]);
    const clips = editor.state.document.clips.map((clip) => [clip.id, clip.assetId, clip.sourceInFrame, clip.sourceOutFrame, clip.label]);
    expect(clips).toEqual([
      ['v', 'asset_r', 0, 60, '海邊（倒放）'],
      ['a', 'asset_r', 0, 60, '海邊（倒放）'],
    ]);
    expect(statuses.at(-1)).toBe('success:已倒放（檔案存在 /p/trip/media/倒放）；不滿意按 Ctrl+Z 換回原本的。');
    editor.timeline.handleUndo();
    expect(editor.state.document.clips.map((clip) => clip.assetId)).toEqual(['asset_m', 'asset_m']);
  });

  it('refuses a pair whose ranges differ, a file it cannot find, and says when the import failed', async () => {
    const never: ReverseServices = { reverse: async () => '/x.mp4', importPaths: async () => ({ assets: [] }) };
    const differing = session(pair({ sourceInFrame: 31 }));
    await reverseClip(differing.editor, 'v', never);
    expect(differing.statuses).toEqual(['error:連結的畫面和聲音範圍不一樣，先對齊再倒放。']);
    const rootless = session(pair(), '');
    await reverseClip(rootless.editor, 'v', never);
    expect(rootless.statuses).toEqual(['error:找不到素材的本機檔案，不能倒放。']);
    const lost = session(pair());
    await reverseClip(lost.editor, 'v', never);
    expect(lost.statuses.at(-1)).toBe('error:倒放檔做好了，但沒有匯入成功。');
    const refused = session(pair());
    await reverseClip(refused.editor, 'v', { ...never, reverse: async () => Promise.reject(new Error('磁碟滿了')) });
    expect(refused.statuses.at(-1)).toBe('error:磁碟滿了');
  });

  it('keeps one reverse mark however often a label is reversed', () => {
    expect(reversedLabel(reversedLabel('海邊（倒放）（倒放）'))).toBe('海邊（倒放）');
  });
});
