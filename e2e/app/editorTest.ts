// The set-up every app test file shares: one sandbox of user folders for the file's editors, an
// editor started on demand with the bridge ready, closed after each test, the sandbox removed at the end.
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { editorBinary, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE, type EditorSandbox, type EditorSession } from './webdriver.mjs';

export interface EditorTest {
  readonly binary: string;
  // Available from the file's first test on.
  readonly box: EditorSandbox;
  // Starts the editor in the sandbox's home and waits for its page bridge.
  launch(args?: string[], env?: NodeJS.ProcessEnv): Promise<EditorSession>;
  // Ends the running editor now (a test that restarts it).
  close(): Promise<void>;
}

export function editorTest(prefix: string, options: { runtime?: boolean } = {}): EditorTest {
  const binary = editorBinary();
  let box: EditorSandbox | undefined;
  let session: EditorSession | undefined;
  const close = async () => {
    const running = session;
    session = undefined;
    await running?.close();
  };

  beforeAll(() => {
    box = makeEditorSandbox(prefix, options);
  });
  afterEach(close);
  afterAll(() => box?.remove());

  return {
    binary,
    get box() {
      if (!box) throw new Error('the editor sandbox exists only while the file\u2019s tests run');
      return box;
    },
    async launch(args = [], env) {
      const { env: sandboxEnv, home } = this.box;
      session = await startEditor({ binary, args, env: env ?? sandboxEnv, cwd: home, timeoutMs: 30_000 });
      expect(await session.executeAsync(WAIT_FOR_BRIDGE)).toBe(true);
      return session;
    },
    close,
  };
}
