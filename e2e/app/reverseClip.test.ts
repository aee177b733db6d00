import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { clickShown, realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// Reversing from the clip menu in the real window, against the local service it starts: a linked
// picture-and-sound pair points at one new reversed file whose first frame is the source range's last
// (compared with FFmpeg), and reversing again keeps a single （倒放） in the labels.

const app = editorTest('korvel-reverse-', { runtime: true });

function writeProject(): { projectPath: string; movie: string } {
  const folder = join(app.box.home, 'Projects', 'reverse');
  mkdirSync(join(folder, 'media'), { recursive: true });
  const movie = join(folder, 'media', 'count.mp4');
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-y',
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
    movie,
  ]);
  expect(made.status).toBe(0);
  const asset = {
    id: 'asset_count',
    type: 'video',
    name: 'count',
    path: movie,
    storage: 'referenced',
    fps: 30,
    durationFrames: 90,
    durationSeconds: 3,
    width: 160,
    height: 90,
    audioStreams: 1,
  };
  const clip = (id: string, trackId: string) => ({
    id,
    assetId: asset.id,
    trackId,
    timelineStartFrame: 0,
    sourceInFrame: 15,
    sourceOutFrame: 75,
    label: 'count',
    source: 'user',
    linkGroupId: 'pair',
  });
  const projectPath = join(folder, 'reverse.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_reverse',
      name: 'reverse',
      fps: 30,
      tracks: [
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
      ],
      assets: [asset],
      clips: [clip('clip_v', 'v1'), clip('clip_a', 'a1')],
      markers: [],
    }),
  );
  return { projectPath, movie };
}

/** Frame `n` of a movie as small grey bytes. */
function frame(file: string, n: number): Buffer {
  const run = spawnSync('ffmpeg', ['-v', 'error', '-i', file, '-vf', `select=eq(n\\,${n}),scale=32:18`, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'gray', '-'], {
    maxBuffer: 1 << 20,
  });
  expect(run.status).toBe(0);
  return run.stdout;
}
const difference = (a: Buffer, b: Buffer) => a.reduce((sum, value, index) => sum + Math.abs(value - b[index]!), 0) / a.length;

async function reverseFromMenu(editor: EditorSession, move: (x: number, y: number) => void): Promise<void> {
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_v"]', undefined, 120_000);
  app.xdotool('click', '3');
  await clickShown(app, editor, move, '.timeline-context-menu button', '倒放');
}

const labels = `return ['clip_v', 'clip_a'].map((id) => document.querySelector('.timeline-clip[data-clip-id="' + id + '"] .timeline-clip-label')?.textContent ?? '').join('|');`;

it('reverses a linked pair from the clip menu onto one new file, and keeps one mark when reversed again', { timeout: 300_000 }, async () => {
  const { projectPath, movie } = writeProject();
  const editor = await app.launch([projectPath]);
  const move = await realPointer(app, editor);

  await reverseFromMenu(editor, move);
  const status = await waitInPage<string | null>(
    editor,
    `const text = document.querySelector('.app-status-line')?.textContent ?? ''; return text.startsWith('已倒放') ? text : null;`,
    [],
    120_000,
  );
  const folder = /已倒放（檔案存在 (.+)）；/.exec(status ?? '')?.[1];
  expect(folder).toBe(join(app.box.home, 'Projects', 'reverse', 'media', '倒放'));
  expect(await waitInPage<string | null>(editor, `const text = (() => { ${labels} })(); return text.includes('（倒放）') ? text : null;`, [], 20_000)).toBe(
    'count（倒放）|count（倒放）',
  );
  await screenshot(editor, 'reverse-pair.png');

  const reversed = join(folder!, 'count_倒放.mp4');
  const first = frame(reversed, 0);
  // The range is source frames 15 to 74: the reversed file starts on frame 74.
  expect(difference(first, frame(movie, 74))).toBeLessThan(difference(first, frame(movie, 15)) / 4);

  // Again: the reversed file is reversed into a new one, and the labels keep one mark.
  await reverseFromMenu(editor, move);
  const again = join(folder!, 'count_倒放_倒放.mp4');
  for (let wait = 0; wait < 240 && !existsSync(again); wait += 1) await new Promise((r) => setTimeout(r, 500));
  expect(existsSync(again)).toBe(true);
  await waitInPage(
    editor,
    `const line = document.querySelector('.app-status-line'); return line?.textContent?.startsWith('已倒放') && line.dataset.importStatus === 'success' ? true : null;`,
    [],
    60_000,
  );
  expect(await inPage<string>(editor, labels)).toBe('count（倒放）|count（倒放）');
  await screenshot(editor, 'reverse-again.png');
});
