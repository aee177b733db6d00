// A test editor session that also keeps every status line it reports, as "tone:message".
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { createEditorSession, type EditorSession } from '../../../editing/ui/editor/editorSession.ts';

export function sessionWithStatuses(document: ProjectDocument): { readonly editor: EditorSession; readonly statuses: string[] } {
  const editor = createEditorSession(document, { now: () => 1, later: (task) => task() });
  const statuses: string[] = [];
  const report = editor.timeline.context.report;
  editor.timeline.context.report = (tone, message) => {
    statuses.push(`${tone}:${message}`);
    report(tone, message);
  };
  return { editor, statuses };
}
