import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { type Area, editorTest, screenshot, waitInPage } from './editorTest';
import { inPage, type EditorSession } from './webdriver.mjs';

// Keys and menus in the real editor: a key pressed while another panel has the focus still reaches
// the timeline's action, the native 編輯 › 全選 selects every clip, and the palette, shortcut sheet
// and settings dialog open in the window (screenshots go to <build>/test-output/app).

const app = editorTest('korvel-keys-');

// Asks the editor, started for automation, where a native menu item is on the screen.
const PROBE = `
  const [id] = args;
  const bridge = window.__KORVEL_INTERNALS__;
  let answer;
  const answered = new Promise((done) => { answer = done; });
  const stop = await bridge.listen('automation-menu-probe-result', (message) => {
    if (message.payload.id === id) answer(message.payload);
  });
  await bridge.emit('automation-menu-probe', { id });
  const result = await answered;
  stop();
  return result;`;

async function menuArea(editor: EditorSession, id: string, timeoutMs = 5000): Promise<Area | null> {
  const started = Date.now();
  for (;;) {
    const probe = await inPage<{ area: Area | null }>(editor, PROBE, [id]);
    if (probe.area || Date.now() - started > timeoutMs) return probe.area;
    await new Promise((r) => setTimeout(r, 100));
  }
}

const ROOT = `document.querySelector('[data-testid="editor-root"]')`;

// A project of three clips of one generated video: clip_a and clip_b on v1, clip_c on v2 (0–210).
function writeProject(): string {
  const media = join(app.box.home, 'Videos');
  mkdirSync(media, { recursive: true });
  const picture = join(media, 'clip.mp4');
  expect(spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=160x90:rate=30:duration=10', '-pix_fmt', 'yuv420p', '-y', picture]).status).toBe(0);
  const clip = (id: string, trackId: string, start: number) => ({
    id,
    assetId: 'asset_clip',
    trackId,
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: id,
    source: 'user',
  });
  const projectPath = join(app.box.home, 'Projects', 'keys.kvcut');
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_keys_test',
      name: 'keys',
      fps: 30,
      tracks: [
        { id: 'v2', type: 'video', name: 'V2' },
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
      ],
      assets: [{ id: 'asset_clip', type: 'video', name: 'clip', path: picture, sourcePath: picture, storage: 'referenced', durationFrames: 300, durationSeconds: 10 }],
      clips: [clip('clip_a', 'v1', 0), clip('clip_b', 'v1', 60), clip('clip_c', 'v2', 150)],
      markers: [],
    }),
  );

  return projectPath;
}

it('takes keys whichever panel has the focus, and selects all clips from the native Edit menu', async () => {
  const projectPath = writeProject();
  const editor = await app.launch(['--automation', projectPath]);
  expect(await waitInPage<boolean>(editor, `return document.title.endsWith('keys');`)).toBe(true);

  // The media bin holds the focus; End still moves the timeline's playhead to the last clip's end.
  const focused = await inPage<string>(
    editor,
    `
    const bin = [...document.querySelectorAll('[data-panel-id="media-bin"]')].find((el) => !el.classList.contains('docked-tab'));
    const target = [...bin.querySelectorAll('button')].find((button) => !button.closest('.docked-tab')) ?? bin;
    target.focus();
    const active = document.activeElement;
    return active !== document.body && bin.contains(active) && !active.closest('.docked-tab') ? 'media-bin' : active.outerHTML.slice(0, 80);`,
  );
  expect(focused).toBe('media-bin');
  app.xdotool('key', 'End');
  expect(await waitInPage<string | false>(editor, `const p = ${ROOT}.dataset.playhead; return p === '210' && p;`)).toBe('210');
  // D selects the clips under the playhead; Home then D at frame 0 selects clip_a alone.
  app.xdotool('key', 'Home');
  app.xdotool('key', 'd');
  expect(await waitInPage<string | false>(editor, `const n = ${ROOT}.dataset.selectedClips; return n === '1' && n;`)).toBe('1');
  await screenshot(editor, 'keys-media-bin-focus.png');
  // Editing messages show in the window's status line.
  app.xdotool('key', 'b');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.app-status-line')?.textContent === '已切換刀片工具：點時間軸 clip 可直接切開。';`)).toBe(
    true,
  );
  app.xdotool('key', 'v');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.app-status-line')?.textContent === '已切換選取工具。';`)).toBe(true);

  // Escape clears the selection; then 編輯 › 全選 from the native menu bar selects all three clips.
  app.xdotool('key', 'Escape');
  expect(await waitInPage<boolean>(editor, `return ${ROOT}.dataset.selectedClips === '0';`)).toBe(true);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  let item: Area | null = null;
  for (let attempt = 0; attempt < 3 && !item; attempt += 1) {
    const fileMenu = await menuArea(editor, 'file_menu');
    expect(fileMenu).not.toBeNull();
    app.clickAt(fileMenu!);
    await new Promise((r) => setTimeout(r, 300));
    app.xdotool('key', 'Right');
    item = await menuArea(editor, 'edit_select_all', 3000);
    if (!item) app.xdotool('key', 'Escape');
  }
  expect(item).not.toBeNull();
  app.clickAt(item!);
  expect(await waitInPage<string | false>(editor, `const n = ${ROOT}.dataset.selectedClips; return n === '3' && n;`)).toBe('3');

  // The palette (Ctrl+K), the shortcut sheet (Ctrl+Alt+K) and the settings (Ctrl+,) in the real window.
  app.xdotool('key', 'ctrl+k');
  expect(await waitInPage<boolean>(editor, `return Boolean(document.querySelector('dialog.app-modal-top-layer .command-palette'));`)).toBe(true);
  expect(await waitInPage<boolean>(editor, `return document.activeElement === document.querySelector('.command-palette input');`)).toBe(true);
  app.xdotool('type', '--delay', '30', 'slip');
  expect(
    await waitInPage<string | false>(
      editor,
      `const first = document.querySelector('.command-palette__item .command-palette__label'); return first?.textContent === '外滑工具（換用素材另一段內容）' && first.textContent;`,
    ),
  ).toBeTruthy();
  await screenshot(editor, 'keys-palette.png');
  app.xdotool('key', 'Escape');
  expect(await waitInPage<boolean>(editor, `return !document.querySelector('.command-palette');`)).toBe(true);
  app.xdotool('key', 'ctrl+alt+k');
  expect(await waitInPage<boolean>(editor, `return Boolean(document.querySelector('.shortcut-sheet'));`)).toBe(true);
  await screenshot(editor, 'keys-shortcut-sheet.png');
  app.xdotool('key', 'Escape');
  app.xdotool('key', 'ctrl+comma');
  expect(await waitInPage<boolean>(editor, `return Boolean(document.querySelector('.settings-dialog [role="tablist"]'));`)).toBe(true);
  await screenshot(editor, 'keys-settings.png');

  // Remapping in the real window: the shortcuts tab takes R for Go to end; then R moves the playhead
  // to the end and End itself does nothing.
  await inPage(editor, `document.querySelectorAll('.settings-dialog [role="tab"]')[1].click(); return true;`);
  expect(
    await waitInPage<boolean>(
      editor,
      `const row = document.querySelector('.key-remap__row[data-action="goEnd"]'); if (!row) return false; row.querySelector('button').click(); return true;`,
    ),
  ).toBe(true);
  expect(await waitInPage<boolean>(editor, `return Boolean(document.querySelector('.key-remap__row.capturing'));`)).toBe(true);
  // Escape while waiting for a key ends the waiting only; the settings stay open.
  app.xdotool('key', 'Escape');
  expect(await waitInPage<boolean>(editor, `return !document.querySelector('.key-remap__row.capturing');`)).toBe(true);
  await new Promise((r) => setTimeout(r, 300));
  expect(await inPage<boolean>(editor, `return Boolean(document.querySelector('.settings-dialog'));`)).toBe(true);
  await inPage(editor, `document.querySelector('.key-remap__row[data-action="goEnd"] button').click(); return true;`);
  expect(await waitInPage<boolean>(editor, `return Boolean(document.querySelector('.key-remap__row.capturing'));`)).toBe(true);
  app.xdotool('key', 'r');
  expect(
    await waitInPage<string | null>(editor, `return localStorage.getItem('korvel.keyRemap.v1') === '{"goEnd":"r"}' && localStorage.getItem('korvel.keyRemap.v1');`),
  ).toBe('{"goEnd":"r"}');
  await screenshot(editor, 'keys-remap.png');
  app.xdotool('key', 'Escape');
  expect(await waitInPage<boolean>(editor, `return !document.querySelector('.settings-dialog');`)).toBe(true);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'Home');
  app.xdotool('key', 'End');
  await new Promise((r) => setTimeout(r, 500));
  expect(await inPage<string>(editor, `return ${ROOT}.dataset.playhead;`)).toBe('0');
  app.xdotool('key', 'r');
  expect(await waitInPage<string | false>(editor, `const p = ${ROOT}.dataset.playhead; return p === '210' && p;`)).toBe('210');
});

const STATUS = `document.querySelector('.app-status-line')?.textContent`;

async function waitForStatus(editor: EditorSession, text: string): Promise<string | false> {
  return waitInPage<string | false>(editor, `const t = ${STATUS}; return t === ${JSON.stringify(text)} && t;`);
}

it('adds, finds and deletes markers, and shuttles with J, K and L in the real window', async () => {
  // A data folder of its own, so the key remapped by the first test is not in this page's storage.
  const editor = await app.launch(['--automation', writeProject()], { ...app.box.env, XDG_DATA_HOME: join(app.box.root, 'data-markers') });
  expect(await waitInPage<boolean>(editor, `return document.title.endsWith('keys');`)).toBe(true);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);

  // The palette runs Window › 標記索引, which shows the marker index panel.
  app.xdotool('key', 'ctrl+k');
  // Typed only once the field has the focus; on a busy machine xdotool can drop a character of a
  // non-Latin text, so the query is typed again until the field holds it whole.
  expect(await waitInPage<boolean>(editor, `return document.activeElement === document.querySelector('.command-palette input');`)).toBe(true);
  let query = '';
  for (let attempt = 0; attempt < 3 && query !== '標記索引'; attempt += 1) {
    app.xdotool('key', 'ctrl+a', 'BackSpace');
    app.xdotool('type', '--delay', '30', '標記索引');
    query = await waitInPage<string>(editor, `const v = document.querySelector('.command-palette input').value; return v === '標記索引' ? v : '';`, [], 5000);
  }
  expect(query).toBe('標記索引');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.command-palette__item.active .command-palette__label')?.textContent === '標記索引';`)).toBe(
    true,
  );
  app.xdotool('key', 'Return');
  expect(await waitInPage<boolean>(editor, `return !document.querySelector('.command-palette') && Boolean(document.querySelector('.marker-index'));`)).toBe(true);
  const INDEX_ROWS = `document.querySelectorAll('.marker-index__list li').length`;

  // M at frame 0 and at the end; Shift+M from the start jumps to the later one.
  app.xdotool('key', 'Home');
  app.xdotool('key', 'm');
  app.xdotool('key', 'End');
  app.xdotool('key', 'm');
  expect(await waitInPage<number | false>(editor, `const n = ${INDEX_ROWS}; return n === 2 && n;`)).toBe(2);
  app.xdotool('key', 'Home');
  app.xdotool('key', 'shift+m');
  expect(await waitInPage<string | false>(editor, `const p = ${ROOT}.dataset.playhead; return p === '210' && p;`)).toBe('210');
  await screenshot(editor, 'keys-markers.png');

  // Both chosen, previewed in the top-layer dialog and deleted as one step; Ctrl+Z brings both back.
  await inPage(editor, `[...document.querySelectorAll('.marker-index__select-bar input[type="checkbox"]')][0].click(); return true;`);
  expect(
    await waitInPage<boolean>(
      editor,
      `const b = [...document.querySelectorAll('.marker-index__footer button')].find((x) => x.textContent === '預覽刪除 2 個 marker'); if (!b || b.disabled) return false; b.click(); return true;`,
    ),
  ).toBe(true);
  const confirm = `[...document.querySelectorAll('dialog.app-modal-top-layer button')].find((x) => x.textContent === '確認刪除 2 個 marker')`;
  expect(await waitInPage<boolean>(editor, `return Boolean(${confirm});`)).toBe(true);
  await screenshot(editor, 'keys-marker-delete-preview.png');
  await inPage(editor, `${confirm}.click(); return true;`);
  expect(await waitForStatus(editor, '已刪除 2 個 marker；可用一次 Undo 全部還原。')).toBeTruthy();
  expect(await waitInPage<boolean>(editor, `return !document.querySelector('dialog.app-modal-top-layer') && ${INDEX_ROWS} === 0;`)).toBe(true);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<number | false>(editor, `const n = ${INDEX_ROWS}; return n === 2 && n;`)).toBe(2);

  // L L speeds forward up to 2x, K pauses and resumes at that speed, J turns back at 1x.
  app.xdotool('key', 'Home');
  app.xdotool('key', 'l');
  expect(await waitForStatus(editor, '播放速度：1x。')).toBeTruthy();
  app.xdotool('key', 'l');
  expect(await waitForStatus(editor, '播放速度：2x。')).toBeTruthy();
  app.xdotool('key', 'k');
  app.xdotool('key', 'k');
  expect(await waitForStatus(editor, '恢復播放：2x。')).toBeTruthy();
  app.xdotool('key', 'j');
  expect(await waitForStatus(editor, '倒播速度：1x。')).toBeTruthy();
  app.xdotool('key', 'k');

  // T adds a text clip at the playhead on the free track above the busy v1.
  app.xdotool('key', 'Home');
  app.xdotool('key', 't');
  expect(await waitForStatus(editor, '已新增文字 clip。')).toBeTruthy();
  expect(await waitInPage<string | false>(editor, `const n = ${ROOT}.dataset.selectedClips; return n === '1' && n;`)).toBe('1');
  await screenshot(editor, 'keys-text-clip.png');
});

// The interface language follows the user's languages from the environment: Traditional Chinese for
// zh_TW, English for English and for a language that is neither.
it.each([
  ['zh_TW.UTF-8', '一般', '快捷鍵', '資源下載'],
  ['fr_FR.UTF-8', 'General', 'Keyboard shortcuts', 'Downloads'],
])('speaks the settings in the interface language of LANG=%s', async (lang, generalTab, remapTitle, resourcesTitle) => {
  const env: NodeJS.ProcessEnv = { ...app.box.env, LANG: lang };
  for (const name of ['LANGUAGE', 'LC_ALL', 'LC_MESSAGES']) delete env[name];
  const editor = await app.launch(['--automation'], env);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+comma');
  expect(
    await waitInPage<string | false>(
      editor,
      `const t = document.querySelector('.settings-dialog [role="tab"]'); return t?.textContent.startsWith(${JSON.stringify(generalTab)}) && t.textContent;`,
    ),
  ).toBeTruthy();
  await inPage(editor, `document.querySelectorAll('.settings-dialog [role="tab"]')[1].click(); return true;`);
  expect(
    await waitInPage<string | false>(
      editor,
      `const h = document.querySelector('.key-remap h3'); return h?.textContent === ${JSON.stringify(remapTitle)} && h.textContent;`,
    ),
  ).toBe(remapTitle);
  await screenshot(editor, `keys-settings-${lang.slice(0, 2)}.png`);
  await inPage(editor, `document.querySelectorAll('.settings-dialog [role="tab"]')[3].click(); return true;`);
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.resources-section h3')?.textContent === ${JSON.stringify(resourcesTitle)};`)).toBe(true);
  await new Promise((r) => setTimeout(r, 1500));
  await screenshot(editor, `keys-resources-${lang.slice(0, 2)}.png`);
});
