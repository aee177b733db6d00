// The timeline's menus and drops run their operations through the editor's one action registry,
// with the session's edit commands as the action context.
import { createEditorActionRegistry, type ActionArgs, type ActionRegistry, type DispatchResult } from '../../actions/index.ts';
import type { EditorSession } from '../../editor/editorSession.ts';

let registry: ActionRegistry | undefined;

export function dispatchTimelineAction(session: EditorSession, id: string, args: ActionArgs = {}): DispatchResult {
  registry ??= createEditorActionRegistry();
  return registry.dispatch(id, { editor: session, timeline: session.timeline }, args);
}
