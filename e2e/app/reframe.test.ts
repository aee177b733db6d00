import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, waitInPage } from './editorTest';
import { grabScreenArea, spread } from './screenGrab';
import type { Rect } from './screenPixels';
import { clickShown, realPointer } from './timelinePage';
import { inPage } from './webdriver.mjs';

// A 10 s landscape street clip (people walking, from OpenCV's sample footage) in a 9:16 project, reframed
// the way a user does it: the palette's 重新構圖 opens the dialog, "開始分析" runs the framing analyser
// with a progress toast, the clip gets a following crop, one Ctrl+Z takes it back, and a subject
// picked on the monitor runs it again on that point.

const app = editorTest('korvel-app-reframe-');
const STREET = '/usr/share/doc/opencv-doc/examples/data/vtest.avi';
const ROOT = `document.querySelector('[data-testid="editor-root"]')`;
const CANVAS_RECT = `const box = document.querySelector('[data-testid="program-viewer-canvas"]').getBoundingClientRect();
  return { x: box.left, y: box.top, width: box.width, height: box.height };`;

function writeStreetProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  // The first 10 s of the footage as H.264, which the page's player and the native preview both read.
  const movie = join(home, 'street.mp4');
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', '-i', STREET, '-t', '10', '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', movie]);
  expect(made.status, made.stderr?.toString()).toBe(0);
  const projectPath = join(home, 'Projects', 'street.kvcut');
  const project = {
    id: 'project_street',
    name: 'street',
    fps: 30,
    styleGuide: { aspectRatio: '9:16', canvasSize: { width: 1080, height: 1920 } },
    tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
    assets: [
      {
        id: 'asset_street',
        type: 'video',
        name: 'vtest.avi',
        path: STREET,
        sourcePath: STREET,
        storage: 'referenced',
        fps: 10,
        durationFrames: 2385,
        durationSeconds: 79.5,
        width: 768,
        height: 576,
      },
    ],
    clips: [{ id: 'clip_street', assetId: 'asset_street', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300, label: 'street' }],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

const statusLine = `return document.querySelector('.app-status-line')?.textContent ?? '';`;

async function runFromPalette(editor: Awaited<ReturnType<typeof app.launch>>, query: string, label: string): Promise<void> {
  app.xdotool('key', 'ctrl+k');
  expect(await waitInPage<boolean>(editor, `return document.activeElement === document.querySelector('.command-palette input');`)).toBe(true);
  // xdotool can drop a character of a non-Latin text on a busy machine: type again until it is whole.
  let typed = '';
  for (let attempt = 0; attempt < 3 && typed !== query; attempt += 1) {
    app.xdotool('key', 'ctrl+a', 'BackSpace');
    app.xdotool('type', '--delay', '30', query);
    typed = await waitInPage<string>(editor, `const v = document.querySelector('.command-palette input').value; return v === args[0] ? v : '';`, [query], 5000);
  }
  expect(typed).toBe(query);
  expect(
    await waitInPage<boolean>(editor, `return document.querySelector('.command-palette__item.active .command-palette__label')?.textContent === args[0];`, [label]),
  ).toBe(true);
  app.xdotool('key', 'Return');
}

it('reframes a street clip for a vertical canvas from the palette, undoes it and follows a picked person', { timeout: 300_000 }, async () => {
  const editor = await app.launch([writeStreetProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_street"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);

  await runFromPalette(editor, '重新構圖', '重新構圖（直式／橫式：自動跟拍、模糊背景、放大填滿）');
  expect(await waitInPage<string>(editor, `return document.querySelector('.reframe-dialog-lead')?.textContent ?? null;`)).toBe(
    '有 1 段影片的比例跟畫面不同，要怎麼處理？',
  );
  expect(await inPage<string[]>(editor, `return [...document.querySelectorAll('.reframe-mode-title')].map((t) => t.textContent);`)).toEqual([
    '自動跟拍（推薦）',
    '模糊背景',
    '放大填滿',
    '先不處理',
  ]);
  writeFileSync(join(SCREENSHOT_DIR, 'reframe-dialog.png'), await editor.screenshot());

  // The toast's texts are collected while the analysis runs.
  await inPage(
    editor,
    `window.__toast = new Set(); new MutationObserver(() => { const t = document.querySelector('.reframe-progress-toast'); if (t) for (const el of t.querySelectorAll('strong, span')) window.__toast.add(el.textContent); }).observe(document.body, { subtree: true, childList: true, characterData: true }); return true;`,
  );
  await clickShown(app, editor, move, '.reframe-dialog-actions button', '開始分析');
  const done = await waitInPage<string>(
    editor,
    `const t = document.querySelector('.app-status-line')?.textContent ?? ''; return t.startsWith('已用「自動跟拍」') ? t : null;`,
    [],
    120_000,
  );
  expect(done).toMatch(/^已用「自動跟拍」處理 1 段影片，偵測到 \d+ 個換卡。可在右側「構圖」調整，Ctrl\+Z 可復原。$/);
  const toast = await inPage<string[]>(editor, `return [...window.__toast];`);
  expect(toast).toContain('重新構圖 1/1');
  expect(toast.some((text) => /^street · 找主體 \d+%$/.test(text))).toBe(true);

  // The clip now follows: the block's keyframe badge shows only when the crop has keyframes.
  expect(await waitInPage<string>(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_street"] .clip-keyframe-badge')?.textContent ?? null;`)).toBe(
    '◆ 跟拍',
  );
  // The monitor's picture is on the X screen only: the crop at the start and near the end of the clip.
  const canvas = await inPage<Rect>(editor, CANVAS_RECT);
  expect(canvas.height).toBeGreaterThan(canvas.width);
  const offset = await inPage<{ x: number; y: number }>(editor, `return window.__pageOffset;`);
  const area = { x: Math.round(canvas.x + offset.x), y: Math.round(canvas.y + offset.y), width: Math.round(canvas.width), height: Math.round(canvas.height) };
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'Home');
  await waitInPage(editor, `return ${ROOT}.dataset.playhead === '0';`);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  expect(spread(grabScreenArea(app.box.env, area, 'reframe-monitor-0.png'))).toBeGreaterThan(20);
  await clickShown(app, editor, move, '.timeline-ruler-tick[data-frame="240"]');
  await waitInPage(editor, `return ${ROOT}.dataset.playhead === '240';`);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  expect(spread(grabScreenArea(app.box.env, area, 'reframe-monitor-240.png'))).toBeGreaterThan(20);
  writeFileSync(join(SCREENSHOT_DIR, 'reframe-followed.png'), await editor.screenshot());

  // One undo takes the whole reframe back.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_street"] .clip-keyframe-badge') === null;`)).toBe(true);

  // The pick: select the clip, start the pick from the palette, click a person on the monitor.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_street"]');
  await waitInPage(editor, `return ${ROOT}.dataset.selectedClips === '1';`);
  app.xdotool('key', 'Home');
  await runFromPalette(editor, '點選要跟拍', '重新構圖：點選要跟拍的主體');
  expect(await waitInPage<string>(editor, `return document.querySelector('.reframe-pick-prompt')?.textContent ?? null;`)).toBe('點一下要跟拍的人或物（右鍵取消）');
  writeFileSync(join(SCREENSHOT_DIR, 'reframe-pick.png'), await editor.screenshot());
  // A right click cancels; the second pick lands on the picture's middle band.
  const layer = await inPage<Rect>(
    editor,
    `const r = document.querySelector('[data-testid="reframe-pick-layer"]').getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height };`,
  );
  move(layer.x + layer.width * 0.5, layer.y + layer.height * 0.5);
  app.xdotool('click', '3');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('[data-testid="reframe-pick-layer"]') === null;`)).toBe(true);
  await runFromPalette(editor, '點選要跟拍', '重新構圖：點選要跟拍的主體');
  await waitInPage(editor, `return document.querySelector('[data-testid="reframe-pick-layer"]') !== null;`);
  await inPage(editor, `window.__toast = new Set(); return true;`);
  move(layer.x + layer.width * 0.35, layer.y + layer.height * 0.5);
  app.xdotool('click', '1');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('[data-testid="reframe-pick-layer"]') === null;`)).toBe(true);
  // The pick runs the analysis again: its toast shows, then the status reports the new crop.
  expect(await waitInPage<boolean>(editor, `return window.__toast.has('重新構圖 1/1') && !document.querySelector('.reframe-progress-toast');`, [], 120_000)).toBe(true);
  const picked = await inPage<string>(editor, statusLine);
  expect(picked).toContain('處理 1 段影片');
  // Selected, the block lists the crop's keyframes instead of its badge.
  expect(
    await waitInPage<number>(
      editor,
      `const n = document.querySelectorAll('.timeline-clip[data-clip-id="clip_street"] .clip-keyframe-diamond').length; return n > 1 ? n : null;`,
    ),
  ).toBeGreaterThan(1);
  writeFileSync(join(SCREENSHOT_DIR, 'reframe-picked.png'), await editor.screenshot());

  // The inspector's 構圖 section shows the follow; its clear button takes the framing off the clip.
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="inspector-panel"]') !== null;`);
  if (tab) await clickShown(app, editor, move, '.docked-tab[data-panel-id="inspector-panel"]');
  expect(await waitInPage<string>(editor, `return document.querySelector('.reframe-section summary')?.textContent ?? null;`)).toBe('構圖 自動跟拍');
  expect(await inPage<string | null>(editor, `return document.querySelector('.reframe-section select')?.value ?? null;`)).toBe('point');
  await clickShown(app, editor, move, '.reframe-section > button', '取消構圖（回到完整畫面）');
  expect(await waitInPage<string>(editor, `const t = document.querySelector('.app-status-line')?.textContent ?? ''; return t.startsWith('已取消構圖') ? t : null;`)).toBe(
    '已取消構圖，回到完整畫面置中。',
  );
  expect(await waitInPage<string>(editor, `return document.querySelector('.reframe-section summary')?.textContent ?? null;`)).toBe('構圖 比例跟畫面不同');
  writeFileSync(join(SCREENSHOT_DIR, 'reframe-inspector-cleared.png'), await editor.screenshot());
});

// Two scenes joined by FFmpeg: the timeline menu's 標記換鏡頭, run from the palette, finds the hard
// cut with FFmpeg's scene detector and marks it; one Ctrl+Z takes the marker back.
it('marks the hard cut of a two-scene clip from the palette', { timeout: 180_000 }, async () => {
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  const movie = join(app.box.home, 'two-scenes.mp4');
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-y',
    '-f',
    'lavfi',
    '-i',
    'testsrc2=s=640x360:r=30:d=2',
    '-f',
    'lavfi',
    '-i',
    'smptebars=s=640x360:r=30:d=2',
    '-filter_complex',
    '[0:v][1:v]concat=n=2:v=1[v]',
    '-map',
    '[v]',
    '-c:v',
    'libx264',
    '-preset',
    'veryfast',
    '-pix_fmt',
    'yuv420p',
    movie,
  ]);
  expect(made.status, made.stderr?.toString()).toBe(0);
  const projectPath = join(app.box.home, 'Projects', 'scenes.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_scenes',
      name: 'scenes',
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
      tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
      assets: [
        {
          id: 'asset_scenes',
          type: 'video',
          name: 'two-scenes.mp4',
          path: movie,
          sourcePath: movie,
          storage: 'referenced',
          fps: 30,
          durationFrames: 120,
          durationSeconds: 4,
          width: 640,
          height: 360,
        },
      ],
      clips: [{ id: 'clip_scenes', assetId: 'asset_scenes', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 120, label: 'scenes' }],
      markers: [],
    }),
  );
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_scenes"]') !== null;`, [], 60_000);
  await realPointer(app, editor);
  await runFromPalette(editor, '標記換鏡頭', '標記換鏡頭（整條時間軸的影片硬切）');
  expect(
    await waitInPage<string>(editor, `const t = document.querySelector('.app-status-line')?.textContent ?? ''; return t.startsWith('已加入') ? t : null;`, [], 60_000),
  ).toBe('已加入 1 個換鏡頭 marker。');
  const marker = await waitInPage<{ label: string; title: string }>(
    editor,
    `const m = document.querySelector('.timeline-marker.is-yellow'); return m ? { label: m.textContent, title: m.title } : null;`,
  );
  expect(marker.label).toBe('換鏡頭');
  expect(marker.title).toContain('two-scenes.mp4｜畫面變化');
  // The marker sits within a frame of the join at 2 s.
  await inPage(editor, `document.querySelector('.timeline-marker.is-yellow').click(); return true;`);
  const frame = Number(await waitInPage<string>(editor, `const p = ${ROOT}.dataset.playhead; return p !== '0' ? p : null;`));
  expect(Math.abs(frame - 60)).toBeLessThanOrEqual(1);
  writeFileSync(join(SCREENSHOT_DIR, 'shot-markers.png'), await editor.screenshot());
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.timeline-marker') === null;`)).toBe(true);
});
