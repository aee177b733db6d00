import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { blocksWhen, fileDragOverLane, READ_BLOCKS, realPointer, type Block, writeHarbourProject } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Source placement in the real editor window: a media bin card double-clicked with the real pointer
// opens in the source, period overwrites its range at the playhead with the linked sound on A1, F
// matches the frame under the playhead and Shift+F freezes it; a video with sound dropped from the
// file manager arrives with its linked sound too.

const app = editorTest('korvel-source-placement-');

const statusIs = (text: string) => `const now = document.querySelector('.app-status-line').textContent; return now === ${JSON.stringify(text)} ? now : null;`;

it('opens a double-clicked card in the source, places it with period, and runs match frame and freeze frame from the keys', async () => {
  const projectPath = writeHarbourProject(app.box.home, 'keys', 'project_source_keys', true);
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.media-bin .asset-card[data-asset-id="asset_harbour"]') !== null;`);
  const move = await realPointer(app, editor);
  const card = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.media-bin .asset-card[data-asset-id="asset_harbour"]').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
  move(card.x, card.y);

  // With nothing open in the source, period only chooses the edit mode.
  app.xdotool('key', 'period');
  expect(await waitInPage(editor, statusIs('Source edit mode：Overwrite'))).toBe('Source edit mode：Overwrite');
  expect(await inPage<Block[]>(editor, READ_BLOCKS)).toEqual([]);

  app.xdotool('click', '--repeat', '2', '--delay', '80', '1');
  app.xdotool('key', 'period');
  expect(await waitInPage(editor, statusIs('已 overwrite 到時間軸：harbour'))).toBe('已 overwrite 到時間軸：harbour');
  const placed = await blocksWhen(editor, 'list.length === 2');
  expect(placed?.map(({ track, start, end }) => ({ track, start, end })).sort((a, b) => a.track.localeCompare(b.track))).toEqual([
    { track: 'a1', start: 0, end: 90 },
    { track: 'v1', start: 0, end: 90 },
  ]);
  await screenshot(editor, 'source-keys-placed.png');

  // Back to the start: F matches the picture's source frame, Shift+F freezes it for two seconds.
  app.xdotool('key', 'Home');
  app.xdotool('key', 'f');
  expect(await waitInPage(editor, statusIs('已 Match Frame：harbour frame 0'))).toBe('已 Match Frame：harbour frame 0');
  app.xdotool('key', 'shift+f');
  const frozen = await blocksWhen(editor, "list.some((block) => block.id.startsWith('clip_freeze_'))", 30_000);
  expect(frozen?.find((block) => block.id.startsWith('clip_freeze_'))).toMatchObject({ track: 'v1', start: 0, end: 60 });
  await screenshot(editor, 'source-keys-freeze.png');
});

it('places a video with sound dropped from the file manager on V1 with its linked sound on A1, as one undo step', async () => {
  const projectPath = writeHarbourProject(app.box.home, 'files', 'project_source_files', false);
  const movie = join(app.box.home, 'Videos', 'harbour.mp4');
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.timeline-panel .track-lane[data-track-id="v1"]') !== null;`);

  // The page's own drag events carry the file, as the web view hands a file manager's drag over.
  const drag = await fileDragOverLane(editor, 'v1', movie);
  await inPage(editor, drag.event('dragenter'));
  await inPage(editor, drag.event('dragover'));
  const marker = await waitInPage<number | null>(
    editor,
    `const marker = document.querySelector('.track-lane[data-track-id="v1"] .timeline-finder-drop-marker'); return marker ? Number(marker.dataset.frame) : null;`,
  );
  await inPage(editor, drag.event('drop'));
  // The drop imports the file first (probe, thumbnails), which takes long on a machine of two processors.
  const placed = await blocksWhen(editor, 'list.length === 2', 60_000);
  const picture = placed?.find((block) => block.track === 'v1');
  const sound = placed?.find((block) => block.track === 'a1');
  expect(picture?.start).toBe(marker);
  expect(picture!.end - picture!.start).toBe(90);
  expect(sound).toMatchObject({ start: picture!.start, end: picture!.end });
  expect(await inPage<string>(editor, `return document.querySelector('.app-status-line').textContent;`)).toBe('已把 1 個素材放到時間軸，播放頭在素材開頭。');
  // The picture and its sound are placed as one linked pair, both selected.
  expect(await inPage<string>(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.selectedClips;`)).toBe('2');
  await screenshot(editor, 'source-placement-file-drop.png');

  app.xdotool('windowfocus', '--sync', app.xdotool('search', '--sync', '--name', '柯維迅裁').split('\n')[0]);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return document.querySelectorAll('.timeline-panel .timeline-clip').length === 0;`)).toBe(true);
});
