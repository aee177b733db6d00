import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { type Area, editorTest, screenshot, SCREENSHOT_DIR, waitInPage } from './editorTest';
import { answerFileDialog } from './fileDialog';
import { inPage, type EditorSession } from './webdriver.mjs';

// A new user's first project in the real editor: a new project, two clips imported through the
// media bin's button and the file dialog (answered here with the keyboard), saved through the save
// dialog, the editor quit, started again and the project reopened from 檔案 › 最近使用專案.

const app = editorTest('korvel-bin-');

interface Card {
  name: string;
  thumbnailLoaded: boolean;
}

const READ_CARDS = `
  const cards = [...document.querySelectorAll('.media-bin .asset-card[data-asset-id]')];
  return cards.map((card) => {
    const image = card.querySelector('img');
    return { name: card.querySelector('.asset-name').textContent, thumbnailLoaded: Boolean(image && image.complete && image.naturalWidth > 0) };
  });`;

async function cardsWithThumbnails(editor: EditorSession, count: number): Promise<Card[]> {
  await waitInPage(editor, `${READ_CARDS.replace('return cards', 'const list = cards')}; return list.length >= args[0] && list.every((c) => c.thumbnailLoaded);`, [
    count,
  ]);
  return inPage<Card[]>(editor, READ_CARDS);
}

async function probeArea(editor: EditorSession, id: string, timeoutMs = 10_000): Promise<Area> {
  const area = await waitInPage<Area | null>(
    editor,
    `
    const bridge = window.__KORVEL_INTERNALS__;
    let answer;
    const answered = new Promise((done) => { answer = done; });
    const stop = await bridge.listen('automation-menu-probe-result', (message) => { if (message.payload.id === args[0]) answer(message.payload); });
    await bridge.emit('automation-menu-probe', { id: args[0] });
    const result = await Promise.race([answered, new Promise((r) => setTimeout(() => r(null), 1000))]);
    stop();
    return result && result.area;`,
    [id],
    timeoutMs,
  );
  if (!area) throw new Error(`menu item ${id} is not shown`);
  return area;
}

/** Two small clips in a folder of the home: the first 1 s of test pattern, the second 2 s of bars. */
function makeClips(folder: string, names: readonly [string, string]): string[] {
  const clips = join(app.box.home, folder);
  mkdirSync(clips, { recursive: true });
  const sources = ['testsrc2=size=320x180:rate=30:duration=1', 'smptebars=size=320x180:rate=30:duration=2'];
  return names.map((name, index) => {
    const path = join(clips, name);
    const run = spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', sources[index], '-pix_fmt', 'yuv420p', '-y', path]);
    expect(run.status).toBe(0);
    return path;
  });
}

/** Imports each file through the media bin's button and the file dialog, one at a time. */
async function importThroughDialog(editor: EditorSession, paths: readonly string[]): Promise<void> {
  for (const [index, path] of paths.entries()) {
    await inPage(editor, `document.querySelector('.media-bin .media-bin-import').click(); return true;`);
    await answerFileDialog(app, 'Import video, audio, or image files', path);
    expect(await waitInPage<boolean>(editor, `return document.querySelectorAll('.media-bin .asset-card[data-asset-id]').length === args[0];`, [index + 1])).toBe(true);
  }
}

it('imports two clips through the dialog, saves, and finds them with thumbnails after reopening the recent project', async () => {
  const made = makeClips('Videos', ['beach.mp4', 'sunset.mp4']);
  const projectPath = join(app.box.home, 'Projects', 'first-trip.kvcut');
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });

  let editor = await app.launch();
  expect(await waitInPage<boolean>(editor, `return Boolean(document.querySelector('.media-bin .media-bin-import'));`)).toBe(true);

  // A new project from the File menu's shortcut: the empty project asks nothing.
  app.xdotool('key', 'ctrl+n');
  expect(
    await waitInPage<string>(
      editor,
      `const line = document.querySelector('.app-status-line'); return line && line.textContent.includes('已建立新專案') && line.textContent;`,
    ),
  ).toContain('已建立新專案');

  await importThroughDialog(editor, made);
  const imported = await cardsWithThumbnails(editor, 2);
  expect(imported.map((card) => card.name).sort()).toEqual(['beach.mp4', 'sunset.mp4']);
  await screenshot(editor, 'media-bin-imported.png');

  // A new project over one with assets asks first; 取消 keeps the project as it is.
  app.xdotool('key', 'ctrl+n');
  const question = app.xdotool('search', '--sync', '--name', '新增專案').split('\n')[0];
  app.xdotool('windowfocus', '--sync', question);
  await new Promise((done) => setTimeout(done, 700));
  // The question is a native window: the whole screen is taken.
  spawnSync('import', ['-window', 'root', join(SCREENSHOT_DIR, 'save-prompt.png')], { env: app.box.env });
  app.xdotool('key', 'Escape');
  await new Promise((done) => setTimeout(done, 500));
  expect(await inPage<number>(editor, `return document.querySelectorAll('.media-bin .asset-card[data-asset-id]').length;`)).toBe(2);

  // The first save of an unsaved project asks where, through the save dialog.
  app.xdotool('key', 'ctrl+s');
  await answerFileDialog(app, '儲存專案', projectPath, 'ctrl+a');
  const saved = await waitInPage<string>(
    editor,
    `const line = document.querySelector('.app-status-line'); return line && line.textContent.startsWith('已儲存專案') && line.textContent;`,
  );
  expect(saved).toBe(`已儲存專案：${projectPath}`);
  expect(existsSync(projectPath)).toBe(true);
  expect(JSON.parse(readFileSync(join(app.box.root, 'config', '柯維迅裁', 'recent-projects.json'), 'utf8'))[0]).toBe(projectPath);
  await app.close();

  // Started again: an empty project until the recent one is chosen from 檔案 › 最近使用專案.
  editor = await app.launch();
  expect(await waitInPage<boolean>(editor, `return Boolean(document.querySelector('.media-bin .media-bin-empty'));`)).toBe(true);
  app.clickAt(await probeArea(editor, 'file_menu'));
  app.clickAt(await probeArea(editor, 'file_recent_projects'));
  app.clickAt(await probeArea(editor, 'recent_project_0'));
  const reopened = await cardsWithThumbnails(editor, 2);
  expect(reopened.map((card) => card.name).sort()).toEqual(['beach.mp4', 'sunset.mp4']);
  expect(reopened.every((card) => card.thumbnailLoaded)).toBe(true);
  expect(await inPage<string>(editor, `return document.title;`)).toContain('first-trip');
  await screenshot(editor, 'media-bin-reopened.png');

  // The background tab lists the five papers the AI Gen library seeds on its first listing.
  await inPage(editor, `[...document.querySelectorAll('.media-bin-tabs button')].find((b) => b.textContent === '背景').click(); return true;`);
  const papers = await cardsWithThumbnails(editor, 5);
  expect(papers.map((card) => card.name)).toEqual(['淡灰紙張', '暖白紙張', '暖炭灰', '深海軍藍', '霧青綠']);
  await screenshot(editor, 'media-bin-backgrounds.png');
});

// The page's own field set as typing sets it, so its React handler sees the new text.
const TYPE_INTO = `
  const field = document.querySelector(args[0]);
  field.focus();
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, args[1]);
  field.dispatchEvent(new Event('input', { bubbles: true }));`;

const CARD_NAMES = `return [...document.querySelectorAll('.media-bin .asset-card[data-asset-id] .asset-name')].map((n) => n.textContent);`;

it('searches, tags, sorts, saves a copy, and opens an earlier version from the recovery dialog', async () => {
  const made = makeClips('Clips', ['harbour.mp4', 'market.mp4']);
  const copyPath = join(app.box.home, 'Projects', 'market-copy.kvcut');
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });

  const editor = await app.launch();
  expect(await waitInPage<boolean>(editor, `return Boolean(document.querySelector('.media-bin .media-bin-import'));`)).toBe(true);
  await importThroughDialog(editor, made);

  // Tagging from the card's menu: the tags show on the card and become a filter chip.
  await inPage(
    editor,
    `const card = [...document.querySelectorAll('.media-bin .asset-card[data-asset-id]')].find((c) => c.querySelector('.asset-name').textContent === 'harbour.mp4');
     card.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 120, clientY: 200 }));
     return true;`,
  );
  expect(await waitInPage<boolean>(editor, `return Boolean(document.querySelector('.media-bin-source-menu'));`)).toBe(true);
  await inPage(editor, `${TYPE_INTO}; return true;`, ['.media-bin-organise-menu input[placeholder^="例如"]', '海港、夜景']);
  await screenshot(editor, 'media-bin-tag-menu.png');
  await inPage(editor, `document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })); return true;`);
  expect(await waitInPage<string>(editor, `const line = document.querySelector('.media-bin .asset-organise'); return line && line.textContent.trim();`)).toBe(
    '#海港 #夜景',
  );
  await inPage(editor, `window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return true;`);

  // Search by the tag: only the tagged clip stays; a search for nothing says so.
  await inPage(editor, `${TYPE_INTO}; return true;`, ['.media-bin input[type="search"]', '幫我找海港的畫面']);
  expect(await waitInPage<string[]>(editor, `const names = (() => { ${CARD_NAMES} })(); return names.length === 1 && names;`)).toEqual(['harbour.mp4']);
  await screenshot(editor, 'media-bin-search.png');
  await inPage(editor, `${TYPE_INTO}; return true;`, ['.media-bin input[type="search"]', 'zzz']);
  expect(await waitInPage<string>(editor, `const empty = document.querySelector('.media-bin-empty'); return empty && empty.textContent;`)).toContain('換個搜尋詞看看');
  await inPage(editor, `${TYPE_INTO}; return true;`, ['.media-bin input[type="search"]', '']);

  // Sorting by name, descending, from the sort menu.
  await inPage(editor, `document.querySelector('.media-bin button[title^="排列素材庫媒體"]').click(); return true;`);
  expect(
    await waitInPage<boolean>(
      editor,
      `return Boolean([...document.querySelectorAll('[role="menuitemradio"], [role="menuitem"]')].find((b) => b.textContent.includes('名稱：反序')));`,
    ),
  ).toBe(true);
  await screenshot(editor, 'media-bin-sort-menu.png');
  await inPage(
    editor,
    `[...document.querySelectorAll('[role="menuitemradio"], [role="menuitem"]')].find((b) => b.textContent.includes('名稱：反序')).click(); return true;`,
  );
  expect(await waitInPage<string[]>(editor, `const names = (() => { ${CARD_NAMES} })(); return names[0] === 'market.mp4' && names;`)).toEqual([
    'market.mp4',
    'harbour.mp4',
  ]);

  // Save as, then a second save keeps the first file as a recovery version.
  // Keys go to the window's menu once no field of the page holds the focus.
  await inPage(editor, `document.activeElement.blur(); return true;`);
  app.xdotool('key', 'ctrl+shift+s');
  await answerFileDialog(app, '儲存專案', copyPath, 'ctrl+a');
  expect(
    await waitInPage<string>(
      editor,
      `const line = document.querySelector('.app-status-line'); return line && line.textContent.startsWith('已儲存專案') && line.textContent;`,
    ),
  ).toBe(`已儲存專案：${copyPath}`);
  await inPage(editor, `${TYPE_INTO}; return true;`, ['.media-bin input[type="search"]', '']);
  await inPage(
    editor,
    `const card = [...document.querySelectorAll('.media-bin .asset-card[data-asset-id]')].find((c) => c.querySelector('.asset-name').textContent === 'market.mp4');
     card.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 120, clientY: 200 }));
     return true;`,
  );
  await inPage(editor, `document.querySelector('.media-bin-organise-menu button[title="5 星"]').click(); document.activeElement.blur(); return true;`);
  app.xdotool('key', 'ctrl+s');
  await waitInPage<boolean>(editor, `const line = document.querySelector('.app-status-line'); return line && line.textContent === '已儲存專案：' + args[0];`, [copyPath]);
  // An edit left unsaved: replacing the project now asks first (a saved project is set aside without a question).
  await inPage(
    editor,
    `const card = [...document.querySelectorAll('.media-bin .asset-card[data-asset-id]')].find((c) => c.querySelector('.asset-name').textContent === 'market.mp4');
     card.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 120, clientY: 200 }));
     return true;`,
  );
  await inPage(editor, `document.querySelector('.media-bin-organise-menu button[title="4 星"]').click(); document.activeElement.blur(); return true;`);

  // The recovery dialog lists the version kept before the second save; opening it asks first.
  app.clickAt(await probeArea(editor, 'file_menu'));
  app.clickAt(await probeArea(editor, 'project_recovery'));
  expect(await waitInPage<string>(editor, `const row = document.querySelector('.recovery-row'); return row && row.textContent;`)).toContain('手動存檔前的版本');
  await screenshot(editor, 'recovery-dialog.png');
  await inPage(editor, `document.querySelector('.recovery-row button').click(); return true;`);
  const question = app.xdotool('search', '--sync', '--name', '開啟復原版本').split('\n').pop()!;
  app.xdotool('windowfocus', '--sync', question);
  await new Promise((done) => setTimeout(done, 700));
  // 取消 keeps the dialog open and the project as it is.
  app.xdotool('key', 'Escape');
  await new Promise((done) => setTimeout(done, 500));
  expect(await inPage<boolean>(editor, `return Boolean(document.querySelector('.recovery-dialog')) && document.title.includes('market-copy');`)).toBe(true);
  // 不儲存 (the button after 取消) opens the copy: the dialog closes and the status line says where the original stays.
  await inPage(editor, `document.querySelector('.recovery-row button').click(); return true;`);
  const again = app.xdotool('search', '--sync', '--name', '開啟復原版本').split('\n').pop()!;
  app.xdotool('windowfocus', '--sync', again);
  await new Promise((done) => setTimeout(done, 700));
  app.xdotool('key', 'Tab', 'Return');
  expect(
    await waitInPage<string>(
      editor,
      `const line = document.querySelector('.app-status-line'); return !document.querySelector('.recovery-dialog') && line && line.textContent;`,
    ),
  ).toBe('已開啟「market-copy 復原」。原專案檔仍在原位；請檢查後用「另存專案」保存副本。');
  // The copy is the version kept before the second save: the five stars are not in it.
  expect(
    await inPage<string>(editor, `const line = document.querySelector('.media-bin .asset-card[data-asset-id] .asset-organise'); return line ? line.textContent : '';`),
  ).not.toContain('★');
  await screenshot(editor, 'recovery-opened.png');
});
