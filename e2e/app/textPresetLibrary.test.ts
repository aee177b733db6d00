import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, screenshot, waitInPage, type EditorTest } from './editorTest';
import { chooseMenuItem } from './nativeMenu';
import { clickShown, realPointer, shownCentre } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The text preset library in the real window, on a user's path: 文字 › 管理文字樣式（匯入／匯出）…
// over a selected title opens it on its style section; 儲存目前樣式 asks for a name and shows the new
// card, whose 套屬性… opens the apply dialog on it; 套整段 puts that look on another title, keeping
// its words, and one Ctrl+Z takes it back; the clip menu's 套用文字樣式… opens the apply dialog on its
// title; Ctrl+Shift+U opens the library on its motion section.

const app = editorTest('korvel-app-text-preset-library-');
const NAME = 'Harbour Gold';

function writeProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'presets.kvcut');
  const title = (id: string, trackId: string, text: string, textStyle: object) => ({
    id,
    assetId: 'asset_title',
    trackId,
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label: text,
    text,
    textStyle,
  });
  const project = {
    id: 'project_text_presets',
    name: 'presets',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [
      { id: 'v2', type: 'video', name: 'V2' },
      { id: 'v1', type: 'video', name: 'V1' },
      { id: 'a1', type: 'audio', name: 'A1' },
    ],
    assets: [{ id: 'asset_title', type: 'generated', generatedKind: 'text', name: '標題', path: 'generated://text/t', fps: 30, durationFrames: 90 }],
    clips: [
      title('title_gold', 'v2', '港口晚霞', { fontSize: 110, color: '#ffcc00', yPercent: 30 }),
      title('title_plain', 'v1', '第二段字幕', { fontSize: 60, color: '#ffffff', xPercent: 50, yPercent: 80, widthPercent: 60 }),
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

interface SavedTitle {
  readonly text?: string;
  readonly textStyle?: { readonly color?: string; readonly fontSize?: number; readonly yPercent?: number };
}

/** Saves the project with Ctrl+S and answers a title of the saved file once `done` holds of it. */
async function savedTitle(
  app: EditorTest,
  editor: EditorSession,
  file: string,
  id: string,
  done: (title: SavedTitle | undefined) => boolean,
): Promise<SavedTitle | undefined> {
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+s');
  const read = (): SavedTitle | undefined => {
    try {
      const project = JSON.parse(readFileSync(file, 'utf8')) as { clips?: (SavedTitle & { id?: string })[] };
      return project.clips?.find((clip) => clip.id === id);
    } catch {
      return undefined;
    }
  };
  const started = Date.now();
  let title = read();
  while (!done(title) && Date.now() - started < 20_000) {
    await new Promise((r) => setTimeout(r, 200));
    title = read();
  }
  return title;
}

async function statusWith(editor: EditorSession, text: string): Promise<string> {
  return waitInPage<string>(editor, `const s = document.querySelector('.app-status-line')?.textContent ?? ''; return s.includes(args[0]) ? s : null;`, [text]);
}

/** The prompt's question once the page shows one. */
async function promptText(editor: EditorSession): Promise<string> {
  for (let attempt = 0; attempt < 100; attempt += 1) {
    try {
      return await editor.alertText();
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  throw new Error('no prompt showed');
}

/** The whole X screen as the user sees it, kept as a PNG. */
function grabScreen(app: { box: { env: NodeJS.ProcessEnv } }, name: string): void {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const grab = spawnSync('import', ['-window', 'root', join(SCREENSHOT_DIR, name)], { env: app.box.env, timeout: 60_000 });
  expect(grab.status, grab.stderr?.toString()).toBe(0);
}

const LIBRARY = (label: string) => `.text-preset-library[aria-label="${label}"]`;
const card = (name: string) =>
  `[...document.querySelectorAll('.text-preset-library-card')].find((el) => el.querySelector('.text-preset-library-name')?.textContent === ${JSON.stringify(name)})`;

it('saves a title look as a preset and applies it to another title from 文字 › 管理文字樣式', { timeout: 300_000 }, async () => {
  const file = writeProject(app.box.home);
  const editor = await app.launch([file]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="title_plain"]') !== null || null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);

  // The gold title selected, then the library from the Text menu.
  await click('.timeline-clip[data-clip-id="title_gold"]');
  await waitInPage(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.selectedClips === '1' || null;`);
  await chooseMenuItem(app, editor, 'text_menu', 'act_text_preset_library');
  await waitInPage(editor, `return document.querySelector(args[0]) !== null || null;`, [LIBRARY('文字樣式庫')]);
  expect(await statusWith(editor, '已打開')).toBe('已打開文字樣式庫。');
  expect(await inPage<string>(editor, `return document.querySelector('.text-preset-library-target textarea')?.value ?? '';`)).toBe('港口晚霞');

  // 儲存目前樣式: the prompt proposes the title's label; the answer names the new card.
  await click('.text-preset-library-actions button', '儲存目前樣式');
  expect(await promptText(editor)).toBe('文字樣式 preset 名稱');
  grabScreen(app, 'text-preset-library-prompt-screen.png');
  await editor.sendAlertText(NAME);
  await editor.acceptAlert();
  await waitInPage(editor, `return ${card(NAME)} ? true : null;`);
  await screenshot(editor, 'text-preset-library-saved.png');
  grabScreen(app, 'text-preset-library-screen.png');

  // Another title selected (the dialog closed first), the library again, 套整段 on the new card.
  await click(`${LIBRARY('文字樣式庫')} .text-preset-library-close`);
  await waitInPage(editor, `return document.querySelector('.text-preset-library') === null || null;`);
  await click('.timeline-clip[data-clip-id="title_plain"]');
  await chooseMenuItem(app, editor, 'text_menu', 'act_text_preset_library');
  await waitInPage(editor, `return document.querySelector('.text-preset-library-target textarea')?.value === '第二段字幕' || null;`);
  const clickCardButton = async (label: string) => {
    const point = await waitInPage<{ x: number; y: number }>(
      editor,
      `const button = [...(${card(NAME)})?.querySelectorAll('button') ?? []].find((b) => b.textContent === args[0]);
       if (!button) return null;
       button.scrollIntoView({ block: 'center' });
       const box = button.getBoundingClientRect();
       return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
      [label],
    );
    move(point.x, point.y);
    app.xdotool('click', '1');
  };
  // 套屬性… shows the apply dialog on that card's preset over the library; 取消 leaves the title as it is.
  await clickCardButton('套屬性…');
  const previewName = await waitInPage<string>(editor, `return document.querySelector('.text-style-apply-preview-caption')?.textContent ?? null;`);
  expect(previewName).toBe(`預覽：${NAME}（勾選屬性）`);
  await screenshot(editor, 'text-style-apply.png');
  grabScreen(app, 'text-style-apply-screen.png');
  await click('.text-style-apply-footer button', '取消');
  await waitInPage(editor, `return document.querySelector('.text-style-apply-dialog') === null || null;`);
  await clickCardButton('套整段');
  await waitInPage(editor, `return document.querySelector('.text-preset-library-status')?.textContent === '完整樣式已套用，文字與時間軸保留。' || null;`);
  await click(`${LIBRARY('文字樣式庫')} .text-preset-library-close`);
  const applied = await savedTitle(app, editor, file, 'title_plain', (title) => title?.textStyle?.color === '#ffcc00');
  // The gold title's look in 110 px letters; the words stay.
  expect(applied).toMatchObject({ text: '第二段字幕', textStyle: { color: '#ffcc00', fontSize: 110 } });
  // The saved look is a preset of the project's library.
  const presets = (JSON.parse(readFileSync(file, 'utf8')) as { softwareSettings?: { textPresets?: { textStyles?: { presetName?: string }[] } } }).softwareSettings
    ?.textPresets?.textStyles;
  expect(presets?.map((preset) => preset.presetName)).toContain(NAME);
  await screenshot(editor, 'text-preset-library-applied.png');

  // One undo takes the whole apply back.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  const undone = await savedTitle(app, editor, file, 'title_plain', (title) => title?.textStyle?.color === '#ffffff');
  expect(undone?.textStyle).toMatchObject({ color: '#ffffff', fontSize: 60, yPercent: 80 });

  // The clip menu's 套用文字樣式… opens the apply dialog on the title under the pointer.
  const block = await shownCentre(editor, '.timeline-clip[data-clip-id="title_gold"]');
  move(block.x, block.y);
  app.xdotool('click', '3');
  await click('.timeline-context-menu button', '套用文字樣式…');
  const target = await waitInPage<string>(editor, `return document.querySelector('.text-style-apply-target strong')?.textContent ?? null;`);
  expect(target).toBe('港口晚霞');
  await click('.text-style-apply-footer button', '取消');
  await waitInPage(editor, `return document.querySelector('.text-style-apply-dialog') === null || null;`);

  // The motion library by its key.
  app.xdotool('key', 'ctrl+shift+u');
  await waitInPage(editor, `return document.querySelector(args[0]) !== null || null;`, [LIBRARY('文字動作庫')]);
  expect(await statusWith(editor, '已打開')).toBe('已打開文字動作庫。');
  expect(await inPage<string>(editor, `return document.querySelector('.text-preset-library-tab.is-on')?.textContent ?? '';`)).toBe('動作');
  await screenshot(editor, 'text-preset-library-motion.png');
  grabScreen(app, 'text-preset-library-motion-screen.png');
});
