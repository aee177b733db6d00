import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { rgbOf, type Rect } from './screenPixels';
import { clickShown, realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// A title filled with a picture in the real editor: the monitor shows the picture through the
// letters, and switching the fill off in the inspector's media matte panel takes it away.

const app = editorTest('korvel-app-media-fill-');

function writeFillProject(home: string, matte: Record<string, unknown> = { kind: 'text' }): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const green = join(home, 'green.png');
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=0x20e040:s=320x180:d=1', '-frames:v', '1', green]);
  expect(made.status, made.stderr?.toString()).toBe(0);
  const projectPath = join(home, 'Projects', 'filled.kvcut');
  const project = {
    id: 'project_filled',
    name: 'filled',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
    assets: [
      { id: 'asset_green', type: 'image', name: 'green', path: green, sourcePath: green, storage: 'referenced', width: 320, height: 180 },
      { id: 'asset_title', type: 'generated', generatedKind: 'text', name: '標題', path: 'generated://text/filled', fps: 30, durationFrames: 90 },
    ],
    clips: [
      {
        id: 'clip_title',
        assetId: 'asset_title',
        trackId: 'v1',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: 90,
        label: '森林',
        text: '森林',
        textStyle: {
          fontSize: 300,
          fontWeight: '900',
          color: '#ffffff',
          xPercent: 50,
          yPercent: 50,
          mediaFill: { enabled: true, assetId: 'asset_green', matte },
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

// The green (the fill) and white (the title's own letters showing beside it) pixels of the canvas.
async function fillPixels(editor: EditorSession, area: Rect): Promise<{ green: number; white: number }> {
  const picture = rgbOf(await editor.screenshot());
  const count = { green: 0, white: 0 };
  for (let y = Math.round(area.y); y < Math.round(area.y + area.height); y += 1) {
    for (let x = Math.round(area.x); x < Math.round(area.x + area.width); x += 1) {
      const at = (y * picture.width + x) * 3;
      const [r, g, b] = [picture.data[at], picture.data[at + 1], picture.data[at + 2]];
      if (r < 80 && g > 180 && b < 110) count.green += 1;
      else if (r > 235 && g > 235 && b > 235) count.white += 1;
    }
  }
  return count;
}

it('shows the picture of a filled title through its letters, until the fill is switched off', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeFillProject(app.box.home)]);
  expect(
    await waitInPage<boolean>(
      editor,
      `return document.querySelector('section.program-monitor .text-media-matte-layer[data-media-matte="alpha-text-normal"]')?.style.opacity === '1';`,
      [],
      60_000,
    ),
  ).toBe(true);
  const canvas = await inPage<Rect>(editor, CANVAS_RECT);
  let shown = await fillPixels(editor, canvas);
  for (let attempt = 0; attempt < 20 && shown.green < 500; attempt += 1) {
    await new Promise((done) => setTimeout(done, 250));
    shown = await fillPixels(editor, canvas);
  }
  await screenshot(editor, 'media-fill-shown.png');
  // The letters are green, the rest of the canvas is not, and the fill lies on the letters: under a text
  // matte the letters' own white is clear, so next to none of it shows.
  expect(shown.green).toBeGreaterThan(500);
  expect(shown.green).toBeLessThan(canvas.width * canvas.height * 0.5);
  expect(shown.white).toBeLessThan(shown.green * 0.01);

  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);
  await click('.timeline-clip[data-clip-id="clip_title"]');
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="inspector-panel"]') !== null;`);
  if (tab) await click('.docked-tab[data-panel-id="inspector-panel"]');
  await click('.media-matte-panel > summary', '媒體遮罩');
  await click('.media-matte-panel .media-matte-check input');
  await waitInPage(editor, `return document.querySelector('section.program-monitor .text-media-matte-layer') === null;`);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'Escape');
  await new Promise((done) => setTimeout(done, 500));
  await screenshot(editor, 'media-fill-off.png');
  expect((await fillPixels(editor, canvas)).green).toBeLessThan(50);
});

it('edits the pen matte of the selected filled title on the monitor: a dragged point is one edit', { timeout: 240_000 }, async () => {
  const points = [
    { id: 'pen_1', xPercent: 18, yPercent: 28 },
    { id: 'pen_2', xPercent: 76, yPercent: 18 },
    { id: 'pen_3', xPercent: 84, yPercent: 72 },
    { id: 'pen_4', xPercent: 30, yPercent: 84 },
  ];
  const editor = await app.launch([writeFillProject(app.box.home, { kind: 'pen', closed: true, points })]);
  // The closed path lets the picture through.
  expect(
    await waitInPage<boolean>(
      editor,
      `return document.querySelector('section.program-monitor .text-media-matte-layer[data-media-matte="alpha-pen-normal"]')?.style.opacity === '1';`,
      [],
      60_000,
    ),
  ).toBe(true);
  const move = await realPointer(app, editor);
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_title"]');
  const PEN = 'section.program-monitor .pen-matte-monitor svg[aria-label="鋼筆遮罩，共 4 個節點"]';
  const first = `${PEN} circle[aria-label="遮罩節點 1"]`;
  const cx = () => inPage<number>(editor, `return Number(document.querySelector(${JSON.stringify(first)}).getAttribute('cx'));`);
  const point = await waitInPage<{ x: number; y: number } | null>(
    editor,
    `const el = document.querySelector(${JSON.stringify(first)}); if (!el) return null; const r = el.getBoundingClientRect(); return r.width > 0 ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : null;`,
  );
  const before = await cx();
  const width = await inPage<number>(editor, `return document.querySelector(${JSON.stringify(PEN)}).getBoundingClientRect().width;`);
  move(point!.x, point!.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 8; step += 1) move(point!.x + step * 5, point!.y);
  app.xdotool('mouseup', '1');
  await screenshot(editor, 'media-fill-pen-edit.png');
  // 40 screen pixels to the right, in percent of the box. The window takes the moves in its own time:
  // wait for the last of them rather than the first that shows.
  const expected = (40 / width) * 100;
  const after = await waitInPage<number | null>(
    editor,
    `const x = Number(document.querySelector(${JSON.stringify(first)})?.getAttribute('cx')); return Math.abs(x - args[0] - args[1]) < 0.5 ? x : null;`,
    [before, expected],
  );
  expect((after ?? (await cx())) - before).toBeCloseTo(expected, 0);
  // The move is one edit: one undo puts the point back.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(
    await waitInPage<number | null>(
      editor,
      `const x = Number(document.querySelector(${JSON.stringify(first)})?.getAttribute('cx')); return Math.abs(x - args[0]) < 0.01 ? x : null;`,
      [before],
    ),
  ).not.toBeNull();
});

// The exported picture of a filled title shows the fill through its letters as the monitor does:
// the still of the frame at the playhead is drawn by the same page the film's titles are.
it('exports the frame of a filled title with the picture through its letters', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeFillProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelector('[data-testid="export-panel"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  await clickShown(app, editor, move, '.docked-tab[data-panel-id="export-panel"]');
  await waitInPage(editor, `return document.querySelector('[data-testid="export-panel"] .export-badge')?.textContent === '可輸出';`, [], 60_000);
  const folder = await inPage<string>(editor, `return document.querySelector('[data-testid="export-panel"] .export-destination').textContent;`);
  await clickShown(app, editor, move, '[data-testid="export-panel"] .export-frame', '輸出目前影格');
  const report = await waitInPage<string | null>(
    editor,
    `return document.querySelector('[data-testid="export-panel"] .export-frame-report')?.textContent || null;`,
    [],
    120_000,
  );
  const written = /^已輸出 1920×1080 圖片 →(frame_000000(?: \d+)?\.png)$/.exec(report ?? '');
  expect(written, report ?? '').not.toBeNull();
  const decoded = spawnSync('ffmpeg', ['-v', 'error', '-i', join(folder, written![1]!), '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 64 * 1024 * 1024 });
  expect(decoded.status, decoded.stderr?.toString()).toBe(0);
  const count = { green: 0, white: 0 };
  for (let at = 0; at + 2 < decoded.stdout.length; at += 3) {
    const [r, g, b] = [decoded.stdout[at]!, decoded.stdout[at + 1]!, decoded.stdout[at + 2]!];
    if (r < 80 && g > 180 && b < 110) count.green += 1;
    else if (r > 235 && g > 235 && b > 235) count.white += 1;
  }
  // Two 300-pixel characters in green, and the letters' own white nowhere.
  expect(count.green).toBeGreaterThan(20_000);
  expect(count.green).toBeLessThan(1920 * 1080 * 0.25);
  expect(count.white).toBeLessThan(count.green * 0.01);
});
