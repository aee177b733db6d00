import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, screenshot, waitInPage } from './editorTest';
import { grabScreenArea } from './screenGrab';
import { redBox, rgbOf, type Rect } from './screenPixels';
import { clickShown, realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// A boxed title in the real editor's paused program monitor, as a new user would handle it: the title
// is selected on the timeline and dragged in the monitor with the real pointer; the picture follows
// the pointer while the button is still down; after the release the frame exported at the playhead
// shows the title where the monitor shows it, with the same red box.

const app = editorTest('korvel-app-monitor-title-');

function writeTitleProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'boxed.kvcut');
  const project = {
    id: 'project_boxed',
    name: 'boxed',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
    assets: [{ id: 'asset_title', type: 'generated', generatedKind: 'text', name: '標題', path: 'generated://text/boxed', fps: 30, durationFrames: 90 }],
    clips: [
      {
        id: 'clip_title',
        assetId: 'asset_title',
        trackId: 'v1',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: 60,
        label: '港口',
        text: '港口',
        textStyle: {
          fontSize: 150,
          color: '#ffff00',
          xPercent: 50,
          yPercent: 50,
          backgroundBox: { enabled: true, color: '#ff0000', opacity: 1, paddingX: 60, paddingY: 30, borderRadius: 0 },
        },
      },
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

const CANVAS_RECT = `const box = document.querySelector('[data-testid="program-viewer-canvas"]').getBoundingClientRect();
  return { x: box.left, y: box.top, width: box.width, height: box.height };`;

// Waits until the monitor has drawn the title's live move at least `percent` of the canvas to the right
// (the page applies a drag once per animation frame, after the pointer events it has been sent).
async function liveMoveAtLeast(editor: EditorSession, percent: number): Promise<void> {
  const moved = await waitInPage<number | null>(
    editor,
    `const layer = document.querySelector('[data-preview-live-clip="clip_title"]');
     const found = /translate\\(([-\\d.]+)%/.exec(layer?.style.transform ?? '');
     if (!found || Number(found[1]) < args[0]) return null;
     await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
     return Number(found[1]);`,
    [percent],
    10_000,
  );
  expect(moved).not.toBeNull();
}

function clickAt(editor: EditorSession, move: (x: number, y: number) => void, selector: string, text?: string): Promise<void> {
  return clickShown(app, editor, move, selector, text);
}

it('moves a boxed title while it is dragged in the paused monitor, and exports it where the monitor shows it', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeTitleProject(app.box.home)]);
  await waitInPage(
    editor,
    `return document.querySelector('section.program-monitor .page-title-card[data-clip-id="clip_title"] .subtitle-text-fill')?.textContent === '港口';`,
  );
  const move = await realPointer(app, editor);

  // Select the title on the timeline: its transform box shows in the monitor.
  await clickAt(editor, move, '.timeline-clip[data-clip-id="clip_title"]');
  const box = await waitInPage<Rect | null>(
    editor,
    `const el = document.querySelector('.preview-transform-overlay[data-clip-id="clip_title"] .preview-transform-box');
     if (!el) return null; const r = el.getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height };`,
  );
  const canvas = await inPage<Rect>(editor, CANVAS_RECT);
  // A still title may be drawn by the native player from its ready card, which only the X screen
  // shows: the pictures of the paused monitor are read there, as the user sees them.
  const offset = await inPage<{ x: number; y: number }>(editor, `return window.__pageOffset;`);
  const screenArea = { x: Math.round(canvas.x + offset.x), y: Math.round(canvas.y + offset.y), width: Math.round(canvas.width), height: Math.round(canvas.height) };
  const monitorRedBox = (name: string) =>
    redBox(
      { width: screenArea.width, height: screenArea.height, data: grabScreenArea(app.box.env, screenArea, name) },
      { x: 0, y: 0, width: screenArea.width, height: screenArea.height },
    );
  // The window may still be settling its layout: read until the box shows.
  let before = monitorRedBox('monitor-title-before-drag.png');
  for (let attempt = 0; attempt < 20 && !before; attempt += 1) {
    await new Promise((done) => setTimeout(done, 250));
    before = monitorRedBox('monitor-title-before-drag.png');
  }
  expect(before).not.toBeNull();

  // Press on the title and move right and down; two pictures taken while the button is held differ.
  const start = { x: box!.x + box!.width / 2, y: box!.y + box!.height / 2 };
  move(start.x, start.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 10; step += 1) move(start.x + step * 8, start.y + step * 3);
  await liveMoveAtLeast(editor, (70 / canvas.width) * 100);
  const first = redBox(rgbOf(await editor.screenshot()), canvas);
  for (let step = 1; step <= 10; step += 1) move(start.x + 80 + step * 8, start.y + 30 + step * 3);
  await liveMoveAtLeast(editor, (150 / canvas.width) * 100);
  const shot = await editor.screenshot();
  writeFileSync(join(SCREENSHOT_DIR, 'monitor-title-during-drag.png'), shot);
  const second = redBox(rgbOf(shot), canvas);
  expect(await inPage<string>(editor, `return document.body.className;`)).toContain('preview-transform-dragging-move');
  app.xdotool('mouseup', '1');
  expect(first && second).toBeTruthy();
  expect(first!.cx - before!.cx).toBeGreaterThan(40 / canvas.width);
  expect(second!.cx - first!.cx).toBeGreaterThan(40 / canvas.width);
  expect(second!.cy - first!.cy).toBeGreaterThan(15 / canvas.height);

  // The release writes the place; deselect so no outline lies over the title, and read the monitor.
  await waitInPage(editor, `return !document.body.className.includes('preview-transform-dragging');`);
  app.xdotool('key', 'Escape');
  await waitInPage(editor, `return document.querySelector('.preview-transform-overlay') === null;`);
  await new Promise((done) => setTimeout(done, 300));
  const shown = monitorRedBox('monitor-title-after-drag.png');
  expect(shown).not.toBeNull();
  expect(shown!.cx - before!.cx).toBeGreaterThan(100 / canvas.width);

  // The frame at the playhead, exported as a PNG, has the red box at the same place and size.
  await clickAt(editor, move, '.docked-tab[data-panel-id="export-panel"]');
  await waitInPage(editor, `return document.querySelector('[data-testid="export-panel"] .export-badge')?.textContent === '可輸出';`, [], 60_000);
  const folder = await inPage<string>(editor, `return document.querySelector('[data-testid="export-panel"] .export-destination').textContent;`);
  await clickAt(editor, move, '[data-testid="export-panel"] .export-frame', '輸出目前影格');
  const report = await waitInPage<string | null>(
    editor,
    `return document.querySelector('[data-testid="export-panel"] .export-frame-report')?.textContent || null;`,
    [],
    120_000,
  );
  const written = /→(frame_000000(?: \d+)?\.png)$/.exec(report ?? '');
  expect(written, report ?? '').not.toBeNull();
  const exported = readFileSync(join(folder, written![1]));
  writeFileSync(join(SCREENSHOT_DIR, 'monitor-title-exported.png'), exported);
  const picture = rgbOf(exported);
  const inExport = redBox(picture, { x: 0, y: 0, width: picture.width, height: picture.height });
  await screenshot(editor, 'monitor-title-export-panel.png');
  expect(inExport).not.toBeNull();
  expect(Math.abs(inExport!.cx - shown!.cx)).toBeLessThan(0.015);
  expect(Math.abs(inExport!.cy - shown!.cy)).toBeLessThan(0.02);
  expect(Math.abs(inExport!.w - shown!.w)).toBeLessThan(0.02);
  expect(Math.abs(inExport!.h - shown!.h)).toBeLessThan(0.03);
});
