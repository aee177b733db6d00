import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { type Area, editorTest, screenshot, waitInPage } from './editorTest';
import { inPage, type EditorSession } from './webdriver.mjs';

// The real editor's native menu bar under Xvfb: menus are opened and items chosen with the real
// pointer and keyboard (xdotool); the editor, started for automation, tells where a menu item is
// on the screen and which entries an open submenu shows.

const app = editorTest('korvel-menu-');
const launch = () => app.launch();
type Probe = { id: string; area: Area | null; shown: string[] | null; checked: boolean | null };

// Installs the page side once: a probe that asks the editor about one menu item, and a record of
// the menu events the page hears.
const INSTALL = `
  const bridge = window.__KORVEL_INTERNALS__;
  window.__menuEvents = [];
  for (const name of ['recent-project-open-requested', 'recent-project-missing', 'plugin-menu-apply',
                      'edit-undo-requested', 'project-save-requested']) {
    await bridge.listen(name, (message) => window.__menuEvents.push([name, message.payload]));
  }
  window.__probe = async (id) => {
    let answer;
    const answered = new Promise((done) => { answer = done; });
    const stop = await bridge.listen('automation-menu-probe-result', (message) => {
      if (message.payload.id === id) answer(message.payload);
    });
    await bridge.emit('automation-menu-probe', { id });
    const result = await answered;
    stop();
    return result;
  };
  return true;`;

async function probe(editor: EditorSession, id: string): Promise<Probe> {
  return inPage<Probe>(editor, `return await window.__probe(args[0]);`, [id]);
}

async function waitForProbe(editor: EditorSession, id: string, ok: (p: Probe) => boolean, timeoutMs = 10_000): Promise<Probe> {
  const started = Date.now();
  let seen = await probe(editor, id);
  while (!ok(seen) && Date.now() - started < timeoutMs) {
    await new Promise((r) => setTimeout(r, 100));
    seen = await probe(editor, id);
  }
  return seen;
}

// Opens a menu with the real pointer or keys and waits for an item in it. A click that lands while
// the menu bar is being rebuilt (the recent list after a prune, say) opens nothing, so the gesture is
// tried again after Escape, up to three times.
async function openUntilShown(editor: EditorSession, open: () => Promise<void>, itemId: string): Promise<Probe> {
  let item = await probe(editor, itemId);
  for (let attempt = 0; attempt < 3; attempt += 1) {
    await open();
    item = await waitForProbe(editor, itemId, (p) => p.area !== null, 4000);
    if (item.area !== null) break;
    app.xdotool('key', 'Escape');
  }
  return item;
}

async function menuEvents(editor: EditorSession, count: number): Promise<[string, unknown][]> {
  return inPage<[string, unknown][]>(
    editor,
    `
    const started = Date.now();
    while (window.__menuEvents.length < args[0] && Date.now() - started < 5000) await new Promise((r) => setTimeout(r, 20));
    await new Promise((r) => setTimeout(r, 300));
    return window.__menuEvents;`,
    [count],
  );
}

function writeRecentList(paths: string[]): void {
  const dir = join(app.box.root, 'config', '柯維迅裁');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'recent-projects.json'), JSON.stringify(paths, null, 2) + '\n');
}

// Clicks 檔案, then 最近使用專案, with the real pointer; answers what the open submenu shows.
async function openRecentSubmenu(editor: EditorSession): Promise<string[] | null> {
  const clickFileMenu = async () => {
    const fileMenu = await waitForProbe(editor, 'file_menu', (p) => p.area !== null);
    expect(fileMenu.area).not.toBeNull();
    app.clickAt(fileMenu.area as Area);
  };
  const recentItem = await openUntilShown(editor, clickFileMenu, 'file_recent_projects');
  expect(recentItem.area).not.toBeNull();
  app.clickAt(recentItem.area as Area);
  return (await waitForProbe(editor, 'file_recent_projects', (p) => p.shown !== null)).shown;
}

describe('the native menu bar', () => {
  it('shows the recent projects under 檔案 › 最近使用專案 and opens one when it is chosen', async () => {
    const projects = join(app.box.home, 'Movies');
    mkdirSync(projects, { recursive: true });
    const trip = join(projects, 'Trip.kvcut');
    const demo = join(projects, '示範.kvcut');
    writeFileSync(trip, '{}');
    writeFileSync(demo, '{}');
    writeRecentList([demo, trip]);

    const editor = await launch();
    expect(await inPage(editor, INSTALL)).toBe(true);
    expect((await probe(editor, 'file_recent_projects')).area).toBeNull();
    const shown = await openRecentSubmenu(editor);
    expect(shown).toEqual([`示範.kvcut — ${projects}`, `Trip.kvcut — ${projects}`, '', '清除最近使用專案']);

    const tripItem = await waitForProbe(editor, 'recent_project_1', (p) => p.area !== null);
    app.clickAt(tripItem.area as Area);
    expect(await menuEvents(editor, 1)).toEqual([['recent-project-open-requested', trip]]);
    expect((await probe(editor, 'file_recent_projects')).shown).toBeNull();
  });

  it('prunes a recent project whose file is gone and rebuilds the submenu', async () => {
    const kept = join(app.box.home, 'Kept.kvcut');
    const gone = join(app.box.home, 'Gone.kvcut');
    writeFileSync(kept, '{}');
    writeRecentList([gone, kept]);

    const editor = await launch();
    expect(await inPage(editor, INSTALL)).toBe(true);
    await openRecentSubmenu(editor);
    const goneItem = await waitForProbe(editor, 'recent_project_0', (p) => p.area !== null);
    app.clickAt(goneItem.area as Area);
    expect(await menuEvents(editor, 1)).toEqual([['recent-project-missing', gone]]);
    expect(JSON.parse(readFileSync(join(app.box.root, 'config', '柯維迅裁', 'recent-projects.json'), 'utf8'))).toEqual([kept]);

    const shown = await openRecentSubmenu(editor);
    expect(shown).toEqual([`Kept.kvcut — ${app.box.home}`, '', '清除最近使用專案']);
    app.xdotool('key', 'Escape');
  });

  it('mirrors the page\u2019s plug-in list, panels and layout in the menu bar', async () => {
    const editor = await launch();
    expect(await inPage(editor, INSTALL)).toBe(true);
    await inPage(
      editor,
      `
      const bridge = window.__KORVEL_INTERNALS__;
      // The page sends its own list, numbered by the clock: these come after it, and the older one is dropped.
      const after = Number.MAX_SAFE_INTEGER - 10;
      await bridge.emit('plugin-menu-list', { seq: after, entries: [['fx.glow', '光暈'], ['fx.echo', '回音', '聲音'], ['fx.lone']] });
      await bridge.emit('plugin-menu-list', { seq: after - 1, entries: [] });
      await bridge.emit('panel-visibility-changed', ['timeline-panel', false]);
      await bridge.emit('workspace-layout-changed', 'vertical');
      return true;`,
    );
    expect((await waitForProbe(editor, 'window_toggle_timeline_panel', (p) => p.checked === false)).checked).toBe(false);
    expect((await probe(editor, 'window_layout_vertical')).checked).toBe(true);
    expect((await probe(editor, 'window_layout_horizontal')).checked).toBe(false);

    const plugins = await waitForProbe(editor, 'plugins_menu', (p) => p.area !== null);
    app.clickAt(plugins.area as Area);
    const shown = await waitForProbe(editor, 'plugins_menu', (p) => p.shown !== null);
    expect(shown.shown).toEqual(['開啟外掛區', '全部外掛', '管理外掛', '', '套用到選取的片段：', '\u3000光暈', '聲音（1）']);
    const glow = await waitForProbe(editor, 'plugin_apply_0', (p) => p.area !== null);
    app.clickAt(glow.area as Area);
    expect(await menuEvents(editor, 1)).toEqual([['plugin-menu-apply', 'fx.glow']]);
  });

  it('hides and shows a panel from the 視窗 menu through the page\u2019s actions', async () => {
    const editor = await launch();
    expect(await inPage(editor, INSTALL)).toBe(true);
    const panelShown = `return Boolean(document.querySelector('.docked-tab[data-panel-id="timeline-panel"], .docked-stack [data-panel-id="timeline-panel"]'));`;
    // The workspace draws its panels a moment after the bridge is ready.
    expect(await waitInPage<boolean>(editor, panelShown)).toBe(true);

    // 視窗 stands right of 外掛: open 外掛 with the pointer, move over with the arrow key, choose 時間軸.
    const openWindowMenu = async () => {
      const plugins = await waitForProbe(editor, 'plugins_menu', (p) => p.area !== null);
      app.clickAt(plugins.area as Area);
      await waitForProbe(editor, 'plugins_menu', (p) => p.shown !== null, 4000);
      app.xdotool('key', 'Right');
    };
    const chooseTimelineItem = async () => {
      const item = await openUntilShown(editor, openWindowMenu, 'window_toggle_timeline_panel');
      expect(item.area).not.toBeNull();
      app.clickAt(item.area as Area);
    };
    await chooseTimelineItem();
    expect((await waitForProbe(editor, 'window_toggle_timeline_panel', (p) => p.checked === false)).checked).toBe(false);
    expect(await inPage<boolean>(editor, panelShown)).toBe(false);
    await screenshot(editor, 'window-menu-timeline-hidden.png');

    await chooseTimelineItem();
    expect((await waitForProbe(editor, 'window_toggle_timeline_panel', (p) => p.checked === true)).checked).toBe(true);
    expect(await inPage<boolean>(editor, panelShown)).toBe(true);
  });

  it('leaves Ctrl+Z to a focused text field of the page and fires Ctrl+S elsewhere', async () => {
    const editor = await launch();
    expect(await inPage(editor, INSTALL)).toBe(true);
    await inPage(
      editor,
      `
      const field = document.createElement('input');
      field.id = 'menu-test-field';
      document.body.appendChild(field);
      field.focus();
      return document.activeElement === field;`,
    );
    app.xdotool('type', '--delay', '20', 'abc');
    app.xdotool('key', 'ctrl+z');
    const afterUndo = await inPage<{ value: string; events: unknown[] }>(
      editor,
      `
      await new Promise((r) => setTimeout(r, 500));
      return { value: document.getElementById('menu-test-field').value, events: window.__menuEvents };`,
    );
    // The field undid its own typing; the menu's undo did not fire.
    expect(afterUndo.value).not.toBe('abc');
    expect(afterUndo.events).toEqual([]);

    await inPage(editor, `document.getElementById('menu-test-field').blur(); return true;`);
    app.xdotool('key', 'ctrl+s');
    const events = await menuEvents(editor, 1);
    expect(events).toEqual([['project-save-requested', null]]);
  });
});
