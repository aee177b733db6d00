// Reframe as actions: the dialog for clips whose shape differs from the canvas (menu, palette), and
// the subject pick on the monitor for the selected clip.
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from '../actions/types.ts';

const uiAction = serviceAction('ui');

export const REFRAME_VIDEO = 'reframe_video';
export const REFRAME_PICK_SUBJECT = 'reframe_pick_subject';

export const reframeActions: readonly ActionRecord[] = [
  uiAction({
    id: REFRAME_VIDEO,
    label: '重新構圖',
    enabled: (ui) => typeof ui.openReframeDialog === 'function',
    run: (ui) => ui.openReframeDialog?.(),
  }),
  uiAction({
    id: REFRAME_PICK_SUBJECT,
    label: '重新構圖：點選要跟拍的主體',
    enabled: (ui) => typeof ui.startReframePick === 'function',
    run: (ui) => ui.startReframePick?.(),
  }),
];
