import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { blocksWhen, realPointer, writeHarbourProject } from './timelinePage';
import { inPage } from './webdriver.mjs';

// A clip dragged from the media bin onto V1 in the real editor window, with the real pointer: it is
// placed where it was released in the editor's edit mode (overwrite), with its sound linked on A1, as
// one undo step.

const app = editorTest('korvel-timeline-drop-');

it('places a clip dragged from the media bin to V1 where the pointer lets go, with its sound on A1', async () => {
  const projectPath = writeHarbourProject(app.box.home, 'drop', 'project_timeline_drop');

  const editor = await app.launch([projectPath]);
  await waitInPage(
    editor,
    `return document.querySelector('.media-bin .asset-card[data-asset-id="asset_harbour"]') !== null && document.querySelector('.timeline-panel .track-lane[data-track-id="v1"]') !== null;`,
  );
  const move = await realPointer(app, editor);

  const card = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.media-bin .asset-card[data-asset-id="asset_harbour"]').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
  // A second into V1: the frame the pointer lets go at, read from the lane's own scale.
  const target = await inPage<{ x: number; y: number; frame: number }>(
    editor,
    `
    const lane = document.querySelector('.timeline-panel .track-lane[data-track-id="v1"]');
    const box = lane.getBoundingClientRect();
    const duration = Number(lane.dataset.canvasDurationFrames);
    const x = box.left + (30 / duration) * box.width;
    return { x, y: box.top + box.height / 2, frame: Math.round(((x - box.left) / box.width) * duration) };`,
  );

  move(card.x, card.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 10; step += 1) move(card.x + ((target.x - card.x) * step) / 10, card.y + ((target.y - card.y) * step) / 10);
  app.xdotool('mouseup', '1');

  const placed = await blocksWhen(editor, 'list.length === 2');
  expect(placed).not.toBeNull();
  const picture = placed!.find((block) => block.track === 'v1');
  const sound = placed!.find((block) => block.track === 'a1');
  expect(picture?.id).toMatch(/^clip_asset_harbour_v1_/u);
  expect(sound?.id).toMatch(/^clip_asset_harbour_a1_/u);
  // Snapping may pull the drop to frame 0 or the playhead; otherwise it lands under the pointer.
  expect(Math.abs(picture!.start - target.frame)).toBeLessThanOrEqual(10);
  expect(picture!.end - picture!.start).toBe(90);
  expect(sound).toMatchObject({ start: picture!.start, end: picture!.end });
  expect(
    await waitInPage<string | null>(
      editor,
      `const text = document.querySelector('.app-status-line').textContent; return text === '已 overwrite 到時間軸：harbour' ? text : null;`,
    ),
  ).toBe('已 overwrite 到時間軸：harbour');
  await screenshot(editor, 'timeline-media-bin-drop.png');

  // A right click on the placed picture opens its menu in the real window; Escape closes it.
  const block = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.timeline-panel .track-lane[data-track-id="v1"] .timeline-clip').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
  move(block.x, block.y);
  app.xdotool('click', '3');
  expect(await waitInPage<string | null>(editor, `return document.querySelector('.timeline-context-menu.is-clip')?.getAttribute('aria-label') ?? null;`)).toBe(
    'harbour 片段選單',
  );
  await screenshot(editor, 'timeline-clip-menu.png');
  app.xdotool('key', 'Escape');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.timeline-context-menu') === null;`)).toBe(true);

  // A freeze frame from the menu: the core extracts the picture under the pointer into the project's
  // media folder, the still is imported and inserted, and the linked sound is cut and pushed along.
  move(block.x, block.y);
  app.xdotool('click', '3');
  await waitInPage(editor, `return document.querySelector('.timeline-context-menu.is-clip') !== null;`);
  const item = await inPage<{ x: number; y: number }>(
    editor,
    `const button = [...document.querySelectorAll('.timeline-context-menu .timeline-context-item')].find((entry) => entry.textContent.includes('在這裡建立靜止畫格')); const box = button.getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
  move(item.x, item.y);
  app.xdotool('click', '1');
  const frozen = await blocksWhen(editor, "list.some((block) => block.id.startsWith('clip_freeze_'))", 30_000);
  expect(frozen).not.toBeNull();
  const still = frozen!.find((block) => block.id.startsWith('clip_freeze_'))!;
  expect(still).toMatchObject({ track: 'v1', end: still.start + 60 });
  const sounds = frozen!.filter((block) => block.track === 'a1').sort((a, b) => a.start - b.start);
  expect(sounds).toHaveLength(2);
  expect(sounds[0].end).toBe(still.start);
  expect(sounds[1].start).toBe(still.end);
  await screenshot(editor, 'timeline-freeze-frame.png');

  // One undo step each: the freeze frame goes, then both placed clips.
  move(target.x, target.y - 200);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return document.querySelectorAll('.timeline-panel .timeline-clip').length === 2;`)).toBe(true);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return document.querySelectorAll('.timeline-panel .timeline-clip').length === 0;`)).toBe(true);
});
