// A preset library change from the dialogs: the project's software settings take the new library as
// one undo step of the editor, which brings the library before it back.
import type { EditorSession } from '../editor/editorSession.ts';
import type { TextPresetLibrary } from '../../../pages/ui/textPresets/textPresets.ts';

export function handleTextPresetLibraryChange(session: EditorSession, library: TextPresetLibrary): void {
  const { context } = session.timeline;
  const document = session.state.document;
  if (document.softwareSettings.textPresets === library) return;
  context.history.pushTimelineSnapshot({ ...context.history.makeTimelineSnapshot(), textPresets: document.softwareSettings.textPresets }, { trim: true });
  context.replaceDocument({ ...document, softwareSettings: { ...document.softwareSettings, textPresets: library } });
}
