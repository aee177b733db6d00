import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { clickShown, realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// A sticker that follows the picture, in the real editor: the monitor draws it with the sticker
// overlay, and dragging it there asks how the move applies to its tracked path; "取消" puts it back,
// "只修正這一格" keeps it where it was let go.

const app = editorTest('korvel-app-stickers-');

function ffmpeg(args: string[]): void {
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', ...args]);
  expect(made.status, made.stderr?.toString()).toBe(0);
}

function writeStickerProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const movie = join(home, 'grey.mp4');
  const star = join(home, 'star.png');
  ffmpeg(['-f', 'lavfi', '-i', 'color=c=0x404040:s=640x360:r=30:d=3', '-pix_fmt', 'yuv420p', movie]);
  ffmpeg(['-f', 'lavfi', '-i', 'color=c=0xff2020:s=200x200:d=1', '-frames:v', '1', star]);
  const projectPath = join(home, 'Projects', 'sticker.kvcut');
  const points = [0, 89].map((frameOffset) => ({ frameOffset, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 }));
  const project = {
    id: 'project_sticker',
    name: 'sticker',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [
      { id: 'v1', type: 'video', name: 'V1 Main Video' },
      { id: 'v2', type: 'video', name: 'V2' },
    ],
    assets: [
      {
        id: 'asset_grey',
        type: 'video',
        name: 'grey',
        path: movie,
        sourcePath: movie,
        storage: 'referenced',
        fps: 30,
        durationFrames: 90,
        durationSeconds: 3,
        width: 640,
        height: 360,
      },
      { id: 'asset_star', type: 'image', name: 'star', path: star, sourcePath: star, storage: 'referenced', width: 200, height: 200, objectLibrary: { type: 'sticker' } },
    ],
    clips: [
      { id: 'clip_grey', assetId: 'asset_grey', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: 'grey' },
      {
        id: 'clip_star',
        assetId: 'asset_star',
        trackId: 'v2',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: 90,
        label: 'star',
        transform: { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 },
        textTracking: { targetClipId: 'clip_grey', enabled: true, mode: 'pixel', points },
      },
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

const STICKER_LEFT = `const el = document.querySelector('section.program-monitor .sticker-overlay[data-clip-id="clip_star"]'); return el ? el.getBoundingClientRect().left : null;`;

async function dragSticker(editor: EditorSession, move: (x: number, y: number) => void, dx: number): Promise<void> {
  const box = await waitInPage<{ x: number; y: number } | null>(
    editor,
    `const el = document.querySelector('.preview-transform-overlay[data-clip-id="clip_star"] .preview-transform-box');
     if (!el) return null; const r = el.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
  );
  move(box!.x, box!.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 10; step += 1) move(box!.x + (step * dx) / 10, box!.y);
  app.xdotool('mouseup', '1');
}

it('asks how to update a sticker that follows the picture when it is moved in the monitor', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeStickerProject(app.box.home)]);
  const before = await waitInPage<number | null>(editor, STICKER_LEFT, [], 60_000);
  expect(await inPage<string>(editor, `return document.querySelector('section.program-monitor .sticker-overlay[data-clip-id="clip_star"]').tagName;`)).toBe('IMG');
  const move = await realPointer(app, editor);
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_star"]');

  const PROMPT = `section.program-monitor [role="dialog"][aria-label="貼紙有跟隨畫面，要怎麼更新"]`;
  await dragSticker(editor, move, 120);
  const text = await waitInPage<string>(editor, `return document.querySelector(${JSON.stringify(PROMPT)})?.textContent ?? null;`);
  await screenshot(editor, 'sticker-move-prompt.png');
  expect(text).toBe('這個貼紙有跟隨畫面，要怎麼更新？整段一起移動只修正這一格取消');

  // Cancel: the prompt closes and the sticker is back where it was.
  await clickShown(app, editor, move, `${PROMPT} button`, '取消');
  await waitInPage(editor, `return document.querySelector(${JSON.stringify(PROMPT)}) === null;`);
  expect(
    await waitInPage<number | null>(editor, `const left = (() => { ${STICKER_LEFT} })(); return Math.abs(left - args[0]) < 2 ? left : null;`, [before]),
  ).not.toBeNull();

  // Correct this frame: the sticker stays where it was let go.
  await dragSticker(editor, move, 120);
  await clickShown(app, editor, move, `${PROMPT} button`, '只修正這一格');
  await waitInPage(editor, `return document.querySelector(${JSON.stringify(PROMPT)}) === null;`);
  const after = await waitInPage<number | null>(editor, `const left = (() => { ${STICKER_LEFT} })(); return left - args[0] > 60 ? left : null;`, [before]);
  await screenshot(editor, 'sticker-moved.png');
  expect(after! - before!).toBeGreaterThan(60);
  // The corrected frame moved the sticker along its tracked path; its transform box is drawn where it now shows.
  const boxLeft = await waitInPage<number | null>(
    editor,
    `const box = document.querySelector('.preview-transform-overlay[data-clip-id="clip_star"] .preview-transform-box');
     const left = (() => { ${STICKER_LEFT} })();
     return box && left !== null && Math.abs(box.getBoundingClientRect().left - left) < 3 ? box.getBoundingClientRect().left : null;`,
  );
  expect(boxLeft).not.toBeNull();
});
