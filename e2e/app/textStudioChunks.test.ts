import { readFileSync } from 'node:fs';
import { expect, it } from 'vitest';
import { writeCaptionProject } from './captionProject';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { clickShown, openStudioFromTimeline } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Character chunks in the real editor: Text Studio opened on a title from the timeline, "圈字" on
// its stage, the real pointer dragged over two characters of the drawn card, and "把「安你」變成字塊"
// makes them a chunk, which the saved project holds.

const app = editorTest('korvel-app-text-studio-chunks-');

interface SavedChunk {
  readonly startOffset: number;
  readonly endOffset: number;
  readonly flow: string;
}

// The page point at the middle of the character at `offset` of the main text drawn on the stage.
const CHARACTER_CENTRE = `
  const fill = document.querySelector('.studio-stage-scene [data-text-clip-id="cap_a"] .subtitle-text-fill');
  if (!fill) return null;
  const walker = document.createTreeWalker(fill, NodeFilter.SHOW_TEXT);
  let seen = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.parentElement.closest('[aria-hidden="true"]')) continue;
    if (args[0] < seen + node.data.length) {
      const range = document.createRange();
      range.setStart(node, args[0] - seen);
      range.setEnd(node, args[0] - seen + 1);
      const box = range.getBoundingClientRect();
      return box.width > 0 ? { x: box.left + box.width / 2, y: box.top + box.height / 2 } : null;
    }
    seen += node.data.length;
  }
  return null;`;

function savedChunks(file: string): readonly SavedChunk[] | undefined {
  try {
    const project = JSON.parse(readFileSync(file, 'utf8')) as { clips?: { id: string; textChunks?: SavedChunk[] }[] };
    return project.clips?.find((clip) => clip.id === 'cap_a')?.textChunks;
  } catch {
    return undefined;
  }
}

it('lassoes two characters on the studio stage and makes them a chunk', { timeout: 240_000 }, async () => {
  const file = writeCaptionProject(app.box.home, 'project_studio_chunks', ['早安你好'], [{ id: 'v1', type: 'video', name: 'V1' }]);
  const editor = await app.launch([file]);
  // A double click on the title opens the studio on it.
  const move = await openStudioFromTimeline(app, editor, 'cap_a');
  await clickShown(app, editor, move, '.studio-chunk-toggle', '圈字');
  await waitInPage(editor, `return document.querySelector('.studio-chunk-lasso') !== null || null;`);
  expect(await inPage<string>(editor, `return document.querySelector('.studio-chunk-lasso-hint')?.textContent ?? '';`)).toBe('在要單獨移動的字上拖過去');

  const from = await waitInPage<{ x: number; y: number }>(editor, CHARACTER_CENTRE, [1]);
  const to = await waitInPage<{ x: number; y: number }>(editor, CHARACTER_CENTRE, [2]);
  move(from.x, from.y);
  app.xdotool('mousedown', '1');
  move((from.x + to.x) / 2, from.y + 2);
  move(to.x, to.y + 4);
  app.xdotool('mouseup', '1');
  // The range is read once the release has shown its bar: a loaded page can still be drawing the press.
  expect(
    await waitInPage<number>(editor, `return document.querySelector('.studio-chunk-bar') ? document.querySelectorAll('.studio-chunk-lasso-char').length : null;`),
  ).toBe(2);
  await screenshot(editor, 'text-studio-chunk-lasso.png');
  await clickShown(app, editor, move, '.studio-chunk-bar button', '把「安你」變成字塊');

  // The new chunk is selected on the stage, and the drawn card groups its characters.
  expect(await waitInPage<string>(editor, `return document.querySelector('.studio-chunk-name')?.textContent || null;`)).toBe('字塊「安你」');
  expect(await waitInPage<string>(editor, `return document.querySelector('.studio-stage-scene .subtitle-text-fill [data-text-chunk-id]')?.textContent || null;`)).toBe(
    '安你',
  );
  await screenshot(editor, 'text-studio-chunk-made.png');

  // Escape first clears the chunk selection, then leaves the studio.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'Escape');
  await waitInPage(editor, `return document.querySelector('[aria-label="選取字塊「安你」"]') !== null || null;`);
  app.xdotool('key', 'Escape');
  await waitInPage(editor, `return document.querySelector('.studio-chunk-toggle') === null || null;`);

  app.xdotool('key', 'ctrl+s');
  const started = Date.now();
  let chunks = savedChunks(file);
  while (!chunks && Date.now() - started < 20_000) {
    await new Promise((done) => setTimeout(done, 200));
    chunks = savedChunks(file);
  }
  expect(chunks).toEqual([expect.objectContaining({ startOffset: 1, endOffset: 3, flow: 'gap' })]);
});
