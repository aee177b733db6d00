// The action registry's public face: records, chords, the registry and the dispatcher the root hands
// to the panels. The editor's list of actions is gathered by the root (app/ui/root/editorActionList.ts).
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
export { formatChord, normalizeChord, parseChord } from '../../../pages/ground/keys/chord.ts';

export { ActionDispatcherProvider, createActionDispatcher, useActionDispatcher, useOfferedUiServices, useOptionalActionDispatcher } from './dispatcher.tsx';
export type { ActionDispatcher } from './dispatcher.tsx';
