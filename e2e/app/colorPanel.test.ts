import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { writeCaptionProject } from './captionProject';
import { editorTest, screenshot, waitInPage, type Area } from './editorTest';
import { answerFileDialog } from './fileDialog';
import { grabScreenArea, spread } from './screenGrab';
import { clickShown, realPointer, shownCentre } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The system colour panel in the real window. Two captions selected together show "一起調整" with its
// "文字顏色" field; a click on it with the real pointer opens the panel at the field's colour, and the
// panel's own setting of that colour sends nothing. A colour the user picks (set in the chooser by a
// test command, as the pointer cannot aim at one exact colour) reaches the field as "input" and
// "change" and recolours the captions; a real pointer drag on the colour plane sends colours while
// the button is down. The main window becoming active again hides the panel and ends the request. Of
// two colour fields clicked in turn only the second takes the colours. A colour field the bridge
// never hears of still opens no chooser of the web view's own. A download of the page asks where to
// save it and lands there.

const app = editorTest('korvel-app-color-panel-');
const FIELD = '.batch-adjust input[type="color"][aria-label="文字顏色"]';

interface PanelState {
  visible: boolean;
  requestId: string;
  color: string | null;
  panelWindow: number;
  mainWindow: number;
}

const panelState = (editor: EditorSession) => inPage<PanelState>(editor, `return await window.__KORVEL_INTERNALS__.invoke('diagnostics_color_panel_state');`);
const pick = (editor: EditorSession, color: string) =>
  inPage(editor, `await window.__KORVEL_INTERNALS__.invoke('diagnostics_color_panel_pick', { color: arguments[0] }); return true;`, [color]);
const panelWhen = (editor: EditorSession, test: string) =>
  waitInPage<PanelState | null>(editor, `const state = await window.__KORVEL_INTERNALS__.invoke('diagnostics_color_panel_state'); return (${test}) ? state : null;`);
const settle = () => new Promise((done) => setTimeout(done, 800));

// A colour field of the test's own in the window's lower left corner, over everything else.
const addColorField = (editor: EditorSession, id: string, value: string) =>
  inPage(
    editor,
    `const field = document.createElement('input');
     field.type = 'color';
     field.id = arguments[0];
     field.value = arguments[1];
     field.style.cssText = 'position: fixed; left: 20px; bottom: 20px; width: 40px; height: 24px; z-index: 100000';
     document.body.append(field);
     return true;`,
    [id, value],
  );

// What reached the page: every colour-panel event, and the input and change events of each colour field.
const RECORD = `
  window.__panelEvents = [];
  window.__fieldEvents = [];
  window.__KORVEL_INTERNALS__.listen('system-color-panel-change', (message) => window.__panelEvents.push(message.payload));
  for (const type of ['input', 'change']) {
    document.addEventListener(type, (event) => {
      const target = event.target;
      if (target instanceof HTMLInputElement && target.type === 'color') window.__fieldEvents.push(type + ':' + (target.getAttribute('aria-label') ?? target.id) + ':' + target.value);
    }, true);
  }
  return true;`;
const recorded = (editor: EditorSession) =>
  inPage<{ panel: { requestId: string; color: string }[]; fields: string[] }>(editor, `return { panel: window.__panelEvents, fields: window.__fieldEvents };`);

it(
  'opens the colour panel from a real colour field, sends only the user’s colours to the pending field, and hides when the editor is active again',
  { timeout: 240_000 },
  async () => {
    const editor = await app.launch([
      writeCaptionProject(
        app.box.home,
        'project_color_panel',
        ['第一句', '第二句'],
        [
          { id: 'v1', type: 'video', name: 'V1' },
          { id: 'a1', type: 'audio', name: 'A1' },
        ],
      ),
    ]);
    await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="cap_b"]') !== null;`, [], 60_000);
    const move = await realPointer(app, editor);
    const click = (selector: string) => clickShown(app, editor, move, selector);
    expect(await inPage(editor, RECORD)).toBe(true);

    // Both captions selected: the batch panel shows their text colour.
    await click('.timeline-clip[data-clip-id="cap_a"]');
    app.xdotool('keydown', 'shift');
    await click('.timeline-clip[data-clip-id="cap_b"]');
    app.xdotool('keyup', 'shift');
    await shownCentre(editor, FIELD);
    expect(await inPage(editor, `return document.querySelector(arguments[0]).value;`, [FIELD])).toBe('#ffffff');

    // The real pointer on the field: the panel opens at its colour, and setting it sent nothing.
    await click(FIELD);
    const opened = await panelWhen(editor, `state.visible && state.requestId !== ''`);
    expect(opened, 'the panel opens').not.toBeNull();
    expect(opened!.color).toBe('#ffffff');
    expect(opened!.requestId).toMatch(/^[0-9a-z]+-[0-9a-z]{6}$/);
    await settle();
    expect(await recorded(editor)).toEqual({ panel: [], fields: [] });

    // The open panel, as the screen shows it, kept for a person to look at.
    const geometry = app.xdotool('getwindowgeometry', '--shell', String(opened!.panelWindow));
    const value = (key: string) => Number(/^(\w+)=(\d+)$/m.exec(geometry.split('\n').find((line) => line.startsWith(`${key}=`)) ?? '')?.[2] ?? 0);
    const area: Area = { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
    expect(area.width).toBeGreaterThan(100);
    expect(spread(grabScreenArea(app.box.env, area, 'color-panel-open.png'))).toBeGreaterThan(10);

    // The user's pick: one request, its colour, and the field fires input and change.
    await pick(editor, '#00aaff');
    const afterPick = await waitInPage<{ panel: { requestId: string; color: string }[]; fields: string[] } | null>(
      editor,
      `return document.querySelector(arguments[0]).value === '#00aaff' ? { panel: window.__panelEvents, fields: window.__fieldEvents } : null;`,
      [FIELD],
    );
    expect(afterPick, 'the field takes the picked colour').not.toBeNull();
    // One event for the one change: the chooser's steps towards it (hue, then saturation, then
    // value) are not sent as colours of their own.
    await settle();
    expect((await recorded(editor)).panel).toEqual([{ requestId: opened!.requestId, color: '#00aaff' }]);
    expect(afterPick!.fields).toContain('input:文字顏色:#00aaff');
    expect(afterPick!.fields).toContain('change:文字顏色:#00aaff');
    // Both captions take the colour (the monitor draws the one at the playhead in it).
    expect(
      await waitInPage(
        editor,
        `const fill = document.querySelector('section.program-monitor .page-title-card[data-clip-id="cap_a"] .subtitle-text-fill');
       return fill && getComputedStyle(fill).color === 'rgb(0, 170, 255)';`,
      ),
    ).toBe(true);
    await screenshot(editor, 'color-panel-picked.png');

    // A drag with the real pointer on the chooser's colour plane (the right part of the panel):
    // colours arrive while the button is still down, and the field holds the last one sent.
    const plane = { x: area.x + Math.round(area.width * 0.56), y: area.y + Math.round(area.height * 0.56) };
    const sentBefore = (await recorded(editor)).panel.length;
    app.xdotool('mousemove', '--sync', String(plane.x), String(plane.y));
    app.xdotool('mousedown', '1');
    for (let step = 1; step <= 5; step += 1) app.xdotool('mousemove', '--sync', String(plane.x - step * 12), String(plane.y - step * 8));
    const during = await waitInPage<number | null>(editor, `return window.__panelEvents.length >= arguments[0] + 2 ? window.__panelEvents.length : null;`, [sentBefore]);
    app.xdotool('mouseup', '1');
    expect(during, 'colours while dragging').not.toBeNull();
    await settle();
    const dragged = await inPage<{ value: string; last: { requestId: string; color: string } }>(
      editor,
      `return { value: document.querySelector(arguments[0]).value, last: window.__panelEvents.at(-1) };`,
      [FIELD],
    );
    expect(dragged.last.requestId).toBe(opened!.requestId);
    expect(dragged.value).toBe(dragged.last.color);
    expect(dragged.value).not.toBe('#00aaff');

    // The panel active, then the editor window active again (no window manager runs here, so each is
    // given the focus directly): the panel hides and the request ends.
    app.xdotool('windowfocus', '--sync', String(opened!.panelWindow));
    await settle();
    expect((await panelState(editor)).visible).toBe(true);
    app.xdotool('windowfocus', '--sync', String(opened!.mainWindow));
    const hidden = await panelWhen(editor, `!state.visible`);
    expect(hidden, 'the panel hides').not.toBeNull();
    expect(hidden!.requestId).toBe('');
    const before = await recorded(editor);
    await pick(editor, '#ff0000');
    await settle();
    expect(await recorded(editor)).toEqual(before);
    expect(await inPage(editor, `return document.querySelector(arguments[0]).value;`, [FIELD])).toBe(dragged.value);

    // Two fields clicked in turn: a second colour field beside the caption one, clicked first, then
    // the caption field; the user's colour reaches the caption field only.
    await addColorField(editor, 'second-field', '#123456');
    const sentBeforeSecond = (await recorded(editor)).panel.length;
    await click('#second-field');
    const first = await panelWhen(editor, `state.visible && state.requestId !== '' && state.requestId !== ${JSON.stringify(opened!.requestId)}`);
    expect(first).not.toBeNull();
    // The panel moved from the dragged colour to the field's own, and that move sent nothing.
    expect(first!.color).toBe('#123456');
    await settle();
    expect((await recorded(editor)).panel).toHaveLength(sentBeforeSecond);
    await click(FIELD);
    const second = await panelWhen(editor, `state.requestId !== '' && state.requestId !== ${JSON.stringify(first!.requestId)}`);
    expect(second).not.toBeNull();
    expect(second!.color).toBe(dragged.value);
    const beforeTwo = (await recorded(editor)).fields.length;
    await pick(editor, '#33cc66');
    expect(await waitInPage(editor, `return document.querySelector(arguments[0]).value === '#33cc66';`, [FIELD])).toBe(true);
    const after = await recorded(editor);
    expect(after.fields.slice(beforeTwo).every((entry) => entry.includes(':文字顏色:'))).toBe(true);
    expect(await inPage(editor, `return document.getElementById('second-field').value;`)).toBe('#123456');
    expect(after.panel.at(-1)).toEqual({ requestId: second!.requestId, color: '#33cc66' });
  },
);

it('never shows the web view’s own colour chooser, even for a click the page bridge does not see', { timeout: 120_000 }, async () => {
  const editor = await app.launch();
  const move = await realPointer(app, editor);
  // A colour field whose clicks stop before they reach the document, where the bridge listens.
  await addColorField(editor, 'unbridged-field', '#224466');
  await inPage(
    editor,
    `const field = document.getElementById('unbridged-field');
     window.addEventListener('click', (event) => { if (event.target === field) { window.__unbridgedClicks = (window.__unbridgedClicks ?? 0) + 1; event.stopPropagation(); } }, true);
     return true;`,
  );
  const shownWindows = () => {
    const listed = spawnSync('xdotool', ['search', '--onlyvisible', '--name', ''], { env: app.box.env, encoding: 'utf8' });
    return new Set(listed.stdout.split('\n').filter(Boolean));
  };
  const before = shownWindows();
  const point = await shownCentre(editor, '#unbridged-field');
  move(point.x, point.y);
  app.xdotool('click', '1');
  // The page takes the click once more input follows it.
  app.xdotool('mousemove_relative', '--sync', '1', '0');
  app.xdotool('mousemove_relative', '--sync', '--', '-1', '0');
  expect(await waitInPage(editor, `return window.__unbridgedClicks === 1;`)).toBe(true);
  // Time for a chooser window to map, had the view opened one.
  await settle();
  await settle();
  const appeared = [...shownWindows()].filter((id) => !before.has(id));
  expect(appeared.map((id) => app.xdotool('getwindowname', id))).toEqual([]);
  expect((await panelState(editor)).visible).toBe(false);
  expect(await inPage(editor, `return document.getElementById('unbridged-field').value;`)).toBe('#224466');
});

it('asks where to save a download of the page and writes it there', { timeout: 120_000 }, async () => {
  const editor = await app.launch();
  const target = join(app.box.home, 'exported', 'a-b-c.textstyle.json');
  mkdirSync(join(app.box.home, 'exported'), { recursive: true });
  const body = JSON.stringify({ kind: 'textStyle', name: 'a/b:c' });
  // As the pages offer a text: a link to a Blob of it, clicked once, released right after.
  await inPage(
    editor,
    `const url = URL.createObjectURL(new Blob([arguments[0]], { type: 'application/json' }));
     const link = document.createElement('a');
     link.href = url;
     link.download = 'a-b-c.textstyle.json';
     document.body.append(link);
     link.click();
     link.remove();
     setTimeout(() => URL.revokeObjectURL(url), 0);
     return true;`,
    [body],
  );
  await answerFileDialog(app, '儲存下載的檔案', target, 'ctrl+a');
  const deadline = Date.now() + 20_000;
  while (!(existsSync(target) && readFileSync(target, 'utf8') === body) && Date.now() < deadline) await new Promise((done) => setTimeout(done, 200));
  expect(readFileSync(target, 'utf8')).toBe(body);
});
