import { expect, it } from 'vitest';
import { writeCaptionProject } from './captionProject';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { chooseMenuItem } from './nativeMenu';
import { blocksWhen, lanePoint, clickShown, realPointer, shownCentre } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The style library in the real window: 文字 › 樣式庫 opens it over three captions of one subtitle
// file, whose 同組 target takes all three; 只換外觀 recolours them and keeps their size as one undo
// step; a hovered card shows on the program monitor without an undo step of its own; a card dragged
// 6 px or more onto V2 makes a caption there (5 px is a click, Escape drops nothing, a locked track is
// refused); 設為預設字幕樣式 marks the card 預設字幕.

const app = editorTest('korvel-app-style-library-');
const STATUS = `return document.querySelector('.app-status-line')?.textContent ?? ''`;
const YELLOW = 'builtin:korvel4k_style_keyword_yellow';
const RED = 'builtin:korvel4k_style_question_red';
const cardMain = (id: string) => `.style-library-card[data-item-id="${id}"] .style-library-card-main`;

/** The colour and size the program monitor draws the first caption's letters in, once the test on `look` passes. */
async function lookWhen(editor: EditorSession, test: string): Promise<{ color: string; size: string; box: boolean }> {
  return waitInPage(
    editor,
    `const card = document.querySelector('section.program-monitor .page-title-card[data-clip-id="cap_a"]');
     const fill = card?.querySelector('.subtitle-text-fill');
     if (!fill) return null;
     const style = getComputedStyle(fill);
     const look = { color: style.color, size: style.fontSize, box: card.innerHTML.includes('190, 36, 58') || card.innerHTML.includes('#be243a') };
     return (${test}) ? look : null;`,
    [],
    20_000,
  );
}

async function statusWith(editor: EditorSession, text: string): Promise<string> {
  return waitInPage<string>(editor, `const s = document.querySelector('.app-status-line')?.textContent ?? ''; return s.includes(args[0]) ? s : null;`, [text], 20_000);
}

it('applies, previews, drags and marks styles from 文字 › 樣式庫', { timeout: 300_000 }, async () => {
  const editor = await app.launch([
    writeCaptionProject(
      app.box.home,
      'project_style_library',
      ['第一句', '第二句', '第三句'],
      [
        { id: 'v3', type: 'video', name: 'V3', locked: true },
        { id: 'v2', type: 'video', name: 'V2' },
        { id: 'v1', type: 'video', name: 'V1' },
        { id: 'a1', type: 'audio', name: 'A1' },
      ],
    ),
  ]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="cap_c"]') !== null || null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);

  // The first caption selected, then the library from the Text menu, as a user opens it.
  await click('.timeline-clip[data-clip-id="cap_a"]');
  await waitInPage(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.selectedClips === '1';`);
  await chooseMenuItem(app, editor, 'text_menu', 'text_style_library');
  await shownCentre(editor, cardMain(YELLOW));
  await screenshot(editor, 'style-library-open.png');

  // Three captions of one subtitle file: 同組 3 段 takes all three.
  await click('.style-library-target button[data-target="group"]', '同組 3 段');
  expect(await waitInPage(editor, `return document.querySelector('.style-library-target button[data-target="group"]')?.getAttribute('aria-pressed') === 'true';`)).toBe(
    true,
  );
  await click('.style-apply-scope button[data-mode="look"]');

  // 只換外觀: yellow letters at the same size, on all three, as one undo step.
  const before = await lookWhen(editor, `look.color !== ''`);
  expect(before.color).toBe('rgb(255, 255, 255)');
  await click(cardMain(YELLOW));
  expect(await statusWith(editor, '已把')).toContain('套用到 3 段文字');
  const yellow = await lookWhen(editor, `look.color === 'rgb(255, 210, 63)'`);
  expect(yellow.size).toBe(before.size);

  // A hovered card shows on the monitor; leaving it shows the project as it is.
  const red = await shownCentre(editor, cardMain(RED));
  move(red.x, red.y);
  expect((await lookWhen(editor, `look.box`)).box).toBe(true);
  await screenshot(editor, 'style-library-hover.png');
  const away = await shownCentre(editor, '.style-library-search input');
  move(away.x, away.y);
  expect((await lookWhen(editor, `!look.box && look.color === 'rgb(255, 210, 63)'`)).box).toBe(false);
  // The hover left no undo step: one undo takes the apply back.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect((await lookWhen(editor, `look.color === 'rgb(255, 255, 255)'`)).size).toBe(before.size);

  // A press and a release 5 px away is a click: the card applies.
  const yellowAt = await shownCentre(editor, cardMain(YELLOW));
  move(yellowAt.x, yellowAt.y);
  app.xdotool('mousedown', '1');
  move(yellowAt.x + 3, yellowAt.y + 4);
  app.xdotool('mouseup', '1');
  await lookWhen(editor, `look.color === 'rgb(255, 210, 63)'`);
  expect(await inPage<number>(editor, `return document.querySelectorAll('.timeline-clip').length;`)).toBe(3);

  // Dragged 6 px and on to V2: a new caption there, selected, as one undo step.
  const target = await lanePoint(editor, 'v2', 300);
  const drag = async (to: { x: number; y: number }, between?: () => unknown) => {
    const from = await shownCentre(editor, cardMain(YELLOW));
    move(from.x, from.y);
    app.xdotool('mousedown', '1');
    move(from.x + 6, from.y);
    await waitInPage(editor, `return document.querySelector('.subtitle-drag-label')?.textContent === '重點·黃字高亮' || null;`);
    const steps = 8;
    for (let step = 1; step <= steps; step += 1) move(from.x + 6 + ((to.x - from.x - 6) * step) / steps, from.y + ((to.y - from.y) * step) / steps);
    await between?.();
    app.xdotool('mouseup', '1');
  };
  await drag(target, () => screenshot(editor, 'style-library-drag.png'));
  const placed = await blocksWhen(editor, `list.some((block) => block.track === 'v2')`);
  const caption = placed!.find((block) => block.track === 'v2')!;
  expect(caption.end - caption.start).toBe(90);
  expect(await statusWith(editor, '已加入字卡')).toContain('已加入字卡「重點在這裡」');
  expect(await inPage<string>(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.selectedClips;`)).toBe('1');
  await screenshot(editor, 'style-library-dropped.png');
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  await blocksWhen(editor, `list.length === 3`);

  // Escape during the drag: the label goes and the release inserts nothing.
  await drag(await lanePoint(editor, 'v2', 300), () => {
    app.xdotool('key', 'Escape');
  });
  await waitInPage(editor, `return document.querySelector('.subtitle-drag-label') === null || null;`);
  await new Promise((done) => setTimeout(done, 500));
  expect(await inPage<number>(editor, `return document.querySelectorAll('.timeline-clip').length;`)).toBe(3);

  // A locked track takes nothing.
  await drag(await lanePoint(editor, 'v3', 300));
  expect(await waitInPage<string>(editor, `return document.querySelector('.style-library-notice')?.textContent || null;`)).toBe('請放到未鎖定的字幕軌或影片軌。');
  expect(await inPage<number>(editor, `return document.querySelectorAll('.timeline-clip').length;`)).toBe(3);

  // Option-click opens the card's menu with the partial list, kept inside the window.
  await click('.timeline-clip[data-clip-id="cap_b"]');
  const partialAt = await shownCentre(editor, cardMain(YELLOW));
  move(partialAt.x, partialAt.y);
  app.xdotool('keydown', 'alt', 'click', '1', 'keyup', 'alt');
  const menu = await waitInPage<{ right: number; bottom: number; width: number; height: number; ticks: number }>(
    editor,
    `const menu = document.querySelector('.style-library-menu');
     if (!menu?.querySelector('.style-library-partial')) return null;
     const box = menu.getBoundingClientRect();
     return { right: box.right, bottom: box.bottom, width: innerWidth, height: innerHeight, ticks: menu.querySelectorAll('.style-library-partial input:checked').length };`,
  );
  expect(menu.right).toBeLessThanOrEqual(menu.width - 8);
  expect(menu.bottom).toBeLessThanOrEqual(menu.height - 8);
  expect(menu.ticks).toBe(7);
  await screenshot(editor, 'style-library-partial-menu.png');
  app.xdotool('key', 'Escape');
  await waitInPage(editor, `return document.querySelector('.style-library-menu') === null || null;`);

  // The card's menu makes it the default caption style.
  const menuAt = await shownCentre(editor, cardMain(YELLOW));
  move(menuAt.x, menuAt.y);
  app.xdotool('click', '3');
  await click('.style-library-menu button', '設為預設字幕樣式');
  expect(await waitInPage<string>(editor, `return document.querySelector('.style-library-card.is-default .style-library-card-badge')?.textContent || null;`)).toBe(
    '預設字幕',
  );
  expect(await inPage<string>(editor, `return document.querySelector('.style-library-card.is-default')?.dataset.itemId;`)).toBe(YELLOW);
  await screenshot(editor, 'style-library-default.png');
  expect(await inPage<string>(editor, STATUS)).not.toBe('');
});
