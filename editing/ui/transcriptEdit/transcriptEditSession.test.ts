// The transcript edit through the editor's own session and caption services: the built document
// replaces the open one, and its first save asks where it goes instead of writing over the original.
import { expect, it } from 'vitest';
import { needsSaveAs } from '../../../project/ui/actions/saveChoice';
import { createNewProject } from '../../../project/ui/model/document';
import type { Clip } from '../../../project/ui/model/clip';
import { editorCaptionServices } from '../editor/captionServices';
import { createEditorSession } from '../editor/editorSession';

const clip = (id: string, trackId: string, text?: string): Clip => ({
  id,
  assetId: `asset_${id}`,
  trackId,
  timelineStartFrame: 40,
  sourceInFrame: 0,
  sourceOutFrame: 100,
  label: id,
  source: 'user',
  ...(text ? { text } : {}),
});

it('replaces the open project with the sequence, which has no file of its own yet', () => {
  const open = {
    ...createNewProject(new Date(0)),
    id: 'trip',
    name: '旅行',
    clips: [clip('v', 'v1'), clip('t', 'v2', '一二三四五六七八九十')],
    projectFilePath: '/home/u/旅行.kvcut',
  };
  const session = createEditorSession(open, { now: () => 1, later: (task) => task(), captions: editorCaptionServices });
  const statuses: string[] = [];
  session.timeline.context.report = (tone, message) => void statuses.push(`${tone}:${message}`);
  session.timeline.handleSubtitleSequenceJump('t');
  expect([session.state.playheadFrame, session.state.selectedClipIds]).toEqual([40, ['t']]);

  session.timeline.handleBuildSubtitleSequence([{ clipId: 't', startChar: 0, endChar: 5, isFullSentence: false }]);
  const built = session.state.document;
  expect(built.name).toBe('旅行 · 字幕序列');
  expect(built.clips.map((entry) => [entry.id, entry.timelineStartFrame, entry.sourceInFrame, entry.sourceOutFrame])).toEqual([
    ['v', 0, 0, 50],
    ['t', 0, 0, 50],
  ]);
  expect(needsSaveAs(built)).toBe(true);
  expect([session.state.playheadFrame, session.state.selectedClipIds]).toEqual([0, []]);
  expect(statuses.at(-1)).toBe('success:已建立新專案「旅行 · 字幕序列」：1 段、2 個 clip。');
});
