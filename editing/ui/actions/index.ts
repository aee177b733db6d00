// The editor's one action registry: every user operation the page offers, assembled here.
import { editActions } from './editActions.ts';
import { markActions, selectionActions, toolActions, transportActions, uiActions } from './editorActions.ts';
import { previewTransformActions } from './previewTransformActions.ts';
import { projectFileActions } from './projectFileActions.ts';
import { timelineEditActions } from './timelineEditActions.ts';
import { audioHandleActions } from '../timeline/strips/audioHandleActions.ts';
import { createActionRegistry, type ActionRegistry } from './registry.ts';
import type { ActionRecord } from './types.ts';
import { timelineMenuActions } from './timelineMenuActions.ts';
import { workspaceActions } from './workspaceActions.ts';
import { monitorActions } from '../../../preview/ui/monitor/monitorActions.ts';
import { exportActions } from '../../../project/ui/export/exportActions.ts';
import { helpActions } from '../../../update/ui/helpActions.ts';

export { createActionRegistry, findChordClashes, findDuplicateIds } from './registry.ts';
export type { ActionMatch, ActionRegistry, ChordClash, DispatchResult } from './registry.ts';
export type {
  ActionArgs,
  ActionContext,
  ActionRecord,
  KeyBinding,
  EditorUiServices,
  KeyContext,
  MenuRoute,
  ProjectActionServices,
  WorkspaceActionServices,
} from './types.ts';
export { formatChord, normalizeChord, parseChord } from './chord.ts';

/** Every action of the editor, in the order menus and the palette list them. */
export const editorActions: readonly ActionRecord[] = [
  ...projectFileActions,
  ...editActions,
  ...timelineEditActions,
  ...previewTransformActions,
  ...audioHandleActions,
  ...transportActions,
  ...markActions,
  ...toolActions,
  ...selectionActions,
  ...uiActions,
  ...timelineMenuActions,
  ...workspaceActions,
  ...monitorActions,
  ...exportActions,
  ...helpActions,
];

/** The editor's registry; built once per page. */
export function createEditorActionRegistry(): ActionRegistry {
  return createActionRegistry(editorActions);
}
