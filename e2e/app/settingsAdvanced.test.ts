// The settings dialog's Advanced tab in the real window, reached as a user does (Ctrl+, and a click
// on 進階), the factory-style commands as the page sees them, and installed faces named by their
// PostScript names drawing in the window's web view.
import { expect, it } from 'vitest';
import { createNewProject } from '../../project/ui/model/document.ts';
import { projectStyleLibraryItems } from '../../pages/ui/styleLibrary/projectStyleLibrary.ts';
import { isStyleLibraryItemShown } from '../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { STYLE_CATEGORIES } from '../../pages/ui/styleLibrary/styleCategories.ts';
import { STYLE_LIBRARY_PREFS_KEY } from '../../pages/ui/styleLibrary/styleLibraryPrefs.ts';
import { editorTest, screenshot, SKIP_WELCOME, waitInPage } from './editorTest';
import { clickShown, realPointer } from './timelinePage';
import { inPage, WAIT_FOR_BRIDGE } from './webdriver.mjs';

const app = editorTest('korvel-settings-advanced-');

// The first style of a new project is the default caption entry; its category is the one to hide.
const captionItem = projectStyleLibraryItems(createNewProject(new Date(0)), [])[0];
const captionCategory = STYLE_CATEGORIES.find((category) => isStyleLibraryItemShown(captionItem, [category.id]))!;
const allCategoryIds = STYLE_CATEGORIES.map((category) => category.id);

const ADVANCED_TEXT = `return document.querySelector('.settings-tabs__panel[data-tab="advanced"]')?.textContent ?? '';`;

it('edits font names and style categories on the Advanced tab', { timeout: 120_000 }, async () => {
  const editor = await app.launch();
  // A default caption entry chosen before (in the style library), then the page starts again with it.
  await inPage(
    editor,
    `localStorage.setItem(args[0], JSON.stringify({ schemaVersion: 1, defaultCaptionItemId: args[1], visibleCategoryIds: args[2], knownCategoryIds: args[2] }));
     location.reload(); return true;`,
    [STYLE_LIBRARY_PREFS_KEY, captionItem.id, allCategoryIds],
  );
  expect(await editor.executeAsync(WAIT_FOR_BRIDGE)).toBe(true);
  expect(await inPage(editor, SKIP_WELCOME)).toBe(true);
  expect(captionCategory).toBeDefined();

  const move = await realPointer(app, editor);
  // Ctrl+, only opens the dialog, so a press the page missed right after its reload (seen on a
  // loaded machine) is simply pressed again.
  let opened = false;
  for (let press = 0; press < 3 && !opened; press += 1) {
    app.xdotool('key', 'ctrl+comma');
    opened = await waitInPage<boolean>(editor, `return Boolean(document.querySelector('.settings-dialog [role="tablist"]'));`, [], 10_000);
  }
  expect(opened).toBe(true);
  // The fifth tab: 進階, or Advanced when the interface language is English.
  await clickShown(app, editor, move, '.settings-dialog [role="tab"]:nth-child(5)');
  expect(
    await waitInPage<string | false>(
      editor,
      `const title = document.querySelector('.settings-dialog [role="tab"][aria-selected="true"] strong').textContent; return /^(進階|Advanced)$/.test(title) && title;`,
    ),
  ).toBeTruthy();
  expect(await waitInPage<string>(editor, `return document.querySelector('.settings-font-names')?.textContent ?? '';`)).toMatch(
    /^(以英文字型名稱顯示|Show font names in English)$/,
  );
  // No factory section: factory styles are not editable here.
  expect(await inPage<string[]>(editor, `return [...document.querySelectorAll('.settings-tabs__panel h3')].map((h) => h.textContent);`)).toEqual([
    expect.stringMatching(/^(字型|Fonts)$/),
    '字幕樣式分類',
  ]);
  expect(await inPage<string>(editor, `return document.querySelector('.settings-default-caption')?.textContent ?? '';`)).toBe(`預設字幕：${captionItem.name}`);

  await clickShown(app, editor, move, '.settings-tabs__panel label.settings-font-names');
  expect(await waitInPage<string | null>(editor, `return localStorage.getItem('korvel.fontNames.english.v1');`)).toBe('1');

  // Hiding the default caption's category notes it on the default caption line.
  await clickShown(app, editor, move, '.settings-category-grid label', captionCategory.label);
  expect(await waitInPage<string>(editor, `return document.querySelector('.settings-default-caption')?.textContent ?? '';`)).toBe(
    `預設字幕：${captionItem.name}（分類目前隱藏；匯入字幕仍沿用原指定）`,
  );
  await screenshot(editor, 'settings-advanced-hidden-caption.png');

  // With no box checked the tab says where personal styles still are.
  for (const category of STYLE_CATEGORIES) {
    if (category.id === captionCategory.id) continue;
    await clickShown(app, editor, move, '.settings-category-grid label', category.label);
  }
  expect(await waitInPage<string>(editor, ADVANCED_TEXT)).toContain('目前沒有勾選分類；個人樣式仍可從「我的樣式」管理。');
  const stored = await inPage<{ visibleCategoryIds: string[] }>(editor, `return JSON.parse(localStorage.getItem(args[0]));`, [STYLE_LIBRARY_PREFS_KEY]);
  expect(stored.visibleCategoryIds).toEqual([]);
  await screenshot(editor, 'settings-advanced-none.png');
});

it('answers the factory-style commands and draws faces by PostScript name', { timeout: 60_000 }, async () => {
  const editor = await app.launch();
  const calls = await inPage<Record<string, unknown>>(
    editor,
    `const call = (name, args) => window.__KORVEL_INTERNALS__.invoke(name, args).then((value) => ({ value }), (error) => ({ error: String(error) }));
     return {
       status: await call('factory_styles_status'),
       load: await call('factory_styles_load'),
       saveWithout: await call('factory_styles_save', {}),
       save: await call('factory_styles_save', { contents: '{}' }),
     };`,
  );
  expect(calls.status).toEqual({ value: { available: false } });
  expect(calls.load).toEqual({ error: '原廠樣式檔不存在' });
  expect(calls.save).toEqual({ error: '原廠樣式檔不存在' });
  expect((calls.saveWithout as { error: string }).error).toMatch(/^invalid args `contents` for command `factory_styles_save`/);

  // The core lists the installed faces; "<PostScript name>", "<family>" draws that face in the web view.
  const faces = await inPage<{ postscriptName: string; family: string; style: string }[]>(
    editor,
    `return await window.__KORVEL_INTERNALS__.invoke('list_system_font_faces');`,
  );
  const bold = faces.find((face) => face.postscriptName === 'DejaVuSans-Bold');
  expect(bold?.family).toBe('DejaVu Sans');
  const inks = await inPage<string[]>(
    editor,
    `const draw = (font) => {
       const canvas = document.createElement('canvas');
       canvas.width = 600; canvas.height = 80;
       const context = canvas.getContext('2d');
       context.font = font; context.fillStyle = '#000'; context.fillText('Hamburgefonstiv', 8, 60);
       return Array.from(context.getImageData(0, 0, 600, 80).data.filter((_, i) => i % 4 === 3)).join(',');
     };
     return [draw('400 48px "DejaVu Sans"'), draw('700 48px "DejaVu Sans"'), draw('400 48px "DejaVuSans-Bold", "DejaVu Sans"')];`,
  );
  expect(inks[0]).not.toBe(inks[1]);
  expect(inks[2]).toBe(inks[1]);
});
