// Draws a panel under the editor's action dispatcher, as the root does, with the session as the
// actions' services: for tests of panels that run their gestures as actions.
import type { ReactNode } from 'react';
import { ActionDispatcherProvider, createActionDispatcher, type ActionContext, type ActionDispatcher } from '../../../../editing/ui/actions/index.ts';
import type { EditorSession } from '../../../../editing/ui/editor/editorSession.ts';
import { createEditorActionRegistry } from '../editorActionList.ts';

export function editorDispatcher(session: EditorSession, extra: ActionContext = {}): ActionDispatcher {
  return createActionDispatcher(createEditorActionRegistry(), () => ({ editor: session, timeline: session.timeline, ...extra }));
}

export function withEditorActions(session: EditorSession, element: ReactNode, dispatcher = editorDispatcher(session)): ReactNode {
  return <ActionDispatcherProvider dispatcher={dispatcher}>{element}</ActionDispatcherProvider>;
}
