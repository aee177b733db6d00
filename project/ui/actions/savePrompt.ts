// The question asked before the open project is set aside: save first, go on without saving, or
// stop. The desktop shell's message dialog with three buttons asks it; where that dialog cannot be
// used (outside the shell, or it gives no answer), the page's plain confirmation does, where
// accepting goes on without saving.
import { desktopScope, type DesktopPublic } from '../../../pages/ground/bridge/desktopGlobals';

export interface SavePromptRequest {
  readonly message: string;
  readonly title: string;
  readonly saveLabel: string;
}

export const DONT_SAVE_LABEL = '不儲存';
export const CANCEL_LABEL = '取消';

function messageDialog(): DesktopPublic['dialog'] | undefined {
  const dialog = desktopScope().__KORVEL__?.dialog;
  return typeof dialog?.message === 'function' ? dialog : undefined;
}

/** Answers the label of the button chosen: the save label, "不儲存" or "取消". */
export async function confirmSavePrompt(request: SavePromptRequest): Promise<string> {
  const dialog = messageDialog();
  if (dialog) {
    try {
      const answer = await dialog.message(request.message, {
        title: request.title,
        kind: 'warning',
        buttons: { yes: request.saveLabel, no: DONT_SAVE_LABEL, cancel: CANCEL_LABEL },
      });
      if (typeof answer === 'string') return answer;
    } catch {
      // A dialog that cannot be shown falls back to the page's own confirmation.
    }
  }
  return window.confirm(`${request.title}？目前沒存的修改會不見。`) ? DONT_SAVE_LABEL : CANCEL_LABEL;
}
