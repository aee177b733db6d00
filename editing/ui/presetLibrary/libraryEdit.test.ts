import { expect, it } from 'vitest';
import { createEditorSession } from '../editor/editorSession.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { projectTextPresets } from '../../../pages/ui/textPresets/projectTextPresets.ts';
import { addStylePreset, createTextStylePreset } from '../../../pages/ui/textPresets/textPresets.ts';
import { handleTextPresetLibraryChange } from './libraryEdit.ts';
import { harbourTitle } from '../../../titles/ui/presetLibrary/testing/harbourTitle.ts';

const names = (session: ReturnType<typeof createEditorSession>) => projectTextPresets(session.state.document).textStyles.map((preset) => preset.presetName);

it('a library change is one undo step; other steps leave the library as it is', () => {
  const session = createEditorSession(createNewProject(new Date(0)), { now: () => 0 });
  const { context } = session.timeline;
  const before = names(session);
  const saved = addStylePreset(projectTextPresets(session.state.document), createTextStylePreset('港口金字', {}, new Date(0)));
  handleTextPresetLibraryChange(session, saved);
  expect(names(session)).toEqual([...before, '港口金字']);

  context.history.handleUndo();
  expect(names(session)).toEqual(before);
  context.history.handleRedo();
  expect(names(session)).toEqual([...before, '港口金字']);

  // A clip edit after it, undone, keeps the saved preset.
  context.commitTimelineClips([...session.state.document.clips, harbourTitle()]);
  context.history.handleUndo();
  expect(session.state.document.clips.some((clip) => clip.id === 'clip_t')).toBe(false);
  expect(names(session)).toEqual([...before, '港口金字']);
  context.history.handleUndo();
  expect(names(session)).toEqual(before);
});
