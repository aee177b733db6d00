import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { IMAGE_SECONDS } from '../../project/ui/model/assets.ts';
import { writeCaptionProject } from './captionProject';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { blocksWhen, lanePoint, realPointer, shownCentre } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The media bin's 物件資料庫 tab in the real editor and its local service: the built-in objects show;
// a card saved into the library shows within one poll and, dragged onto V2, becomes a caption there;
// a sticker and a card dragged onto the program preview go in at the playhead;
// a delete of a shelf sound lapses when it is not confirmed; a library the service cannot answer
// shows its error line.

const app = editorTest('korvel-app-object-library-');

const CARD_NAMES = `return [...document.querySelectorAll('.object-library-card .object-library-name')].map((name) => name.textContent);`;

/** Posts to the local service's object library from the page, with the page's secret. */
async function servicePost(editor: EditorSession, path: string, body: unknown): Promise<{ status: number; reply: Record<string, unknown> }> {
  return inPage(
    editor,
    `const { token } = await window.__KORVEL_INTERNALS__.invoke('local_service_token');
     const response = await fetch('http://127.0.0.1:5174/object-library' + args[0], {
       method: 'POST', headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + token }, body: JSON.stringify(args[1]) });
     return { status: response.status, reply: await response.json() };`,
    [path, body],
  );
}

it('shows the library, takes a saved card onto V2, lets an unconfirmed delete lapse, and shows a failing service', { timeout: 240_000 }, async () => {
  const editor = await app.launch([
    writeCaptionProject(
      app.box.home,
      'project_object_library',
      ['第一句'],
      [
        { id: 'v2', type: 'video', name: 'V2' },
        { id: 'v1', type: 'video', name: 'V1' },
        { id: 'a1', type: 'audio', name: 'A1' },
      ],
    ),
  ]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="cap_a"]') !== null || null;`, [], 60_000);
  await inPage(editor, `[...document.querySelectorAll('.media-bin-tabs button')].find((b) => b.textContent === '物件資料庫').click(); return true;`);

  // The built-in pack: a chime, a sticker and a text card drawn with its sample text.
  expect(await waitInPage<string[] | null>(editor, `const names = (() => { ${CARD_NAMES} })(); return names.length === 3 ? names : null;`, [], 30_000)).toEqual([
    '叮咚',
    '金色星星',
    '白字黑框標題',
  ]);
  expect(
    await waitInPage(editor, `return document.querySelector('.object-library-card.type-textCard .object-library-sample')?.textContent === '柯維迅裁' || null;`),
  ).toBe(true);
  expect(
    await waitInPage(
      editor,
      `const image = document.querySelector('.object-library-card.type-sticker img'); return (image && image.complete && image.naturalWidth > 0) || null;`,
    ),
  ).toBe(true);
  await screenshot(editor, 'object-library-tab.png');

  // A card saved into the library (as 存成字卡 does) shows without a refresh, within one poll.
  const template = {
    authorFps: 30,
    designCanvas: { width: 1920, height: 1080 },
    sampleText: '港口夜景',
    durationSeconds: 2,
    clip: { text: '港口夜景', textStyle: { fontSize: 110, color: '#ffd23f', yPercent: 30 } },
  };
  const saved = await servicePost(editor, '/api/text-cards/save', { name: '港口標題', category: '標題', tags: ['夜景'], template });
  expect(saved.status).toBe(200);
  const key = String(saved.reply.key);
  const cardSelector = `.object-library-card[data-object-key="${key}"]`;
  expect(
    await waitInPage(editor, `return document.querySelector(args[0] + ' .object-library-sample')?.textContent === '港口夜景' || null;`, [cardSelector], 25_000),
  ).toBe(true);

  // Dragged onto V2: a two-second caption there, reported and selected.
  const move = await realPointer(app, editor);
  const from = await shownCentre(editor, cardSelector);
  const to = await lanePoint(editor, 'v2', 200);
  move(from.x, from.y);
  app.xdotool('mousedown', '1');
  move(from.x + 8, from.y);
  await waitInPage(editor, `return document.querySelector('.subtitle-drag-label')?.textContent === '港口標題' || null;`);
  for (let step = 1; step <= 8; step += 1) move(from.x + 8 + ((to.x - from.x - 8) * step) / 8, from.y + ((to.y - from.y) * step) / 8);
  app.xdotool('mouseup', '1');
  const placed = await blocksWhen(editor, `list.some((block) => block.track === 'v2')`);
  const caption = placed!.find((block) => block.track === 'v2')!;
  expect(caption.end - caption.start).toBe(60);
  expect(
    await waitInPage<string>(
      editor,
      `const line = document.querySelector('.app-status-line'); return line && line.textContent.includes('已加入字卡') && line.textContent;`,
    ),
  ).toContain('已加入字卡「港口標題」');
  expect(await inPage<string>(editor, `return document.querySelector('.object-library-message')?.textContent ?? '';`)).toBe('已加入「港口標題」');
  await screenshot(editor, 'object-library-card-dropped.png');

  // The sticker dragged onto the program preview: a clip at the playhead (frame 200, where the card
  // went) on the first free video track, V1, as long as the project lets a picture last.
  const star = await shownCentre(editor, '.object-library-card.type-sticker');
  const preview = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.program-viewer-canvas').getBoundingClientRect(); return { x: box.left + box.width / 4, y: box.top + box.height / 4 };`,
  );
  move(star.x, star.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 8; step += 1) move(star.x + ((preview.x - star.x) * step) / 8, star.y + ((preview.y - star.y) * step) / 8);
  app.xdotool('mouseup', '1');
  const withSticker = await blocksWhen(editor, `list.some((block) => block.track === 'v1' && block.start === 200)`);
  expect(withSticker!.find((block) => block.track === 'v1' && block.start === 200)!.end).toBe(200 + IMAGE_SECONDS * 30);
  expect(
    await waitInPage<string>(
      editor,
      `const line = document.querySelector('.app-status-line'); return line && line.textContent.includes('已在播放頭加入') && line.textContent;`,
    ),
  ).toContain('已在播放頭加入「金色星星」');
  await screenshot(editor, 'object-library-sticker-on-preview.png');

  // The built-in card dragged onto the preview: a caption at the playhead, on a track it finds free.
  const titleCard = await shownCentre(editor, '.object-library-card.type-textCard');
  const lowerRight = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.program-viewer-canvas').getBoundingClientRect(); return { x: box.left + box.width * 0.75, y: box.top + box.height * 0.75 };`,
  );
  move(titleCard.x, titleCard.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 8; step += 1) move(titleCard.x + ((lowerRight.x - titleCard.x) * step) / 8, titleCard.y + ((lowerRight.y - titleCard.y) * step) / 8);
  app.xdotool('mouseup', '1');
  expect(
    await waitInPage<string>(
      editor,
      `const line = document.querySelector('.app-status-line'); return line && line.textContent.includes('白字黑框標題') && line.textContent;`,
    ),
  ).toContain('已加入字卡「白字黑框標題」');
  const withTitle = await blocksWhen(editor, `list.filter((block) => block.start === 200).length === 3`);
  expect(new Set(withTitle!.filter((block) => block.start === 200).map((block) => block.track)).size).toBe(3);
  await screenshot(editor, 'object-library-card-on-preview.png');

  // A sound of the shelf: its delete arms, and lapses after 3 s without a second press.
  const sounds = join(app.box.home, 'Sounds');
  mkdirSync(sounds, { recursive: true });
  const wave = join(sounds, '掌聲.wav');
  expect(spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=660:duration=0.4', '-y', wave]).status).toBe(0);
  const imported = await servicePost(editor, '/api/sounds/import', { paths: [wave] });
  expect((imported.reply.results as { ok: boolean }[])[0]?.ok).toBe(true);
  await inPage(editor, `document.querySelector('.object-library-toolbar button[aria-label="重新讀取資料庫"]').click(); return true;`);
  await waitInPage(editor, `return document.querySelector('.object-library-delete[aria-label="刪除掌聲"]') !== null || null;`);
  await inPage(editor, `document.querySelector('.object-library-delete[aria-label="刪除掌聲"]').click(); return true;`);
  expect(await waitInPage<string>(editor, `return document.querySelector('.object-library-delete.armed')?.textContent;`)).toBe('確定？');
  await screenshot(editor, 'object-library-delete-armed.png');
  await new Promise((done) => setTimeout(done, 3500));
  expect(await inPage<string>(editor, `return document.querySelector('.object-library-delete[aria-label="刪除掌聲"]')?.textContent ?? 'gone';`)).toBe('✕');
  expect(await inPage<string[]>(editor, CARD_NAMES)).toContain('掌聲');

  // A library the service cannot answer: the error line with its hint; the last cards stay.
  writeFileSync(join(app.box.env.XDG_DATA_HOME!, '柯維迅裁', 'render-service', 'object-library', 'FAIL'), '');
  await inPage(editor, `document.querySelector('.object-library-toolbar button[aria-label="重新讀取資料庫"]').click(); return true;`);
  expect(await waitInPage<string>(editor, `return document.querySelector('.object-library-note.is-error')?.textContent;`)).toBe('讀不到物件資料庫（本機服務還沒啟動？）');
  await screenshot(editor, 'object-library-service-down.png');
});
