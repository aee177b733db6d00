// The editor's action list: every user operation the page offers, gathered from the folders that own
// them, and the one registry the root builds over it. Lower folders receive that registry (through
// the action dispatcher the root provides) instead of building their own.
import { editActions } from '../../../editing/ui/actions/editActions.ts';
import { markActions, selectionActions, toolActions, transportActions, uiActions } from '../../../editing/ui/actions/editorActions.ts';
import { previewTransformActions } from '../../../editing/ui/actions/previewTransformActions.ts';
import { projectFileActions } from '../../../editing/ui/actions/projectFileActions.ts';
import { createActionRegistry, type ActionRegistry } from '../../../editing/ui/actions/registry.ts';
import { timelineEditActions } from '../../../editing/ui/actions/timelineEditActions.ts';
import { timelineMenuActions } from '../../../editing/ui/actions/timelineMenuActions.ts';
import { transitionActions } from '../../../editing/ui/timeline/transitions/transitionActions.ts';
import { timelinePanelActions } from '../../../editing/ui/actions/timelinePanelActions.ts';
import { titleTextActions } from '../../../editing/ui/actions/titleTextActions.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';
import { transcriptionActions } from '../../../editing/ui/actions/transcriptionActions.ts';
import { workspaceActions } from '../../../editing/ui/actions/workspaceActions.ts';
import { reframeActions } from '../../../editing/ui/reframe/reframeActions.ts';
import { shotActions } from '../../../editing/ui/shots/shotActions.ts';
import { sequenceActions } from '../../../editing/ui/sequences/sequenceActions.ts';
import { audioHandleActions } from '../../../editing/ui/timeline/strips/audioHandleActions.ts';
import { audioStudioActions } from '../../../preview/ui/audioStudio/audioStudioActions.ts';
import { monitorActions } from '../../../preview/ui/monitor/monitorActions.ts';
import { effectActions } from '../../../preview/ui/plugins/effectActions.ts';
import { pasteEffectActions } from '../../../preview/ui/plugins/pasteEffectActions.ts';
import { reverseClipActions } from './reverseClip.ts';
import { dubSpeechActions } from './dubSpeech.ts';
import { exportActions } from '../../../project/ui/export/exportActions.ts';
import { interchangeActions } from '../../../project/ui/interchange/interchangeActions.ts';
import { mediaBinActions } from '../../../project/ui/mediaBin/mediaBinActions.ts';
import { voiceoverActions } from '../../../project/ui/audio/voiceover/voiceoverActions.ts';
import { clipToolActions } from '../../../project/ui/clipTools/clipToolActions.ts';
import { helpActions } from '../../../update/ui/helpActions.ts';
import { captionCheckActions } from '../../../editing/ui/styleLibrary/CaptionCheckDialog/captionCheckActions.ts';
import { captionBeatActions } from '../../../editing/ui/captionBeats/captionBeatActions.ts';
import { objectLibraryActions } from '../../../editing/ui/objectLibrary/objectLibraryActions.ts';

/** Every action of the editor, in the order menus and the palette list them. */
export const editorActions: readonly ActionRecord[] = [
  ...projectFileActions,
  ...transcriptionActions,
  ...editActions,
  ...timelineEditActions,
  ...previewTransformActions,
  ...titleTextActions,
  ...captionCheckActions,
  ...captionBeatActions,
  ...audioHandleActions,
  ...audioStudioActions,
  ...effectActions,
  ...pasteEffectActions,
  ...reverseClipActions,
  ...dubSpeechActions,
  ...voiceoverActions,
  ...reframeActions,
  ...shotActions,
  ...clipToolActions,
  ...transportActions,
  ...markActions,
  ...toolActions,
  ...selectionActions,
  ...uiActions,
  ...timelineMenuActions,
  ...transitionActions,
  ...timelinePanelActions,
  ...sequenceActions,
  ...workspaceActions,
  ...monitorActions,
  ...exportActions,
  ...interchangeActions,
  ...mediaBinActions,
  ...objectLibraryActions,
  ...helpActions,
];

/** The editor's registry; the root builds it once per page. */
export function createEditorActionRegistry(): ActionRegistry {
  return createActionRegistry(editorActions);
}
