// The transcript edit through the editor's own session and caption services: the built document
// replaces the open one (after the question about unsaved edits of it), and its first save asks where
// it goes instead of writing over the original.
import { expect, it } from 'vitest';
import { needsSaveAs } from '../../../project/ui/actions/saveChoice';
import { createProjectActions, type ProjectActionHost, type ProjectCommands } from '../../../project/ui/actions/projectActions';
import type { SavePromptRequest } from '../../../project/ui/actions/savePrompt';
import { createNewProject, normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document';
import { createDocumentStore, type DocumentStore } from '../../../project/ui/state/documentStore';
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

// The page's replacement over the session's own store, as the editor's root makes it.
function projectActionsOver(store: DocumentStore, answers: string[]) {
  const asked: string[] = [];
  const host: ProjectActionHost = {
    current: () => store.getState().document,
    isDirty: () => store.getState().dirty,
    replacementCount: () => store.getState().replacements,
    replaceProject(document) {
      store.dispatch({ type: 'replace', document: normalizeProjectDocument(document) });
      return store.getState().document;
    },
    takeOverSaved: (document) => store.dispatch({ type: 'take-over-saved', document: normalizeProjectDocument(document) }),
    updateProject: (document) => store.dispatch({ type: 'edit', update: document }),
    setStatus: () => undefined,
  };
  const ask = async (request: SavePromptRequest) => (asked.push(request.title), answers.shift() ?? '取消');
  return { actions: createProjectActions(host, {} as ProjectCommands, { ask }), asked };
}

it('asks about unsaved edits before the sequence replaces the project; cancel keeps the edit and its undo', async () => {
  const open = { ...createNewProject(new Date(0)), id: 'trip', name: '旅行', clips: [clip('v', 'v1'), clip('t', 'v2', '一二三四五六七八九十')] };
  const store = createDocumentStore(open);
  const session = createEditorSession(store, { now: () => 1, later: (task) => task(), captions: editorCaptionServices });
  const { actions, asked } = projectActionsOver(store, ['取消', '不儲存']);
  const replace = (project: ProjectDocument) => actions.replaceWithBuiltProject(project);
  const picks = [{ clipId: 't', startChar: 0, endChar: 5, isFullSentence: false }];

  // Opened and not edited: replaced without a question.
  await session.timeline.handleBuildSubtitleSequence(picks, replace);
  expect([asked, store.getState().document.name]).toEqual([[], '旅行 · 字幕序列']);

  // An edit of the sequence, then another build: cancel keeps the edit, its undo step and the selection.
  store.dispatch({ type: 'replace', document: open });
  session.timeline.handleSubtitleSequenceJump('t');
  session.timeline.context.commitTimelineClips(
    store.getState().document.clips.filter((entry) => entry.id !== 'v'),
    't',
    ['t'],
  );
  const edited = store.getState().document;
  await session.timeline.handleBuildSubtitleSequence(picks, replace);
  expect(asked).toEqual(['加入新的時間軸']);
  expect([store.getState().document, store.getState().dirty, session.state.selectedClipIds]).toEqual([edited, true, ['t']]);
  session.timeline.handleUndo();
  expect(store.getState().document.clips.map((entry) => entry.id)).toEqual(['v', 't']);

  // Edited again, and 不儲存: the sequence takes its place, clean.
  session.timeline.handleRedo();
  await session.timeline.handleBuildSubtitleSequence(picks, replace);
  expect(asked).toEqual(['加入新的時間軸', '加入新的時間軸']);
  expect([store.getState().document.name, store.getState().dirty, session.state.playheadFrame]).toEqual(['旅行 · 字幕序列', false, 0]);
});
