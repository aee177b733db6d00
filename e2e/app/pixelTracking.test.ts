import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, waitInPage } from './editorTest';
import { writeMovingPatch } from './movingPatch';
import { redBox, rgbOf, type Rect } from './screenPixels';
import { clickShown, realPointer, shownCentre } from './timelinePage';
import { inPage } from './webdriver.mjs';

// A title follows a patch moving through a clip, set up as a user would in the real editor: the
// title is selected, the inspector's tracking follows the clip below, "像素自動追蹤" is chosen, the
// patch is framed on the still and "向前追蹤" runs with progress; two seconds later the tracked box
// sits where the patch has moved, and the monitor shows the title moved as far.

const app = editorTest('korvel-app-pixel-tracking-');

// 3 s at 30 fps (or `seconds`), 640 × 360: a gray noise patch of 120 × 90 on dark gray, its centre
// moving from (160, 165) by 60 px a second to the right and 20 px a second down; the title as long.
function writeTrackingProject(home: string, textTracking?: Record<string, unknown>, mediaFill?: Record<string, unknown>, seconds = 3): string {
  const frames = seconds * 30;
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const movie = join(home, 'moving-patch.mp4');
  writeMovingPatch(movie, { size: '640x360', patch: '120x90', seconds, x: '100+60*t', y: '120+20*t' });
  const projectPath = join(home, 'Projects', 'tracked.kvcut');
  const project = {
    id: 'project_tracked',
    name: 'tracked',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [
      { id: 'v1', type: 'video', name: 'V1 Main Video' },
      { id: 'v2', type: 'video', name: 'V2' },
    ],
    assets: [
      {
        id: 'asset_patch',
        type: 'video',
        name: 'patch',
        path: movie,
        sourcePath: movie,
        storage: 'referenced',
        fps: 30,
        durationFrames: frames,
        durationSeconds: seconds,
        width: 640,
        height: 360,
      },
      { id: 'asset_title', type: 'generated', generatedKind: 'text', name: '標題', path: 'generated://text/tracked', fps: 30, durationFrames: frames },
    ],
    clips: [
      { id: 'clip_patch', assetId: 'asset_patch', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: frames, label: 'patch' },
      {
        id: 'clip_title',
        assetId: 'asset_title',
        trackId: 'v2',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: frames,
        label: '標籤',
        text: '標籤',
        textStyle: {
          fontSize: 80,
          color: '#ffff00',
          xPercent: 50,
          yPercent: 50,
          backgroundBox: { enabled: true, color: '#ff0000', opacity: 1, paddingX: 30, paddingY: 16, borderRadius: 0 },
          ...(mediaFill ? { mediaFill } : {}),
        },
        ...(textTracking ? { textTracking } : {}),
      },
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

const CANVAS_RECT = `const box = document.querySelector('[data-testid="program-viewer-canvas"]').getBoundingClientRect();
  return { x: box.left, y: box.top, width: box.width, height: box.height };`;

it('tracks a moving patch for a title, run from the inspector in the real window', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeTrackingProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelector('section.program-monitor .page-title-card[data-clip-id="clip_title"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);

  // The title on the timeline, then the inspector's tracking: follow the clip below, pixel tracking.
  await click('.timeline-clip[data-clip-id="clip_title"]');
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="inspector-panel"]') !== null;`);
  if (tab) await click('.docked-tab[data-panel-id="inspector-panel"]');
  await click('.text-tracking-panel button', '跟隨下面的影片：');
  await click('.text-tracking-panel .tracking-modes button', '像素自動追蹤');

  // Frame the patch where it is on the first frame: a press on the still puts the box there.
  const still = await waitInPage<Rect | null>(
    editor,
    `const el = document.querySelector('[data-testid="tracking-region-editor"]'); if (!el) return null; el.scrollIntoView({ block: 'center' });
     const r = el.getBoundingClientRect(); return r.width > 0 ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;`,
  );
  move(still!.x + still!.width * 0.25, still!.y + still!.height * (165 / 360));
  app.xdotool('click', '1');
  const field = (label: string) =>
    `return Number([...document.querySelectorAll('.text-tracking-panel .tracking-field')].find((f) => f.textContent.startsWith('${label}'))?.querySelector('input')?.value);`;
  await waitInPage(editor, `${field('中心 X').replace('return ', 'const x = ')}; return Math.abs(x - 25) < 1;`);
  const framed = { x: await inPage<number>(editor, field('中心 X')), y: await inPage<number>(editor, field('中心 Y')) };

  // "向前追蹤": progress shows while the core works, then the run reports what it stored.
  await inPage(
    editor,
    `window.__sawProgress = false; new MutationObserver(() => { if (document.querySelector('.tracking-progress')) window.__sawProgress = true; }).observe(document.body, { subtree: true, childList: true }); return true;`,
  );
  await click('.tracking-direction', '向前追蹤');
  const message = await waitInPage<string | null>(editor, `return document.querySelector('.tracking-message')?.textContent || null;`, [], 120_000);
  writeFileSync(join(SCREENSHOT_DIR, 'pixel-tracking-inspector.png'), await editor.screenshot());
  expect(message).toMatch(/^已向前追蹤，更新 \d+ 個分析點，平均可信度 \d+%/);
  expect(await inPage<boolean>(editor, `return window.__sawProgress;`)).toBe(true);
  const stored = await inPage<string>(editor, `return [...document.querySelectorAll('.text-tracking-panel .tracking-note')].map((n) => n.textContent).join('|');`);
  expect(Number(/目前保存 (\d+) 個可插值追蹤點。/.exec(stored)?.[1] ?? 0)).toBeGreaterThanOrEqual(20);

  // At frame 60 the inspector's box has moved with the patch: 120 px right and 40 px down of 640 × 360.
  await click('.timeline-ruler-tick[data-frame="60"]');
  await waitInPage(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.playhead === '60';`);
  await waitInPage(editor, `${field('中心 X').replace('return ', 'const x = ')}; return x > 30;`);
  writeFileSync(join(SCREENSHOT_DIR, 'pixel-tracking-frame-60.png'), await editor.screenshot());
  expect(Math.abs((await inPage<number>(editor, field('中心 X'))) - framed.x - (120 / 640) * 100)).toBeLessThan(1.5);
  expect(Math.abs((await inPage<number>(editor, field('中心 Y'))) - framed.y - (40 / 360) * 100)).toBeLessThan(1.5);

  // Deselected, the monitor at frame 0 and at frame 60 shows the title moved as far as the patch.
  app.xdotool('key', 'Escape');
  await waitInPage(editor, `return document.querySelector('.preview-transform-overlay') === null;`);
  const canvas = await inPage<Rect>(editor, CANVAS_RECT);
  const monitorAt = async (name: string) => {
    await new Promise((done) => setTimeout(done, 500));
    const shot = await editor.screenshot();
    writeFileSync(join(SCREENSHOT_DIR, name), shot);
    return redBox(rgbOf(shot), canvas);
  };
  const later = await monitorAt('pixel-tracking-monitor-60.png');
  app.xdotool('key', 'Home');
  await waitInPage(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.playhead === '0';`);
  const first = await monitorAt('pixel-tracking-monitor-0.png');
  expect(first && later).toBeTruthy();
  expect(Math.abs(later!.cx - first!.cx - 120 / 640)).toBeLessThan(0.02);
  expect(Math.abs(later!.cy - first!.cy - 40 / 360)).toBeLessThan(0.03);
});

it('drags a corner of a title pinned in perspective on the monitor, and one undo takes it back', { timeout: 240_000 }, async () => {
  const pin = {
    topLeft: { xPercent: 40, yPercent: 40 },
    topRight: { xPercent: 60, yPercent: 40 },
    bottomRight: { xPercent: 60, yPercent: 60 },
    bottomLeft: { xPercent: 40, yPercent: 60 },
  };
  const tracking = {
    targetClipId: 'clip_patch',
    enabled: true,
    mode: 'pixel',
    followPerspective: true,
    region: { centerXPercent: 50, centerYPercent: 50, widthPercent: 20, heightPercent: 20 },
    points: [{ frameOffset: 0, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1, cornerPin: pin }],
  };
  const editor = await app.launch([writeTrackingProject(app.box.home, tracking)]);
  await waitInPage(editor, `return document.querySelector('section.program-monitor .page-title-card[data-clip-id="clip_title"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const title = await shownCentre(editor, '.timeline-clip[data-clip-id="clip_title"]');
  move(title.x, title.y);
  app.xdotool('click', '1');
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="inspector-panel"]') !== null;`);
  if (tab) {
    const at = await shownCentre(editor, '.docked-tab[data-panel-id="inspector-panel"]');
    move(at.x, at.y);
    app.xdotool('click', '1');
  }
  const field = (label: string) =>
    `return Number([...document.querySelectorAll('.text-tracking-panel .tracking-field')].find((f) => f.textContent.startsWith('${label}'))?.querySelector('input')?.value);`;
  expect(await waitInPage<number>(editor, field('左上 X').replace('return ', 'const v = ') + '; return Number.isFinite(v) ? v + 1000 : null;')).toBe(1000);

  // The top-left handle over the monitor, dragged left and down with the real pointer.
  const handle = await shownCentre(editor, '.corner-pin-handle[data-corner="topLeft"]');
  move(handle.x, handle.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 8; step += 1) move(handle.x - step * 4, handle.y + step * 2);
  app.xdotool('mouseup', '1');
  const dragged = await waitInPage<number | null>(editor, field('左上 X').replace('return ', 'const v = ') + '; return v < 0 ? v : null;');
  writeFileSync(join(SCREENSHOT_DIR, 'pixel-tracking-corner-drag.png'), await editor.screenshot());
  expect(dragged).toBeLessThan(-1);
  expect(await inPage<number>(editor, field('左上 Y'))).toBeGreaterThan(0.5);

  // One undo puts the corner back.
  const canvasArea = await shownCentre(editor, '[data-testid="program-viewer-canvas"]');
  move(canvasArea.x, canvasArea.y + 200);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<number | null>(editor, field('左上 X').replace('return ', 'const v = ') + '; return v === 0 ? 1 : null;')).toBe(1);
});

it("tracks the video of a title's media matte from the inspector, written back as matte keyframes", { timeout: 240_000 }, async () => {
  const fill = {
    enabled: true,
    assetId: 'asset_patch',
    matte: { kind: 'shape', shape: 'rectangle', xPercent: 25, yPercent: 46, widthPercent: 20, heightPercent: 25 },
  };
  const editor = await app.launch([writeTrackingProject(app.box.home, undefined, fill)]);
  await waitInPage(editor, `return document.querySelector('section.program-monitor .page-title-card[data-clip-id="clip_title"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);
  await click('.timeline-clip[data-clip-id="clip_title"]');
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="inspector-panel"]') !== null;`);
  if (tab) await click('.docked-tab[data-panel-id="inspector-panel"]');

  // The media matte panel names the fill, and its auto-tracking steps one frame forward on the fill's video.
  await click('.media-matte-panel > summary', '媒體遮罩');
  expect(await inPage<string>(editor, `return document.querySelector('.media-matte-panel > summary').textContent;`)).toBe('媒體遮罩 影片 · 矩形遮罩');
  // The inspector may still be settling its scroll after the first panel opened: click until it is open.
  for (let tries = 0; tries < 3 && !(await inPage<boolean>(editor, `return document.querySelector('.matte-auto-tracking').open;`)); tries += 1) {
    await click('.matte-auto-tracking > summary', '遮罩自動追蹤');
    await new Promise((done) => setTimeout(done, 300));
  }
  await click('.matte-auto-tracking button', '前進一格');
  const notes = await waitInPage<string | null>(
    editor,
    `const text = document.querySelector('.media-matte-panel').textContent; return text.includes('追蹤已寫入遮罩關鍵影格') ? text : null;`,
    [],
    120_000,
  );
  writeFileSync(join(SCREENSHOT_DIR, 'media-matte-tracking.png'), await editor.screenshot());
  expect(notes).toContain('遮罩關鍵點 2');
  expect(notes).toContain('遮罩自動追蹤 2 個分析點');
});

it('stops a long tracking run of a title with 停止追蹤, keeping the points it found', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeTrackingProject(app.box.home, undefined, undefined, 90)]);
  await waitInPage(editor, `return document.querySelector('section.program-monitor .page-title-card[data-clip-id="clip_title"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);
  // The 90 s title runs past the timeline's right edge: it is clicked near its start.
  const title = await inPage<{ x: number; y: number }>(
    editor,
    `const b = document.querySelector('.timeline-clip[data-clip-id="clip_title"]').getBoundingClientRect(); return { x: b.left + 60, y: b.top + b.height / 2 };`,
  );
  move(title.x, title.y);
  app.xdotool('click', '1');
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="inspector-panel"]') !== null;`);
  if (tab) await click('.docked-tab[data-panel-id="inspector-panel"]');
  await click('.text-tracking-panel button', '跟隨下面的影片：');
  await click('.text-tracking-panel .tracking-modes button', '像素自動追蹤');

  // "向前追蹤" over 90 s, stopped once the core reports progress.
  await click('.tracking-direction', '向前追蹤');
  await waitInPage(editor, `const bar = document.querySelector('.tracking-progress progress'); return bar !== null && bar.value > 0;`, [], 60_000);
  await click('.tracking-progress button', '停止追蹤');
  const message = await waitInPage<string | null>(editor, `return document.querySelector('.tracking-message')?.textContent || null;`, [], 60_000);
  writeFileSync(join(SCREENSHOT_DIR, 'pixel-tracking-stopped.png'), await editor.screenshot());
  const kept = /^已停止追蹤，保留 (\d+) 個完成的分析點，平均可信度 \d+%/.exec(message ?? '');
  expect(kept, message ?? '').not.toBeNull();
  // Fewer points than the whole run at 8 a second would give, and every one of them stored.
  expect(Number(kept![1])).toBeGreaterThan(0);
  expect(Number(kept![1])).toBeLessThan(720);
  const stored = await inPage<string>(editor, `return [...document.querySelectorAll('.text-tracking-panel .tracking-note')].map((n) => n.textContent).join('|');`);
  expect(Number(/目前保存 (\d+) 個可插值追蹤點。/.exec(stored)?.[1] ?? 0)).toBeGreaterThan(0);
});
