import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { inPage } from './webdriver.mjs';

// The source monitor from the keyboard in the real editor window: a media bin card double-clicked
// with the real pointer opens in the source, period overwrites its range at the playhead with the
// linked sound on A1, F matches the frame under the playhead and Shift+F freezes it.

const app = editorTest('korvel-source-keys-');

interface Block {
  id: string;
  track: string;
  start: number;
  end: number;
}

const READ_BLOCKS = `
  return [...document.querySelectorAll('.timeline-panel .timeline-clip[data-clip-id]')].map((block) => ({
    id: block.dataset.clipId,
    track: block.closest('.track-lane').dataset.trackId,
    start: Number(block.dataset.timelineStartFrame),
    end: Number(block.dataset.timelineEndFrame),
  }));`;

const statusIs = (text: string) => `const now = document.querySelector('.app-status-line').textContent; return now === ${JSON.stringify(text)} ? now : null;`;

it('opens a double-clicked card in the source, places it with period, and runs match frame and freeze frame from the keys', async () => {
  const media = join(app.box.home, 'Videos');
  mkdirSync(media, { recursive: true });
  const movie = join(media, 'harbour.mp4');
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-f',
    'lavfi',
    '-i',
    'testsrc2=size=160x90:rate=30:duration=3',
    '-f',
    'lavfi',
    '-i',
    'sine=frequency=330:duration=3',
    '-pix_fmt',
    'yuv420p',
    '-shortest',
    '-y',
    movie,
  ]);
  expect(made.status).toBe(0);
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  const projectPath = join(app.box.home, 'Projects', 'keys.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_source_keys',
      name: 'keys',
      fps: 30,
      tracks: [
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
      ],
      assets: [
        {
          id: 'asset_harbour',
          type: 'video',
          name: 'harbour',
          path: movie,
          sourcePath: movie,
          storage: 'referenced',
          durationFrames: 90,
          durationSeconds: 3,
          audioStreams: 1,
        },
      ],
      clips: [],
      markers: [],
    }),
  );

  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.media-bin .asset-card[data-asset-id="asset_harbour"]') !== null;`);
  const window = app.xdotool('search', '--sync', '--name', '柯維迅裁').split('\n')[0];
  app.xdotool('windowfocus', '--sync', window);

  // Where the page sits on the screen: a real pointer move reports both coordinates.
  await inPage(
    editor,
    `window.__pageOffset = null; window.addEventListener('mousemove', (e) => { window.__pageOffset = { x: e.screenX - e.clientX, y: e.screenY - e.clientY }; }); return true;`,
  );
  app.xdotool('mousemove', '--sync', '400', '300');
  app.xdotool('mousemove', '--sync', '410', '305');
  const offset = await waitInPage<{ x: number; y: number }>(editor, `return window.__pageOffset;`);
  const card = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.media-bin .asset-card[data-asset-id="asset_harbour"]').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
  app.xdotool('mousemove', '--sync', String(Math.round(card.x + offset.x)), String(Math.round(card.y + offset.y)));

  // With nothing open in the source, period only chooses the edit mode.
  app.xdotool('key', 'period');
  expect(await waitInPage(editor, statusIs('Source edit mode：Overwrite'))).toBe('Source edit mode：Overwrite');
  expect(await inPage<Block[]>(editor, READ_BLOCKS)).toEqual([]);

  app.xdotool('click', '--repeat', '2', '--delay', '80', '1');
  app.xdotool('key', 'period');
  expect(await waitInPage(editor, statusIs('已 overwrite 到時間軸：harbour'))).toBe('已 overwrite 到時間軸：harbour');
  const placed = await waitInPage<Block[] | null>(editor, `const list = (() => { ${READ_BLOCKS} })(); return list.length === 2 ? list : null;`);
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
  const frozen = await waitInPage<Block[] | null>(
    editor,
    `const list = (() => { ${READ_BLOCKS} })(); return list.some((block) => block.id.startsWith('clip_freeze_')) ? list : null;`,
    [],
    30_000,
  );
  expect(frozen?.find((block) => block.id.startsWith('clip_freeze_'))).toMatchObject({ track: 'v1', start: 0, end: 60 });
  await screenshot(editor, 'source-keys-freeze.png');
});
