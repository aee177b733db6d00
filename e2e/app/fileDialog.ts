// The native file dialogs in app tests: answering one as a user would, by typing the path.
import type { EditorTest } from './editorTest';

/** Waits for the file dialog with this title, then types the path into it and confirms. */
export async function answerFileDialog(app: EditorTest, title: string, path: string, select = 'ctrl+l'): Promise<void> {
  const window = app.xdotool('search', '--sync', '--name', title).split('\n')[0]!;
  // No window manager runs under the test display: the dialog is given the keyboard focus directly.
  app.xdotool('windowfocus', '--sync', window);
  // The dialog takes keys once it has drawn its fields.
  await new Promise((done) => setTimeout(done, 700));
  app.xdotool('key', select);
  app.xdotool('key', 'ctrl+a');
  app.xdotool('type', '--delay', '10', path);
  // The location field completes as it is typed; Return is pressed once it has settled.
  await new Promise((done) => setTimeout(done, 700));
  app.xdotool('key', 'Return');
}
