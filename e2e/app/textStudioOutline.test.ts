import { readFileSync } from 'node:fs';
import { expect, it } from 'vitest';
import { writeCaptionProject } from './captionProject';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { clickShown, openStudioFromTimeline, shownCentre } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Text Studio's outline and style strip in the real editor: "＋ 新增 ▾" → "文字圖層" adds a layer to
// the card and opens its font section, and a click on a chip of the strip styles the card while the
// new layer stays; the saved project holds both.

const app = editorTest('korvel-app-text-studio-outline-');

interface SavedCard {
  readonly textStyle?: unknown;
  readonly textGraphicLayers?: readonly { readonly id: string; readonly text?: string }[];
}

function savedCard(file: string): SavedCard | undefined {
  try {
    const project = JSON.parse(readFileSync(file, 'utf8')) as { clips?: (SavedCard & { id: string })[] };
    return project.clips?.find((clip) => clip.id === 'cap_a');
  } catch {
    return undefined;
  }
}

async function saveAndRead(file: string, test: (card: SavedCard) => boolean): Promise<SavedCard> {
  app.xdotool('key', 'ctrl+s');
  const deadline = Date.now() + 30_000;
  for (;;) {
    const card = savedCard(file);
    if (card && test(card)) return card;
    if (Date.now() > deadline) throw new Error(`the saved card never matched: ${JSON.stringify(card)}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

it('adds a text layer from the outline and styles the card from the strip', { timeout: 240_000 }, async () => {
  const file = writeCaptionProject(app.box.home, 'project_studio_outline', ['早安你好'], [{ id: 'v1', type: 'video', name: 'V1' }]);
  const editor = await app.launch([file]);
  // A double click on the title opens the studio; the outline lists the main text open.
  const move = await openStudioFromTimeline(app, editor, 'cap_a');

  await clickShown(app, editor, move, '.studio-outline-add-button', '＋ 新增 ▾');
  await clickShown(app, editor, move, '.studio-outline-add-menu button', '文字圖層');
  const section = await waitInPage<string>(
    editor,
    `const row = document.querySelector('.studio-outline-row.is-selected'); const id = row?.dataset.section ?? '';
     return /^layer:.+\\/font$/.test(id) ? id : null;`,
  );
  const layerId = section.slice('layer:'.length, -'/font'.length);
  await waitInPage(editor, `return document.querySelector('.studio-stage-scene [aria-label="編輯文字：補充文字"]') !== null || null;`);
  const withLayer = await saveAndRead(file, (card) => card.textGraphicLayers?.length === 1);
  expect(withLayer.textGraphicLayers?.[0]).toMatchObject({ id: layerId, text: '補充文字' });

  // The first chip of the strip, applied with the stored apply mode (look only by default).
  const chipName = await waitInPage<string>(editor, `return document.querySelector('.style-strip-chip-name')?.textContent || null;`);
  await screenshot(editor, 'text-studio-outline-layer.png');
  await clickShown(app, editor, move, '.style-strip-chip-apply', chipName);
  const styled = await saveAndRead(file, (card) => JSON.stringify(card.textStyle) !== JSON.stringify(withLayer.textStyle));
  expect(styled.textGraphicLayers?.map((layer) => layer.id)).toEqual([layerId]);
  expect(await inPage<string>(editor, `return document.querySelector('.style-strip-target')?.textContent ?? '';`)).not.toBe('');
  await screenshot(editor, 'text-studio-outline-styled.png');

  // 編輯副本 loads a built-in style for editing: the studio shows the main look, the strip its toolbar.
  await clickShown(app, editor, move, '.style-strip-chip-edit', '編輯副本');
  await waitInPage(editor, `return document.querySelector('.studio-outline-row.is-selected')?.dataset.section === 'main/look' || null;`);
  const tools = await waitInPage<string[]>(
    editor,
    `const bar = document.querySelector('.style-strip-editing'); return bar ? [...bar.querySelectorAll('button')].map((b) => b.textContent) : null;`,
  );
  expect(tools).toEqual(['編輯本體樣式', '另存我的樣式', '結束編輯']);
  await screenshot(editor, 'text-studio-outline-editing.png');
  await clickShown(app, editor, move, '.style-strip-editing button', '結束編輯');
  expect(await waitInPage<string>(editor, `return document.querySelector('.style-strip-target')?.textContent || null;`)).toBe('已結束編輯；目前字幕保留調整。');

  // A right click on the layer opens its menu; Escape closes the menu and leaves the studio open.
  const layerRow = await shownCentre(editor, `.studio-outline-row[data-section="layer:${layerId}"] .studio-outline-name`);
  move(layerRow.x, layerRow.y);
  app.xdotool('click', '3');
  await waitInPage(editor, `return [...document.querySelectorAll('.studio-outline-menu button')].some((b) => b.textContent === '刪除這個圖層') || null;`);
  await screenshot(editor, 'text-studio-outline-menu.png');
  app.xdotool('key', 'Escape');
  await waitInPage(editor, `return document.querySelector('.studio-outline-menu') === null || null;`);
  expect(await inPage<boolean>(editor, `return document.querySelector('.text-studio') !== null;`)).toBe(true);
});
