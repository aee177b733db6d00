import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, expect, it } from 'vitest';
import { writeCaptionProject } from './captionProject';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { openStudioFromTimeline } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Text Studio with a real input method: an ibus daemon of the test's own session with the chewing
// engine, the editor started with GTK's ibus module, and real X key events. While chewing composes
// in the stage's inline editor, Space (a tone) and Escape belong to the input method: the studio
// neither plays nor closes and the inline edit stays open; the composed character lands in the field
// and, once the edit is done, in the card. Space with no text field focused still plays and pauses.
// WebKitGTK hands the page a keydown of keyCode 229 for each key chewing takes (the first before
// compositionstart, so with isComposing false) and none at all for an Escape it swallows.

const app = editorTest('korvel-app-text-studio-ime-');
const STUDIO = `document.querySelector('.text-studio')`;
const FIELD = `document.querySelector('.text-studio .inline-text-editor-field')`;

// Characters chewing offers first for ㄅㄚ in the first tone (keys 1, 8, Space); which one its
// dictionary ranks first is not this test's business, that one of them arrives is.
const BA_FIRST_TONE = new Set(['八', '巴', '吧', '叭', '扒', '捌', '芭', '疤', '笆', '粑']);

function ibus(env: NodeJS.ProcessEnv, ...args: string[]): { status: number | null; out: string } {
  const run = spawnSync('ibus', args, { env, encoding: 'utf8', timeout: 20_000 });
  return { status: run.status, out: `${run.stdout ?? ''}${run.stderr ?? ''}`.trim() };
}

let daemon: ChildProcess | undefined;

// Starts ibus in the session (its address and settings in the sandbox's own config folder) with the
// chewing engine on, and answers the environment that makes GTK clients use it. The daemon is this
// test's child, ended by its id; its engine and helpers leave with it.
async function startInputMethod(): Promise<NodeJS.ProcessEnv> {
  const env: NodeJS.ProcessEnv = { ...app.box.env, GTK_IM_MODULE: 'ibus', XMODIFIERS: '@im=ibus' };
  mkdirSync(join(app.box.root, 'config', 'ibus'), { recursive: true });
  let failed: Error | undefined;
  daemon = spawn('ibus-daemon', ['--xim', '--replace', '--panel=disable'], { env, stdio: 'ignore' });
  daemon.on('error', (error) => (failed = error));
  const deadline = Date.now() + 30_000;
  while (!ibus(env, 'list-engine').out.includes('chewing')) {
    if (failed) throw new Error(`ibus-daemon did not start (is the ibus package installed?): ${failed.message}`);
    if (Date.now() > deadline) throw new Error(`ibus did not list the chewing engine: ${ibus(env, 'list-engine').out}`);
    await new Promise((r) => setTimeout(r, 250));
  }
  expect(ibus(env, 'engine', 'chewing').status).toBe(0);
  expect(ibus(env, 'engine').out).toBe('chewing');
  return env;
}

afterAll(() => {
  daemon?.kill();
});

const studioState = (editor: Parameters<typeof inPage>[0]) =>
  inPage<{ open: boolean; playing: string | null; editing: boolean; value: string | null; focused: boolean }>(
    editor,
    `const studio = ${STUDIO}; const field = ${FIELD};
     return { open: studio !== null, playing: studio?.dataset.studioPlaying ?? null, editing: field !== null,
       value: field?.value ?? null, focused: field !== null && document.activeElement === field };`,
  );

// A moment for the input method's answer to reach the page over the session bus.
const settle = () => new Promise((r) => setTimeout(r, 600));

it('leaves Space and Escape to chewing while it composes in the inline editor, and plays with Space outside it', { timeout: 300_000 }, async () => {
  const env = await startInputMethod();
  const file = writeCaptionProject(app.box.home, 'project_text_studio_ime', ['第一句字卡'], [{ id: 'v1', type: 'video', name: 'V1' }]);
  const editor = await app.launch([file], env);
  const move = await openStudioFromTimeline(app, editor, 'cap_a');
  const hit = '.studio-stage-scene [aria-label="編輯文字：第一句字卡"]';
  await waitInPage(editor, `return document.querySelector(args[0]) !== null || null;`, [hit]);

  // The control: with no text field focused, Space plays the studio and pauses it again.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  await screenshot(editor, 'text-studio-ime-open.png');
  app.xdotool('key', 'space');
  expect(await waitInPage<string>(editor, `return ${STUDIO}.dataset.studioPlaying === '1' ? '1' : null;`)).toBe('1');
  app.xdotool('key', 'space');
  expect(await waitInPage<string>(editor, `return ${STUDIO}.dataset.studioPlaying === '0' ? '0' : null;`)).toBe('0');

  // A real double click on the text opens the inline editor with the card's text, focused. The
  // selected text's transform box lies over its hit area and opens the same editor on a double click.
  const point = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector(args[0]).getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
    [hit],
  );
  move(point.x, point.y);
  app.xdotool('click', '--repeat', '2', '--delay', '80', '1');
  const opened = await waitInPage<string>(editor, `const field = ${FIELD}; return field && document.activeElement === field ? field.value : null;`);
  expect(opened).toBe('第一句字卡');

  // ㄅㄚ composes: the keys reach chewing (the field shows its reading, not "18"), not the studio.
  // The keydowns the page sees meanwhile are recorded: the web view hands over each key chewing takes
  // as keyCode 229, the first one before the composition starts and so without isComposing.
  await inPage(
    editor,
    `window.__imeKeys = []; window.addEventListener('keydown', (e) => window.__imeKeys.push({ key: e.key, code: e.keyCode, composing: e.isComposing }), true); return true;`,
  );
  app.xdotool('key', '--delay', '120', '1', '8');
  const composing = await waitInPage<string>(editor, `const value = ${FIELD}?.value; return value !== '第一句字卡' ? value : null;`);
  await screenshot(editor, 'text-studio-ime-composing.png');
  expect(composing).toBe('第一句字卡ㄅㄚ');
  expect(await studioState(editor)).toMatchObject({ open: true, playing: '0', editing: true, focused: true });

  // Space is the first tone while composing: the reading becomes a character still being composed,
  // and nothing plays.
  app.xdotool('key', 'space');
  const toned = await waitInPage<string>(editor, `const value = ${FIELD}?.value; return value !== args[0] ? value : null;`, [composing]);
  expect(BA_FIRST_TONE.has(toned.slice('第一句字卡'.length)), `field ${JSON.stringify(toned)}`).toBe(true);
  await settle();
  expect(await studioState(editor)).toMatchObject({ open: true, playing: '0', editing: true, focused: true });

  // Escape while composing stays with chewing: neither the inline edit nor the studio closes.
  app.xdotool('key', 'Escape');
  await settle();
  const afterEscape = await studioState(editor);
  await screenshot(editor, 'text-studio-ime-after-escape.png');
  expect(afterEscape).toMatchObject({ open: true, playing: '0', editing: true, focused: true, value: toned });
  const seen = await inPage<{ key: string; code: number; composing: boolean }[]>(editor, `return window.__imeKeys;`);
  expect(seen.length, JSON.stringify(seen)).toBeGreaterThanOrEqual(3);
  expect(
    seen.every((key) => key.code === 229 && key.key !== ' ' && key.key !== 'Escape'),
    JSON.stringify(seen),
  ).toBe(true);
  expect(seen[0].composing, 'the first key of a composition comes before it starts').toBe(false);

  // Return hands the composed character to the field.
  app.xdotool('key', 'Return');
  const committed = await waitInPage<string>(
    editor,
    `const value = ${FIELD}?.value ?? ''; return value.length > args[0].length && !/[\\u3105-\\u3129]/.test(value) ? value : null;`,
    ['第一句字卡'],
  );
  expect(committed.startsWith('第一句字卡')).toBe(true);
  const typed = committed.slice('第一句字卡'.length);
  expect(BA_FIRST_TONE.has(typed), `typed ${JSON.stringify(typed)}`).toBe(true);
  expect(await studioState(editor)).toMatchObject({ open: true, playing: '0', editing: true });

  // Ctrl+Return ends the edit: the card now holds the composed text.
  app.xdotool('key', 'ctrl+Return');
  const label = `編輯文字：第一句字卡${typed}`;
  expect(
    await waitInPage<boolean>(editor, `return (${FIELD} === null && document.querySelector(args[0]) !== null) || null;`, [`.studio-stage-scene [aria-label="${label}"]`]),
  ).toBe(true);
  await screenshot(editor, 'text-studio-ime-done.png');

  // Outside the field, Escape leaves the studio as ever.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'Escape');
  expect(await waitInPage<boolean>(editor, `return ${STUDIO} === null || null;`)).toBe(true);
});
