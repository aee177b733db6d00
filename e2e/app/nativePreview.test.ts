import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, waitInPage } from './editorTest';
import { inPage, type EditorSession } from './webdriver.mjs';

// The native preview in the real editor under Xvfb: a plan of a clip made here is played in the
// native slot under the page, inside a hole cut in the preview panel. The X screen (the page's own
// snapshot never shows native drawing) proves the picture moves inside the hole's rectangle and
// lands on the asked frame when paused. Under Xvfb the web view's default renderer puts nothing of
// the page on the X screen, so the page's panels over the picture are seen in the page snapshot only.

const app = editorTest('korvel-app-native-preview-');
const buildDir = resolve(process.env.KORVEL_BUILD_DIR ?? 'build');

// The hole, in page pixels.
const HOLE = { width: 384, height: 216 };
// The colour the native slot shows around the hole.
const SLOT_RGB = [51, 153, 102];

interface Screen {
  readonly width: number;
  readonly height: number;
  readonly rgb: Buffer;
}

function run(program: string, args: string[]): Buffer {
  const result = spawnSync(program, args, { env: app.box.env, maxBuffer: 64 * 1024 * 1024, timeout: 60_000 });
  if (result.status !== 0) throw new Error(`${program} ${args.join(' ')} failed: ${result.stderr?.toString()}`);
  return result.stdout;
}

// The whole X screen as RGB, also kept as a PNG for a person to look at.
function grabScreen(name: string): Screen {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const ppm = run('import', ['-window', 'root', '-depth', '8', 'ppm:-']);
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.subarray(0, 64).toString('latin1'));
  if (!header) throw new Error('the screen grab is not a PPM picture');
  writeFileSync(join(SCREENSHOT_DIR, name.replace(/\.png$/, '.ppm')), ppm);
  run('ffmpeg', ['-v', 'error', '-y', '-i', join(SCREENSHOT_DIR, name.replace(/\.png$/, '.ppm')), join(SCREENSHOT_DIR, name)]);
  return { width: Number(header[1]), height: Number(header[2]), rgb: ppm.subarray(header[0].length) };
}

function crop(screen: Screen, x: number, y: number, width: number, height: number): Buffer {
  const out = Buffer.alloc(width * height * 3);
  for (let row = 0; row < height; row += 1) {
    screen.rgb.copy(out, row * width * 3, ((y + row) * screen.width + x) * 3, ((y + row) * screen.width + x + width) * 3);
  }
  return out;
}

function meanDifference(a: Buffer, b: Buffer): number {
  let sum = 0;
  for (let i = 0; i < a.length; i += 1) sum += Math.abs(a[i] - b[i]);
  return sum / a.length;
}

function spread(a: Buffer): number {
  let sum = 0;
  for (const value of a) sum += value;
  const mean = sum / a.length;
  let squares = 0;
  for (const value of a) squares += (value - mean) ** 2;
  return Math.sqrt(squares / a.length);
}

// Where the web view's corner lies on the screen: the first pixel of the marker the page draws
// there; none while the web view has not put the page on the screen yet.
const MARKER = [13, 201, 77];
function pageOrigin(screen: Screen): { x: number; y: number } | null {
  for (let y = 0; y < screen.height; y += 1) {
    for (let x = 0; x < screen.width; x += 1) {
      const i = (y * screen.width + x) * 3;
      if (screen.rgb[i] === MARKER[0] && screen.rgb[i + 1] === MARKER[1] && screen.rgb[i + 2] === MARKER[2]) return { x, y };
    }
  }
  return null;
}

// The engine's own still of the plan at a time, scaled to the hole the way the player scales it.
function engineFrame(planPath: string, seconds: number, folder: string): Buffer {
  const png = join(folder, `engine-${seconds}.png`);
  run(join(buildDir, 'engine', 'korvel-native-render'), ['frame', planPath, seconds.toFixed(6), png]);
  return run('ffmpeg', ['-v', 'error', '-i', png, '-vf', `scale=${HOLE.width}:${HOLE.height}:flags=area`, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
}

const command = (editor: EditorSession, name: string, args: unknown = {}) =>
  inPage(editor, `try { return await window.__KORVEL_INTERNALS__.invoke(args[0], args[1]); } catch (e) { return String(e); }`, [name, args]);

interface PlayerState {
  seconds: number;
  rate: number;
  status: number;
  control: number;
  sound: string;
}

describe('native preview', () => {
  it('plays a clip under the transparent page, below its panels, and pauses on the asked frame', async () => {
    const folder = join(app.box.home, 'native-preview');
    mkdirSync(folder, { recursive: true });
    const clip = join(folder, 'clip.mp4');
    run('ffmpeg', [
      '-v',
      'error',
      '-f',
      'lavfi',
      '-i',
      'testsrc=size=640x360:rate=30:duration=20',
      '-f',
      'lavfi',
      '-i',
      'sine=frequency=440:duration=20',
      '-c:v',
      'libx264',
      '-preset',
      'ultrafast',
      '-pix_fmt',
      'yuv420p',
      '-c:a',
      'aac',
      '-shortest',
      clip,
    ]);
    const plan = {
      fps: 30,
      renderWidth: 640,
      renderHeight: 360,
      duration: 20,
      mediaKey: 'clip-20s',
      lanes: [{ segments: [{ path: clip, sourceStart: 0, duration: 20, timelineStart: 0 }] }],
      instructions: [{ end: 20, layers: [[0, 0]] }],
      audio: [{ path: clip, sourceStart: 0, duration: 20, timelineStart: 0 }],
    };
    const planPath = join(folder, 'plan.json');
    writeFileSync(planPath, JSON.stringify(plan));

    const editor = await app.launch();
    // The hole goes into the preview panel; the page turns transparent from it up to the root, as
    // the preview hook does, and an element of the page lies over the hole's corner.
    const hole = await waitInPage<{ x: number; y: number } | null>(
      editor,
      `
      const panel = document.querySelector('section.panel[data-panel-id="program-monitor"]');
      if (!panel || panel.getBoundingClientRect().width < args[0] + 40) { window.__holeProbe = panel ? JSON.stringify(panel.getBoundingClientRect()) : 'none'; return null; }
      const box = panel.getBoundingClientRect();
      // The monitor's own viewer and controls step aside (its canvas gone, it tells the player to hide
      // its picture once, before the test attaches): the test draws its own hole.
      for (const child of panel.children) child.style.display = 'none';
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const hole = document.createElement('div');
      const x = Math.round(box.left + 20), y = Math.round(box.top + 40);
      hole.style.cssText = 'position:fixed;left:' + x + 'px;top:' + y + 'px;width:' + args[0] + 'px;height:' + args[1] + 'px';
      hole.id = 'native-preview-hole';
      panel.appendChild(hole);
      for (let el = hole; el; el = el.parentElement) {
        el.style.setProperty('background-color', 'transparent', 'important');
        el.style.setProperty('background-image', 'none', 'important');
      }
      const marker = document.createElement('div');
      marker.style.cssText = 'position:fixed;z-index:99999;left:0;top:0;width:6px;height:6px;background:rgb(13,201,77)';
      document.body.appendChild(marker);
      return { x, y };`,
      [HOLE.width, HOLE.height],
    );
    expect(hole, await inPage<string>(editor, 'return String(window.__holeProbe) + " " + innerWidth + "x" + innerHeight;')).not.toBeNull();
    const { x, y } = hole!;

    // The monitor attaches the player when its panel mounts and sends the (empty) plan of the new
    // project; once the player took it, the test takes the player over from a detached view. A player
    // that was never attached refusing a plan is covered by the engine's own tests.
    expect(await waitInPage(editor, `return Number(document.querySelector('section.program-monitor')?.dataset.nativePlans) >= 1;`)).toBe(true);
    await command(editor, 'native_preview_detach');
    expect(await command(editor, 'native_preview_attach', { background: SLOT_RGB.map((v) => v / 255) })).toBe(true);
    expect(await command(editor, 'native_preview_attach', {})).toBe(true);
    expect(await command(editor, 'native_preview_set_timeline', { plan })).toBe(null);
    await command(editor, 'native_preview_set_frame', { x, y, width: HOLE.width, height: HOLE.height, visible: true });
    await command(editor, 'native_preview_play', { fromSeconds: 0.5, rate: 1 });
    const playing = await waitInPage<PlayerState | null>(
      editor,
      `const s = await window.__KORVEL_INTERNALS__.invoke('native_preview_state', {}); return s.control === 2 && s.seconds > 1 ? s : null;`,
    );
    expect(playing).toMatchObject({ status: 2, control: 2, rate: 1 });
    // No sound server under Xvfb: it plays on, silently, and says so.
    expect(['none', 'server']).toContain(playing!.sound);

    // The web view under Xvfb puts the page on the screen a moment after it drew it.
    let first = grabScreen('native-preview-playing-1.png');
    for (let tries = 0; tries < 60 && !pageOrigin(first); tries += 1) {
      await new Promise((r) => setTimeout(r, 250));
      first = grabScreen('native-preview-playing-1.png');
    }
    // From the start again, so the two grabs below fall well inside the clip.
    await command(editor, 'native_preview_play', { fromSeconds: 0.5, rate: 1 });
    await new Promise((r) => setTimeout(r, 500));
    first = grabScreen('native-preview-playing-1.png');
    await new Promise((r) => setTimeout(r, 1000));
    const second = grabScreen('native-preview-playing-2.png');
    const origin = pageOrigin(first);
    expect(origin, 'the page marker reaches the screen').not.toBeNull();
    const left = origin!.x + x;
    const top = origin!.y + y;
    // The inner part of the hole moves between the two grabs.
    const free = (screen: Screen) => crop(screen, left + 8, top + 8, HOLE.width - 16, HOLE.height - 16);
    expect(spread(free(first))).toBeGreaterThan(20);
    expect(meanDifference(free(first), free(second))).toBeGreaterThan(0.5); // a still picture differs by exactly 0
    // The page side, as the web view draws it (the X screen under Xvfb never shows the page).
    writeFileSync(join(SCREENSHOT_DIR, 'native-preview-page.png'), await editor.screenshot());

    // Paused and sought, the hole shows the frame the engine renders at that time.
    await command(editor, 'native_preview_pause');
    await command(editor, 'native_preview_seek', { seconds: 2.0, exact: true });
    const paused = await waitInPage<PlayerState | null>(
      editor,
      `const s = await window.__KORVEL_INTERNALS__.invoke('native_preview_state', {}); return s.control === 0 && s.seconds === 2 ? s : null;`,
    );
    expect(paused).toMatchObject({ seconds: 2, rate: 0, control: 0 });
    // Without a compositing manager (Xvfb) the screen under the web view is brought up to date when
    // the web view repaints there; a change of the hole's outline makes it repaint.
    await new Promise((r) => setTimeout(r, 500));
    await inPage(
      editor,
      `document.getElementById('native-preview-hole').style.outline = '1px solid rgba(0, 0, 0, 0.01)'; await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;`,
    );
    await new Promise((r) => setTimeout(r, 500));
    let still = grabScreen('native-preview-paused.png');
    for (let tries = 0, agreeing = 0; tries < 50 && agreeing < 2; tries += 1) {
      await new Promise((r) => setTimeout(r, 300));
      const again = grabScreen('native-preview-paused.png');
      const same = meanDifference(crop(again, left, top, HOLE.width, HOLE.height), crop(still, left, top, HOLE.width, HOLE.height)) === 0;
      agreeing = same ? agreeing + 1 : 0;
      still = again;
    }
    // The frame is matched at the best place within 12 pixels of the hole's (the picture may sit
    // a rounding away): a coarse pass over every fourth pixel, then the whole hole there.
    const matched = (frame: Buffer) => {
      let best = { difference: Infinity, dx: 0, dy: 0 };
      for (let dy = -12; dy <= 12; dy += 1) {
        for (let dx = -12; dx <= 12; dx += 1) {
          let sum = 0;
          let count = 0;
          for (let row = 0; row < HOLE.height; row += 4) {
            for (let col = 0; col < HOLE.width; col += 4) {
              const i = ((top + dy + row) * still.width + left + dx + col) * 3;
              const j = (row * HOLE.width + col) * 3;
              sum += Math.abs(still.rgb[i] - frame[j]) + Math.abs(still.rgb[i + 1] - frame[j + 1]) + Math.abs(still.rgb[i + 2] - frame[j + 2]);
              count += 3;
            }
          }
          if (sum / count < best.difference) best = { difference: sum / count, dx, dy };
        }
      }
      const shown = crop(still, left + best.dx, top + best.dy, HOLE.width, HOLE.height);
      return meanDifference(shown, frame);
    };
    const atTwo = matched(engineFrame(planPath, 2.0, folder));
    const atThree = matched(engineFrame(planPath, 3.0, folder));
    expect(atTwo).toBeLessThan(6);
    expect(atThree).toBeGreaterThan(atTwo * 2);

    await command(editor, 'native_preview_detach');
    expect(await command(editor, 'native_preview_state')).toMatchObject({ status: 0, seconds: 0 });
  });
});
