import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { SKIP_WELCOME } from './editorTest';
import { editorBinary, inPage, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE, type EditorSandbox, type EditorSession } from './webdriver.mjs';

// Files dropped onto the real editor window through a real drag-and-drop: a small stand-in for the
// file manager (built with the native tests) drags them with the X test extension from its own
// window onto the middle of the editor's window.

const buildDir = process.env.KORVEL_BUILD_DIR ?? resolve('build');
const binary = editorBinary(buildDir);
const dropSource = join(buildDir, 'project', 'media_drop_source');

let box: EditorSandbox;
let sandbox: string;
let env: NodeJS.ProcessEnv;
let editor: EditorSession | undefined;

beforeAll(() => {
  box = makeEditorSandbox('korvel-drop-', { runtime: true });
  ({ root: sandbox, env } = box);
});

afterAll(async () => {
  await editor?.close();
  box.remove();
});

interface DropPayload {
  type: string;
  paths: string[];
  position?: { x: number; y: number };
}

it('hands one drop of files onto the window to the page as one finder-media-drop-native event', async () => {
  editor = await startEditor({ binary, env, cwd: join(sandbox, 'home'), timeoutMs: 30_000 });
  expect(await editor.executeAsync(WAIT_FOR_BRIDGE)).toBe(true);
  // The first-start welcome would cover the window and turn the drop away.
  expect(await inPage(editor, SKIP_WELCOME)).toBe(true);
  expect(
    await editor.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__drops = [];
    window.__domDrops = [];
    document.addEventListener('dragover', (event) => event.preventDefault(), true);
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      window.__domDrops.push(Array.from(event.dataTransfer.files, (file) => file.name));
    }, true);
    window.__KORVEL_INTERNALS__.listen('finder-media-drop-native', (message) => window.__drops.push(JSON.stringify(message.payload)))
      .then(() => done(true), (error) => done(String(error)));`),
  ).toBe(true);

  const files = [join(sandbox, 'clip one.mp4'), join(sandbox, '片段.wav')];
  for (const file of files) writeFileSync(file, 'media');
  const dragged = spawnSync(dropSource, [String(editor.appPid), ...files], { env, encoding: 'utf8', timeout: 30_000 });
  expect(dragged.stderr).toBe('');
  expect(dragged.status).toBe(0);

  // Everything the page heard, once the drop has arrived and a moment after it.
  const heard = async (): Promise<DropPayload[]> => ((await editor!.execute<string[]>('return window.__drops')) ?? []).map((text) => JSON.parse(text) as DropPayload);
  const started = Date.now();
  while (!(await heard()).some((event) => event.type === 'drop') && Date.now() - started < 10_000) {
    await new Promise((r) => setTimeout(r, 50));
  }
  await new Promise((r) => setTimeout(r, 500));
  const events = await heard();

  const drops = events.filter((event) => event.type === 'drop');
  expect(drops).toHaveLength(1);
  expect(drops[0].paths).toEqual(files);
  expect(drops[0].position?.x).toBeGreaterThan(0);
  expect(drops[0].position?.y).toBeGreaterThan(0);
  // The drag entered with the same files before it dropped; the toolkit's leave before a drop is not
  // passed on as a leave.
  const enter = events.findIndex((event) => event.type === 'enter');
  expect(enter).toBeGreaterThanOrEqual(0);
  expect(events[enter].paths).toEqual(files);
  expect(enter).toBeLessThan(events.indexOf(drops[0]));
  expect(events.filter((event) => event.type === 'leave')).toEqual([]);
  expect(events.filter((event) => event.type === 'over').every((event) => event.paths.length === 0)).toBe(true);

  // The web view still handled the drop after the program had seen it: the page's own drop event
  // fired once. (The web view does not hand dropped files to the page's script here.)
  expect(await editor.execute<unknown[]>('return window.__domDrops')).toHaveLength(1);

  // The trace lives in the program's private runtime folder, not under a fixed name in /tmp.
  const trace = readFileSync(join(sandbox, 'runtime', '柯維迅裁', 'korvel-finder-drop-events.log'), 'utf8');
  expect(
    trace
      .trimEnd()
      .split('\n')
      .map((line) => line.split(' ')[0] + ' ' + JSON.parse(line.slice(line.indexOf(' ') + 1)).type),
  ).toEqual(['webview enter', 'webview drop']);
});
