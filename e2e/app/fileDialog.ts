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

function dialogOpen(app: EditorTest, title: string): boolean {
  try {
    return app.xdotool('search', '--name', title) !== '';
  } catch {
    return false;
  }
}

/**
 * Waits for the file dialog with this title, then pastes the path into its location field and
 * confirms. The path is pasted rather than typed: xdotool types a character outside the keyboard
 * map by remapping a spare key for it, and on a busy machine the dialog read some of those keys
 * after the map had changed again, dropping the characters of a Chinese folder name.
 */
export async function answerFileDialog(app: EditorTest, title: string, path: string, select = 'ctrl+l'): Promise<void> {
  const window = app.xdotool('search', '--sync', '--name', title).split('\n')[0]!;
  const before = app.xdotool('getwindowfocus');
  toClipboard(app, path);
  for (let attempt = 0; ; attempt += 1) {
    // No window manager runs under the test display: the dialog is given the keyboard focus directly.
    app.xdotool('windowfocus', '--sync', window);
    // The dialog takes keys once it has drawn its fields.
    await new Promise((done) => setTimeout(done, 700));
    app.xdotool('key', select);
    app.xdotool('key', 'ctrl+a');
    app.xdotool('key', 'ctrl+v');
    // The location field completes what it is given; Return is pressed once it has settled.
    await new Promise((done) => setTimeout(done, 700));
    app.xdotool('key', 'Return');
    const deadline = Date.now() + 10_000;
    while (dialogOpen(app, title) && Date.now() < deadline) await new Promise((done) => setTimeout(done, 200));
    if (!dialogOpen(app, title)) {
      // As a window manager would, the keyboard goes back to the window the dialog was opened over.
      try {
        app.xdotool('windowfocus', '--sync', before);
      } catch {
        // That window is gone (the dialog closed the editor's own dialog with it).
      }
      return;
    }
    // A busy dialog can miss the first keys; a user would give it the path once more.
    if (attempt === 2) throw new Error(`the file dialog "${title}" did not take ${path}`);
  }
}
