// The shell's native file dialogs. They exist only inside the desktop shell; outside it they
// refuse with the desktop-version message.
import { desktopScope, type DesktopOpenDialogOptions, type DesktopPublic, type DesktopSaveDialogOptions } from './desktopGlobals';
import { desktopRefusal, failureMessage } from './desktopRuntime';

async function withDialogs<T>(run: (dialog: DesktopPublic['dialog']) => Promise<T>): Promise<T> {
  const dialog = desktopScope().__KORVEL__?.dialog;
  if (!dialog) throw desktopRefusal('檔案對話框');
  try {
    return await run(dialog);
  } catch (error) {
    throw failureMessage(error);
  }
}

/** The chosen path, or null when the dialog is cancelled. */
export function saveFileDialog(options: DesktopSaveDialogOptions): Promise<string | null> {
  return withDialogs((dialog) => dialog.save(options));
}

/** A path, a list of paths (with `multiple`), or null when the dialog is cancelled. */
export function openFileDialog(options: DesktopOpenDialogOptions): Promise<string | string[] | null> {
  return withDialogs((dialog) => dialog.open(options));
}
