import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, waitInPage } from './editorTest';
import { chooseMenuItem } from './nativeMenu';
import { grabScreenArea } from './screenGrab';
import { clickShown, realPointer, shownCentre } from './timelinePage';
import { inPage } from './webdriver.mjs';

// The text style inspector in the real window, on the user's path: a title added from 文字 › 新增文字片段
// over a red picture shows its effect stack in the clip inspector, the thin default outline it is
// drawn with included; 對齊畫面 › 正中央 brings it up from under the monitor's quick bar, "＋ 新增效果" ›
// 字邊 adds a white stroke under the black outline, typing a wider width makes the monitor's white
// grow, one Ctrl+Z restores the width and a second the stroke.

const app = editorTest('korvel-app-text-style-inspector-');
const ROOT = `document.querySelector('[data-testid="editor-root"]')`;
const STACK = '.clip-inspector .text-style-inspector .style-stack';

// 3 s of plain red at 30 fps on V1, with an empty V2 above for the title.
function writeRedProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const movie = join(home, 'red.mp4');
  const made = spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'color=red:size=640x360:rate=30:duration=3', '-pix_fmt', 'yuv420p', '-y', movie]);
  expect(made.status, made.stderr?.toString()).toBe(0);
  const projectPath = join(home, 'Projects', 'red.kvcut');
  const project = {
    id: 'project_red',
    name: 'red',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [
      { id: 'v2', type: 'video', name: 'V2' },
      { id: 'v1', type: 'video', name: 'V1 Main Video' },
      { id: 'a1', type: 'audio', name: 'A1' },
    ],
    assets: [
      {
        id: 'asset_red',
        type: 'video',
        name: 'red',
        path: movie,
        sourcePath: movie,
        storage: 'referenced',
        durationFrames: 90,
        durationSeconds: 3,
        width: 640,
        height: 360,
      },
    ],
    clips: [{ id: 'clip_red', assetId: 'asset_red', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: 'red' }],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

/** Pixels of the picture that are close to white (the letters and a white stroke; the box over red is dark red). */
function whitePixels(data: Buffer): number {
  let count = 0;
  for (let at = 0; at + 2 < data.length; at += 3) if (data[at] > 215 && data[at + 1] > 215 && data[at + 2] > 215) count += 1;
  return count;
}

it('adds a stroke from the effect stack, widens it on the monitor, and one Ctrl+Z restores the width', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeRedProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_red"]') !== null || null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);

  await chooseMenuItem(app, editor, 'text_menu', 'text_add_text');
  await waitInPage(editor, `return (document.querySelector('.app-status-line')?.textContent ?? '').includes('已新增文字 clip。') || null;`);
  await waitInPage(editor, `return ${ROOT}.dataset.selectedClips === '1' || null;`);
  if (await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="inspector-panel"]') !== null;`)) {
    await click('.docked-tab[data-panel-id="inspector-panel"]');
  }
  // The new title's stack lists what it is drawn with: the fill, the default outline, the shadow and the box.
  const keys = await waitInPage<string[]>(
    editor,
    `const rows = [...document.querySelectorAll('${STACK} [data-stack-key]')].map((row) => row.dataset.stackKey); return rows.length > 0 ? rows : null;`,
  );
  expect(keys).toEqual(['fill', 'stroke:stroke_default', 'shadow:legacy-shadow', 'backgroundBox']);

  const offset = await inPage<{ x: number; y: number }>(editor, `return window.__pageOffset;`);
  const verticalPosition = `document.querySelector('.clip-inspector input.range-control-field[aria-label^="垂直位置"]')?.value`;
  expect(await inPage<string>(editor, `return ${verticalPosition};`)).toBe('82');
  await click(`.clip-inspector .text-style-inspector-screen-align button`, '正中央');
  expect(await waitInPage<string>(editor, `const v = ${verticalPosition}; return v && Number(v) < 60 ? v : null;`)).not.toBeNull();

  // The monitor around the centred title (its transform box grown by 60 px), as the X screen shows it.
  const box = await waitInPage<{ x: number; y: number; width: number; height: number } | null>(
    editor,
    `const el = document.querySelector('section.program-monitor .preview-transform-box'); if (!el) return null;
     const r = el.getBoundingClientRect(); const canvas = document.querySelector('[data-testid="program-viewer-canvas"]').getBoundingClientRect();
     const middle = (r.top + r.height / 2 - canvas.top) / canvas.height; if (middle < 0.4 || middle > 0.6) return null;
     return { x: r.left - 60, y: r.top - 60, width: r.width + 120, height: r.height + 120 };`,
  );
  const area = { x: Math.round(box!.x + offset.x), y: Math.round(box!.y + offset.y), width: Math.round(box!.width), height: Math.round(box!.height) };
  const total = area.width * area.height;
  // White pixels there, read again until `settled` accepts them (the picture follows an edit a moment later).
  const white = async (name: string, settled: (count: number) => boolean) => {
    let count = -1;
    for (let attempt = 0; attempt < 30 && !settled(count); attempt += 1) {
      await new Promise((resolve) => setTimeout(resolve, 500));
      count = whitePixels(grabScreenArea(app.box.env, area, name));
    }
    return count;
  };
  // Only the letters are white.
  const centred = await white('text-style-centred.png', (count) => count > total * 0.02);
  expect(centred).toBeGreaterThan(total * 0.02);

  await click(`${STACK} .style-stack-add-button`);
  await click(`${STACK} .style-stack-add-menu button`, '字邊');
  expect(await waitInPage<string>(editor, `return document.querySelector('${STACK} [data-stack-key="stroke:stroke_2"] small')?.textContent ?? null;`)).toBe(
    '粗細 10 · 中間',
  );
  // The white ring of the new stroke shows; reading it takes longer than edits of one clip merge
  // (800 ms), so the width below is an undo step of its own.
  const added = await white('text-style-added.png', (count) => count > centred * 1.15);
  expect(added).toBeGreaterThan(centred * 1.15);
  await new Promise((resolve) => setTimeout(resolve, 1000));

  // Type a width of 40 into the open stroke's 粗細 field.
  const field = await shownCentre(editor, `${STACK} [data-stack-key="stroke:stroke_2"] input.range-control-field[aria-label^="粗細"]`);
  move(field.x, field.y);
  app.xdotool('click', '--repeat', '3', '1');
  app.xdotool('type', '40');
  app.xdotool('key', 'Return');
  expect(
    await waitInPage<string>(
      editor,
      `const t = document.querySelector('${STACK} [data-stack-key="stroke:stroke_2"] small')?.textContent; return t?.startsWith('粗細 40') ? t : null;`,
    ),
  ).toContain('粗細 40');
  const stroked = await white('text-style-stroked.png', (count) => count > added * 1.3);
  expect(stroked).toBeGreaterThan(added * 1.3);
  writeFileSync(join(SCREENSHOT_DIR, 'text-style-inspector.png'), await editor.screenshot());

  // One undo takes the width back to 10, on the monitor too; a second takes the stroke away.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(
    await waitInPage<string>(
      editor,
      `const t = document.querySelector('${STACK} [data-stack-key="stroke:stroke_2"] small')?.textContent; return t?.startsWith('粗細 10') ? t : null;`,
    ),
  ).toContain('粗細 10');
  const undone = await white('text-style-undone.png', (count) => count >= 0 && Math.abs(count - added) <= added * 0.05);
  expect(Math.abs(undone - added)).toBeLessThanOrEqual(added * 0.05);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('${STACK} [data-stack-key="stroke:stroke_2"]') === null || null;`)).toBe(true);
  const removed = await white('text-style-removed.png', (count) => count >= 0 && Math.abs(count - centred) <= centred * 0.05);
  expect(Math.abs(removed - centred)).toBeLessThanOrEqual(centred * 0.05);

  // The font section at the top of the inspector, for a look at the whole panel.
  await inPage(editor, `document.querySelector('.clip-inspector .text-style-inspector').scrollIntoView({ block: 'start' }); return true;`);
  writeFileSync(join(SCREENSHOT_DIR, 'text-style-inspector-font.png'), await editor.screenshot());
});
