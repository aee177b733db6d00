import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, screenshot, waitInPage, type Area } from './editorTest';
import { chooseMenuItem } from './nativeMenu';
import { clickShown, realPointer, shownCentre } from './timelinePage';
import { inPage } from './webdriver.mjs';

// The effect panels in the real window, as a user meets them: a blue clip is followed by a warm clip
// only two frames long. In 外掛 › 開啟外掛區 the user adds 統一 to the blue clip and aligns it to the
// warm one (measured on three frames even so), and the monitor shows it as bright as the warm
// picture (the match aligns exposure, contrast and white balance); a native effect from the
// user's effect folder is added, given a preset, and dragged above the match in the applied list.

const app = editorTest('korvel-effect-panels-', { runtime: true });

// A tint with a menu and a preset, installed where the editor looks for the user's native effects.
function installTint(): void {
  const folder = join(app.box.home, 'Documents', '柯維迅裁_效果外掛', 'test.tint');
  mkdirSync(folder, { recursive: true });
  writeFileSync(
    join(folder, 'effect.json'),
    JSON.stringify({
      id: 'test.tint',
      name: '色調測試',
      version: 1,
      groups: [{ name: '色調' }],
      params: [
        { key: 'amount', label: '強度', type: 'number', min: 0, max: 1, default: 0, group: '色調' },
        {
          key: 'tone',
          label: '顏色',
          type: 'select',
          options: [
            { value: 'red', label: '紅' },
            { value: 'blue', label: '藍' },
          ],
          default: 'red',
          group: '色調',
        },
      ],
      presets: [{ name: '淡藍', values: { amount: 0.3, tone: 'blue' } }],
    }),
  );
  writeFileSync(
    join(folder, 'effect.metal'),
    `EFFECT(uv) {
  float4 c = getColor(uv);
  float3 target = mix(float3(1.0, 0.0, 0.0), float3(0.0, 0.0, 1.0), step(0.5, tone)) * c.a;
  return float4(mix(c.rgb, target, amount), c.a);
}
`,
  );
}

function movie(name: string, colour: string, seconds: number): string {
  const media = join(app.box.home, 'Videos');
  mkdirSync(media, { recursive: true });
  const file = join(media, `${name}.mp4`);
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-y',
    '-f',
    'lavfi',
    '-i',
    `color=c=${colour}:size=320x180:rate=30:duration=${seconds},drawbox=x=0:y=120:w=320:h=60:color=0x101010:t=fill`,
    '-c:v',
    'libx264',
    '-preset',
    'ultrafast',
    '-pix_fmt',
    'yuv420p',
    file,
  ]);
  expect(made.status).toBe(0);
  return file;
}

function writeProject(): { projectPath: string; warm: string; cool: string } {
  const cool = movie('cool', '0x3060c0', 2);
  const warm = movie('warm', '0xd08040', 1);
  const asset = (id: string, path: string, frames: number) => ({
    id,
    type: 'video',
    name: id,
    path,
    sourcePath: path,
    storage: 'referenced',
    fps: 30,
    durationFrames: frames,
    durationSeconds: frames / 30,
    width: 320,
    height: 180,
  });
  const clip = (id: string, assetId: string, start: number, length: number, label: string) => ({
    id,
    assetId,
    trackId: 'v1',
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: length,
    label,
    source: 'user',
  });
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  const projectPath = join(app.box.home, 'Projects', 'match.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_effect_panels',
      name: 'match',
      fps: 30,
      tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
      assets: [asset('asset_cool', cool, 60), asset('asset_warm', warm, 30)],
      clips: [clip('clip_cool', 'asset_cool', 0, 60, '冷色'), clip('clip_warm', 'asset_warm', 60, 2, '暖色')],
      markers: [],
    }),
  );
  return { projectPath, warm, cool };
}

// The mean red, green and blue of a screen rectangle (kept as a PNG beside the other screenshots).
function screenColour(area: Area, name: string): [number, number, number] {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const file = join(SCREENSHOT_DIR, name);
  const grab = spawnSync(
    'ffmpeg',
    [
      '-v',
      'error',
      '-f',
      'x11grab',
      '-video_size',
      `${area.width}x${area.height}`,
      '-i',
      `${app.box.env.DISPLAY ?? ':0'}+${area.x},${area.y}`,
      '-frames:v',
      '1',
      '-y',
      file,
    ],
    { env: app.box.env },
  );
  expect(grab.status).toBe(0);
  return meanColour(file, 'null');
}

// The mean red, green and blue of a picture file's first frame after a filter.
function meanColour(file: string, filter: string): [number, number, number] {
  const raw = spawnSync('ffmpeg', ['-v', 'error', '-i', file, '-vf', `${filter},scale=16:9`, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], {
    maxBuffer: 1 << 20,
  });
  expect(raw.status).toBe(0);
  const sums = [0, 0, 0];
  raw.stdout.forEach((value, index) => (sums[index % 3] += value));
  const pixels = raw.stdout.length / 3;
  return [sums[0] / pixels, sums[1] / pixels, sums[2] / pixels];
}

// The stills the core has decoded so far, wherever its frame caches are in the sandbox.
function decodedFrames(): string[] {
  const found: string[] = [];
  const visit = (folder: string, depth: number) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory() && entry.name === 'native-video-frames')
        found.push(
          ...readdirSync(path)
            .filter((name) => name.endsWith('.jpg'))
            .map((name) => join(path, name)),
        );
      else if (entry.isDirectory() && depth < 6) visit(path, depth + 1);
    }
  };
  visit(app.box.root, 0);
  return found;
}

const luma = ([r, g, b]: [number, number, number]) => 0.299 * r + 0.587 * g + 0.114 * b;

it('aligns a clip to a two-frame reference from the plug-in panel, adds a preset effect and reorders the applied effects', { timeout: 300_000 }, async () => {
  installTint();
  const { projectPath, warm } = writeProject();
  const editor = await app.launch([projectPath]);
  // The monitor shows the blue clip at the start.
  expect(await waitInPage<boolean>(editor, `return document.querySelector('section.program-monitor')?.dataset.nativeReady === 'true';`, [], 60_000)).toBe(true);
  const move = await realPointer(app, editor);
  const offset = await inPage<{ x: number; y: number }>(editor, `return window.__pageOffset;`);
  const box = await inPage<{ left: number; top: number; width: number; height: number }>(
    editor,
    `const b = document.querySelector('section.program-monitor .program-viewer-canvas').getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height };`,
  );
  // The upper middle of the picture, clear of the dark band and any letterbox.
  const area: Area = {
    x: Math.round(offset.x + box.left + box.width * 0.35),
    y: Math.round(offset.y + box.top + box.height * 0.3),
    width: Math.round(box.width * 0.3) & ~1,
    height: Math.round(box.height * 0.2) & ~1,
  };
  // The player shows its first picture a moment after it is ready.
  let before = screenColour(area, 'effect-panels-before.png');
  for (let attempt = 0; attempt < 40 && before[2] < 80; attempt += 1) {
    await new Promise((r) => setTimeout(r, 500));
    before = screenColour(area, 'effect-panels-before.png');
  }
  expect(before[2] - before[0], `monitor ${before}`).toBeGreaterThan(60);

  // The user selects the blue clip, opens the plug-in panel and adds 統一.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_cool"]', undefined, 60_000);
  await chooseMenuItem(app, editor, 'plugins_menu', 'plugins_open');
  await clickShown(app, editor, move, '.native-effects-add .native-effect-add', '加入「統一」', 60_000);
  const offered = await waitInPage<{ options: string[]; chosen: string; live: string | null } | null>(
    editor,
    `const block = document.querySelector('.native-effect-panel[data-effect-id="korvel.match"] .colour-match');
     if (!block) return null;
     const select = block.querySelector('select');
     return {
       options: [...select.options].map((option) => option.textContent),
       chosen: select.selectedOptions[0]?.textContent ?? '',
       live: document.querySelector('.native-effect-panel[data-effect-id="korvel.match"] .native-effect-live')?.title ?? null,
     };`,
    [],
    30_000,
  );
  expect(offered).toEqual({ options: ['0:02\u3000暖色'], chosen: '0:02\u3000暖色', live: '原生合成器直接在 GPU 上即時算，不用等背景算圖' });

  const cachedBefore = decodedFrames();
  await clickShown(app, editor, move, '.colour-match button', '對齊基準');
  const status = await waitInPage<string | null>(
    editor,
    `const text = document.querySelector('.colour-match-status')?.textContent ?? '';
     return text.startsWith('已') || text.includes('失敗') || text.includes('找不到') ? text : null;`,
    [],
    90_000,
  );
  expect(status).toBe('已對齊到「暖色」');
  // Both clips were measured on three frames each, the warm one too although it is two frames long:
  // six stills decoded for the match.
  const decoded = decodedFrames().filter((file) => !cachedBefore.includes(file));
  expect(decoded, decoded.join(' ')).toHaveLength(6);
  expect(await inPage<boolean>(editor, `return [...document.querySelectorAll('.colour-match button')].some((b) => b.textContent === '清除對齊');`)).toBe(true);

  // The monitor now shows the blue clip with the warm clip's exposure: as bright as the warm picture.
  const target = luma(meanColour(warm, 'crop=iw*0.3:ih*0.2:iw*0.35:ih*0.3'));
  let after = screenColour(area, 'effect-panels-matched.png');
  for (let attempt = 0; attempt < 30 && Math.abs(luma(after) - target) > Math.abs(luma(before) - target) / 3; attempt += 1) {
    await new Promise((r) => setTimeout(r, 500));
    after = screenColour(area, 'effect-panels-matched.png');
  }
  expect(Math.abs(luma(after) - target), `before ${before}, after ${after}, warm ${target}`).toBeLessThan(Math.abs(luma(before) - target) / 3);

  // A native effect from the user's folder: add it, apply its preset, read its menu.
  await clickShown(app, editor, move, '.native-effects-add .native-effect-add', '加入「色調測試」');
  await clickShown(app, editor, move, '.native-effect-panel[data-effect-id="test.tint"] .native-effect-presets button', '淡藍');
  const tint = await waitInPage<{ pressed: string; tone: string; amount: string } | null>(
    editor,
    `const panel = document.querySelector('.native-effect-panel[data-effect-id="test.tint"]');
     const preset = [...(panel?.querySelectorAll('.native-effect-presets button') ?? [])].find((b) => b.textContent === '淡藍');
     if (!preset || preset.getAttribute('aria-pressed') !== 'true') return null;
     return { pressed: preset.getAttribute('aria-pressed'), tone: panel.querySelector('select').selectedOptions[0].textContent, amount: panel.querySelector('input[type="number"]').value };`,
    [],
    30_000,
  );
  expect(tint).toEqual({ pressed: 'true', tone: '藍', amount: '0.30' });

  // The tint is dragged by its handle above the match: it is applied first now.
  const rowNames = `return [...document.querySelectorAll('.applied-effects .applied-effect-name')].map((name) => name.textContent);`;
  expect(await inPage<string[]>(editor, rowNames)).toEqual(['統一', '色調測試']);
  const handle = await shownCentre(editor, '.applied-effect-handle[aria-label="拖曳換「色調測試」的順序（或按上下鍵）"]');
  const firstRowTop = await inPage<number>(editor, `return document.querySelector('.applied-effects .applied-effect-row').getBoundingClientRect().top;`);
  move(handle.x, handle.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 6; step += 1) move(handle.x, handle.y + ((firstRowTop + 4 - handle.y) * step) / 6);
  app.xdotool('mouseup', '1');
  expect(await waitInPage<string[] | null>(editor, `const names = (() => { ${rowNames} })(); return names[0] === '色調測試' ? names : null;`, [], 10_000)).toEqual([
    '色調測試',
    '統一',
  ]);
  await inPage(editor, `document.querySelector('.applied-effects').scrollIntoView({ block: 'start' }); return true;`);
  await screenshot(editor, 'effect-panels.png');
});
