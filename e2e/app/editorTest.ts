// The set-up every app test file shares: one sandbox of user folders for the file's editors, an
// editor started on demand with the bridge ready, closed after each test, the sandbox removed at the end.
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { ONBOARDING_DONE_KEY } from '../../update/ui/model/onboardingState.ts';
import { editorBinary, inPage, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE, type EditorSandbox, type EditorSession } from './webdriver.mjs';

export interface EditorTest {
  readonly binary: string;
  // Available from the file's first test on.
  readonly box: EditorSandbox;
  // Starts the editor in the sandbox's home and waits for its page bridge.
  launch(args?: string[], env?: NodeJS.ProcessEnv): Promise<EditorSession>;
  // Ends the running editor now (a test that restarts it).
  close(): Promise<void>;
  // Runs xdotool on the sandbox's display and answers what it printed.
  xdotool(...args: string[]): string;
  // Moves the real pointer to the middle of a screen area and clicks there.
  clickAt(area: Area): void;
}

// A rectangle on the screen, in the display's pixels.
export type Area = { x: number; y: number; width: number; height: number };

// Marks the welcome of a first start done and closes it when it is already open, so that it covers
// nothing a test works with. It opens a moment after the page mounts and checks the mark again first.
export const SKIP_WELCOME = `
  localStorage.setItem(${JSON.stringify(ONBOARDING_DONE_KEY)}, '1');
  [...document.querySelectorAll('.onboarding-dialog button')].find((b) => b.textContent === '略過')?.click();
  return true;`;

// `firstStart`: the editor starts as it does the first time, welcome included.
export function editorTest(prefix: string, options: { runtime?: boolean; firstStart?: boolean } = {}): EditorTest {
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
      if (!options.firstStart) expect(await inPage(session, SKIP_WELCOME)).toBe(true);
      return session;
    },
    close,
    xdotool(...args) {
      const run = spawnSync('xdotool', args, { env: this.box.env, encoding: 'utf8', timeout: 20_000 });
      if (run.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${run.stderr}`);
      return run.stdout.trim();
    },
    clickAt(area) {
      this.xdotool('mousemove', '--sync', String(Math.round(area.x + area.width / 2)), String(Math.round(area.y + area.height / 2)));
      this.xdotool('click', '1');
    },
  };
}

// Where the app tests leave their screenshots: <build>/test-output/app.
export const SCREENSHOT_DIR = resolve(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'app');

// Saves the window as it is drawn once the page has painted twice more.
export async function screenshot(editor: EditorSession, name: string): Promise<void> {
  await inPage(editor, `await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;`);
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  writeFileSync(join(SCREENSHOT_DIR, name), await editor.screenshot());
}

// The longest one page script of `waitInPage` runs, well inside the session's 30 s script limit, so
// a long wait is several scripts and a busy page can still answer in time.
const WAIT_SLICE_MS = 15_000;

// Runs `body` in the page until it answers something truthy or `timeoutMs` passes; answers the last value.
export async function waitInPage<T>(editor: EditorSession, body: string, args: unknown[] = [], timeoutMs = 20_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const slice = Math.min(WAIT_SLICE_MS, Math.max(0, deadline - Date.now()));
    const value = await inPage<T>(
      editor,
      `
    const check = async () => { ${body} };
    const started = Date.now();
    let value = await check();
    while (!value && Date.now() - started < args[args.length - 1]) {
      await new Promise((r) => setTimeout(r, 100));
      value = await check();
    }
    return value;`,
      [...args, slice],
    );
    if (value || Date.now() >= deadline) return value;
  }
}
