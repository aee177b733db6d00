// The native file dialogs in app tests: answering one as a user would, by putting the path in its
// location field and confirming.
import { spawnSync } from 'node:child_process';
import type { EditorTest } from './editorTest';

/** Puts the text on the test display's clipboard (xclip keeps serving it in the background). */
function toClipboard(app: EditorTest, text: string): void {
  // Only stdin is a pipe: the background xclip would otherwise hold the output open and this wait.
  const run = spawnSync('xclip', ['-selection', 'clipboard', '-i'], { env: app.box.env, input: text, stdio: ['pipe', 'ignore', 'ignore'], timeout: 20_000 });
  if (run.status !== 0) throw new Error(`xclip could not take the path ${text}`);
}

/** The shown window with this title, or null once there is none. */
function dialogWindow(app: EditorTest, title: string): string | null {
  try {
    return app.xdotool('search', '--onlyvisible', '--name', title).split('\n')[0] || null;
  } catch {
    return null;
  }
}

const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

/**
 * Waits for the file dialog with this title, then pastes the path into its location field and
 * confirms. The path is pasted rather than typed: xdotool types a character outside the keyboard
 * map by remapping a spare key for it, and on a busy machine the dialog read some of those keys
 * after the map had changed again, dropping the characters of a Chinese folder name.
 */
export async function answerFileDialog(app: EditorTest, title: string, path: string, select = 'ctrl+l'): Promise<void> {
  app.xdotool('search', '--sync', '--onlyvisible', '--name', title);
  const before = app.xdotool('getwindowfocus');
  toClipboard(app, path);
  for (let attempt = 1; ; attempt += 1) {
    // The window is looked up each time: the one first found can be gone by the time it is focused.
    const window = dialogWindow(app, title);
    if (window !== null) {
      try {
        // No window manager runs under the test display: the dialog is given the keyboard focus directly.
        app.xdotool('windowfocus', '--sync', window);
        // The dialog takes keys once it has drawn its fields.
        await pause(700);
        app.xdotool('key', select);
        app.xdotool('key', 'ctrl+a');
        app.xdotool('key', 'ctrl+v');
        // The location field completes what it is given; Return is pressed once it has settled.
        await pause(700);
        app.xdotool('key', 'Return');
      } catch (error) {
        if (attempt === 3) throw error;
        continue;
      }
      const deadline = Date.now() + 10_000;
      while (dialogWindow(app, title) !== null && Date.now() < deadline) await pause(200);
    }
    if (dialogWindow(app, title) === null) {
      // As a window manager would, the keyboard goes back to the window the dialog was opened over.
      try {
        app.xdotool('windowfocus', '--sync', before);
      } catch {
        // That window is gone (the dialog closed the editor's own dialog with it).
      }
      return;
    }
    // A busy dialog can miss the first keys; a user would give it the path once more.
    if (attempt === 3) throw new Error(`the file dialog "${title}" did not take ${path}`);
  }
}
