import { spawnSync } from 'node:child_process';
import { expect, it } from 'vitest';
import { editorTest, type Area } from './editorTest';
import { grabScreenArea, meanDifference } from './screenGrab';
import { inPage, type EditorSession } from './webdriver.mjs';

// The Text Studio window in the real editor. Opened from the main window's page, its page (embedded
// with the others) starts and says it is ready, which the main window hears; a second open keeps
// that one window. It shows its waiting text until the main window sends it a clip, then the studio
// on that clip. Closing it answers null, takes the window away and tells the main window so, and
// closing it again with none open answers null too.

const app = editorTest('korvel-app-text-studio-window-');
const SCREEN: Area = { x: 0, y: 0, width: 1920, height: 1080 };

const RECORD = `
  window.__studioEvents = [];
  for (const name of ['text-studio:ready', 'text-studio:update-clip', 'text-studio:set-playhead', 'text-studio:closed']) {
    await window.__KORVEL_INTERNALS__.listen(name, (message) => window.__studioEvents.push({ name, payload: message.payload }));
  }
  return true;`;

const eventsNamed = (editor: EditorSession, name: string) =>
  inPage<unknown[]>(editor, `return window.__studioEvents.filter((event) => event.name === arguments[0]).map((event) => event.payload);`, [name]);

async function waitForEvents(editor: EditorSession, name: string, count: number, timeoutMs = 20_000): Promise<unknown[]> {
  const deadline = Date.now() + timeoutMs;
  let seen = await eventsNamed(editor, name);
  while (seen.length < count && Date.now() < deadline) {
    await new Promise((done) => setTimeout(done, 200));
    seen = await eventsNamed(editor, name);
  }
  return seen;
}

const invoke = (editor: EditorSession, command: string) =>
  inPage<{ ok: boolean; value?: unknown; error?: string }>(
    editor,
    `try { return { ok: true, value: await window.__KORVEL_INTERNALS__.invoke(arguments[0]) }; } catch (error) { return { ok: false, error: String(error) }; }`,
    [command],
  );

const caption = { id: 'cap_studio', assetId: '', trackId: 'v2', label: '字卡', text: '工作室字卡', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90 };
const stateFor = (text: string, ackSeq: number) => ({
  project: {
    id: 'studio-window',
    name: 'studio',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [{ id: 'v2', type: 'video', name: 'V2' }],
    assets: [],
    clips: [{ ...caption, text }],
    markers: [],
    softwareSettings: {},
    textPresets: {},
  },
  clipId: caption.id,
  clip: { ...caption, text },
  ackSeq,
  playheadFrame: 30,
});

// The visible windows titled as the studio (xdotool answers 1 when it finds none).
const studioWindows = (): string[] => {
  const search = spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^字卡工作室$'], { env: app.box.env, encoding: 'utf8', timeout: 20_000 });
  return search.stdout.split('\n').filter(Boolean);
};

const settle = () => new Promise((done) => setTimeout(done, 1500));

it('opens one studio window that hears the main window and answers it', async () => {
  const editor = await app.launch();
  expect(await inPage(editor, RECORD)).toBe(true);

  expect(await invoke(editor, 'open_text_studio_window')).toEqual({ ok: true, value: null });
  expect(await waitForEvents(editor, 'text-studio:ready', 1)).toHaveLength(1);
  expect(await invoke(editor, 'open_text_studio_window')).toEqual({ ok: true, value: null });
  await settle();
  expect(await eventsNamed(editor, 'text-studio:ready'), 'the second open loads no second page').toHaveLength(1);
  expect(studioWindows()).toHaveLength(1);

  const waiting = grabScreenArea(app.box.env, SCREEN, 'text-studio-window-waiting.png');
  await inPage(editor, `await window.__KORVEL_INTERNALS__.emit('text-studio:state', arguments[0]); return true;`, [stateFor('工作室字卡', 0)]);
  // The studio's first drawing can take a while on a loaded machine: look again until it shows.
  let difference = 0;
  for (let look = 0; look < 30 && difference <= 2; look += 1) {
    await settle();
    difference = meanDifference(waiting, grabScreenArea(app.box.env, SCREEN, 'text-studio-window-studio.png'));
  }
  expect(difference, 'the studio replaces the waiting text').toBeGreaterThan(2);

  expect(await invoke(editor, 'close_text_studio_window')).toEqual({ ok: true, value: null });
  await settle();
  expect(studioWindows()).toHaveLength(0);
  expect(await waitForEvents(editor, 'text-studio:closed', 1, 5000), 'the main window hears that the studio went').toHaveLength(1);
  expect(await invoke(editor, 'close_text_studio_window')).toEqual({ ok: true, value: null });
});
