import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { sequenceClip as clip } from './model/sequenceFixtures.ts';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { sequenceSummaries } from '../../../project/ui/model/sequences.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { createEditorSession } from '../editor/editorSession.ts';
import { currentBackgroundStatus } from './backgroundToast.ts';
import { createSequenceOperations } from './sequenceOperations.ts';

function editor(clips: readonly Clip[], extra: Partial<ProjectDocument> = {}, syncAudio?: (paths: readonly string[]) => Promise<unknown>) {
  const document: ProjectDocument = {
    ...createNewProject(new Date(0)),
    tracks: ['v2', 'v1', 'a1', 'a2'].map(newTrack),
    assets: [
      { id: 'cam', type: 'video', name: 'cam', path: '/cam.mp4', fps: 30, durationFrames: 900, audioStreams: 1 },
      { id: 'rec', type: 'audio', name: 'rec', path: '/rec.wav', fps: 30, durationFrames: 900 },
      { id: 'title', type: 'subtitle', name: 'title', path: '', fps: 30, durationFrames: 900 },
    ],
    clips,
    ...extra,
  };
  let clock = 1_700_000_000_000;
  const session = createEditorSession(document, { now: () => (clock += 1000) });
  const operations = createSequenceOperations(session, { syncAudio });
  const names = () => sequenceSummaries(session.state.document).map((entry) => `${entry.active ? '*' : ''}${entry.name}`);
  return { session, operations, names, status: () => [session.state.statusTone, session.state.statusMessage] };
}

describe('sequence actions', () => {
  it('names a new sequence after the taken ones, duplicates the root clips, restores playheads and undoes as one step', () => {
    const { session, operations, names, status } = editor([clip('a', 'v1', 0, 30)], {
      sequences: [
        { id: 'seq_main', name: '序列 1' },
        { id: 'seq_3', name: '序列 3', clips: [], tracks: [] },
      ],
      activeSequenceId: 'seq_main',
    });
    session.state.playheadFrame = 12;
    operations.create();
    expect(names()).toEqual(['序列 1', '序列 3', '*序列 4']);
    expect(status()).toEqual(['success', '已新增「序列 4」；不要的話按 Ctrl+Z。']);
    expect(session.state.playheadFrame).toBe(0);
    session.state.playheadFrame = 40;
    operations.switchTo('seq_main');
    expect([session.state.playheadFrame, status()[1]]).toEqual([12, '切換到「序列 1」。']);
    operations.switchTo(sequenceSummaries(session.state.document)[2].id);
    expect(session.state.playheadFrame).toBe(40);
    operations.switchTo('seq_main');

    // Duplicating the active sequence copies what is on the timeline now.
    session.timeline.commitTimelineClips([...session.state.document.clips, clip('b', 'v1', 30, 30)]);
    operations.create({ duplicateOf: 'seq_main' });
    expect(names().at(-1)).toBe('*序列 1 複本');
    expect(session.state.document.clips.map((entry) => entry.id)).toEqual(['a', 'b']);

    // One undo brings back the sequences, the active id and the root content together.
    session.timeline.handleUndo();
    expect(names()).toEqual(['*序列 1', '序列 3', '序列 4']);
    expect(session.state.document.clips.map((entry) => entry.id)).toEqual(['a', 'b']);
  });

  it('deletes the last-listed active sequence by activating the one before, and refuses the only one', () => {
    const { session, operations, names, status } = editor([]);
    operations.remove('seq_main');
    expect(status()).toEqual(['error', '至少要留一條序列。']);
    operations.create();
    operations.create();
    expect(names()).toEqual(['序列 1', '序列 2', '*序列 3']);
    const [, second, third] = sequenceSummaries(session.state.document);
    operations.switchTo(second.id);
    session.state.playheadFrame = 77;
    operations.switchTo(third.id);
    operations.remove(third.id);
    expect(names()).toEqual(['序列 1', '*序列 2']);
    expect(session.state.playheadFrame).toBe(77);
    expect(status()).toEqual(['success', '已刪除「序列 3」；按 Ctrl+Z 可以復原。']);
  });

  it('refuses to delete a sequence whose nested clip is used, even from an inactive sequence', () => {
    const { session, operations, status } = editor([clip('a', 'v1', 0, 30)]);
    operations.nest(['a']);
    const nestId = session.state.document.sequences?.at(-1)?.id as string;
    operations.create();
    operations.remove(nestId);
    expect(status()).toEqual(['error', '「巢狀 1」是巢狀片段的內容，還有片段在用，不能刪。先把外層的巢狀片段刪掉。']);
  });

  it('nests a picture clip with a success message, and warns in error tone when only text is inside', () => {
    const picture = editor([clip('a', 'v1', 0, 30)]);
    picture.operations.nest(['a']);
    expect(picture.status()).toEqual(['success', '已把 1 段包成巢狀片段（正在算圖，好了會自動顯示）；雙擊可以打開裡面改，不要的話按 Ctrl+Z。']);
    expect(picture.session.state.selectedClipIds).toEqual([picture.session.state.document.clips[0].id]);
    const text = editor([clip('t', 'v2', 0, 30, { assetId: 'title', text: '標題' })]);
    text.operations.nest(['t']);
    expect(text.status()[0]).toBe('error');
    expect(text.status()[1]).toContain('注意：裡面只有文字，巢狀片段目前是黑底，會蓋住下面的畫面。');
    text.session.timeline.handleUndo();
    expect(text.session.state.document.clips.map((entry) => entry.id)).toEqual(['t']);
    expect(text.session.state.document.assets.some((asset) => asset.nestedSequenceId !== undefined)).toBe(false);
  });

  it('lines clips up by the measured lag and flags doubtful sounds', async () => {
    const lags: unknown[] = [
      { lagSeconds: 0, confidence: 1 },
      { lagSeconds: 1.5, confidence: 0.95 },
    ];
    const sent: (readonly string[])[] = [];
    const { session, operations, status } = editor([clip('cam1', 'v1', 90, 300), clip('ext', 'a2', 0, 300, { assetId: 'rec', label: '外錄' })], {}, async (paths) => {
      sent.push(paths);
      return { offsets: lags };
    });
    const result = await operations.syncByAudio(['cam1', 'ext'], 'cam1');
    expect(sent).toEqual([['/cam.mp4', '/rec.wav']]);
    expect(result).toEqual({ ok: true, message: '已用聲音對齊：「外錄」往後 1.50 秒。不滿意按 Ctrl+Z。' });
    expect(session.state.document.clips.find((entry) => entry.id === 'ext')?.timelineStartFrame).toBe(45);
    expect(currentBackgroundStatus()).toEqual({ text: result.message, tone: 'done' });
    lags[1] = { lagSeconds: 1.5, confidence: 0.1 };
    const doubtful = await operations.syncByAudio(['cam1', 'ext'], 'cam1');
    expect(doubtful.message).toBe('已用聲音對齊：「外錄」往後 0.00 秒。其中 1 段聲音不太像，請聽一下確認。不滿意按 Ctrl+Z。');
    expect(status()[0]).toBe('error');
  });

  it('cuts to an angle at the playhead only while the group is active and the angle exists', () => {
    const { session, operations, status } = editor([clip('c1', 'v1', 0, 300), clip('c2', 'v2', 0, 100, { assetId: 'rec' })]);
    expect(operations.switchAngle(0)).toBe(false);
    operations.createMulticam(['c1', 'c2']);
    expect(status()).toEqual(['success', '已建立多機組（2 台）。聲音只留第 1 台；播放時按 1～2 切機位。']);
    expect(session.state.document.multicam).toEqual({ trackIds: ['v1', 'v2'], sequenceId: 'seq_main' });
    expect(operations.switchAngle(2)).toBe(false);
    session.state.playheadFrame = 150;
    expect(operations.switchAngle(1)).toBe(true);
    expect(status()).toEqual(['error', '第 2 台（V2）在這個時間沒有畫面。']);
    session.state.playheadFrame = 50;
    const before = session.state.document.clips;
    expect(operations.switchAngle(1)).toBe(true);
    expect(session.state.document.clips.filter((entry) => entry.trackId === 'v1' && entry.disabled !== true).map((entry) => entry.timelineStartFrame)).toEqual([0, 100]);
    session.timeline.handleUndo();
    expect(session.state.document.clips).toEqual(before);
    operations.endMulticam();
    expect(session.state.document.multicam).toBeUndefined();
    expect(operations.switchAngle(0)).toBe(false);
  });
});
