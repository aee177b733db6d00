// Times the monitor from an edit to the new picture. The editor opens a project with a ten-second
// clip on V1; the native player shows it paused. Each edit drags the clip's transform box with the
// real pointer (xdotool); the clock starts when the page sees the pointer released. Two figures per
// edit: until the native player accepted the new plan (the page's own mark, same clock), and until the
// X screen inside the monitor's canvas differs from the picture before the edit (polled grabs, so this
// one is coarser by the time of one grab). The reference is FFmpeg seeking and decoding one frame of
// the same clip at the same size, measured in the same run.
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { editorBinary, inPage, makeEditorSandbox, startEditor } from '../../e2e/app/webdriver.mjs';

const build = process.argv[2];
const binary = editorBinary(build);
const edits = Number(process.env.KORVEL_BENCH_RUNS ?? 7);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const load = () =>
  loadavg()
    .map((value) => value.toFixed(2))
    .join(' ');

function run(program, args, env) {
  const result = spawnSync(program, args, { env, maxBuffer: 64 * 1024 * 1024, timeout: 60_000 });
  if (result.status !== 0) throw new Error(`${program} ${args.join(' ')} failed: ${result.stderr?.toString()}`);
  return result.stdout;
}

const sandbox = makeEditorSandbox('korvel-bench-monitor-');
const { home, env } = sandbox;
const media = join(home, 'Videos');
mkdirSync(media, { recursive: true });
const movie = join(media, 'pier.mp4');
run('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=640x360:rate=30:duration=10', '-pix_fmt', 'yuv420p', '-y', movie], env);
mkdirSync(join(home, 'Projects'), { recursive: true });
const projectPath = join(home, 'Projects', 'bench.kvcut');
writeFileSync(
  projectPath,
  JSON.stringify({
    id: 'project_bench_monitor',
    name: 'bench',
    fps: 30,
    tracks: [
      { id: 'v1', type: 'video', name: 'V1 Main Video' },
      { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
    ],
    assets: [{ id: 'asset_pier', type: 'video', name: 'pier', path: movie, storage: 'referenced', durationFrames: 300, durationSeconds: 10, width: 640, height: 360 }],
    clips: [{ id: 'clip_pier', assetId: 'asset_pier', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300, label: 'pier', source: 'user' }],
    markers: [],
  }),
);

const xdotool = (...args) => run('xdotool', args, env).toString().trim();

const waitInPage = async (editor, body, timeoutMs = 60_000) => {
  const started = Date.now();
  for (;;) {
    const value = await inPage(editor, body);
    if (value) return value;
    if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for: ${body}`);
    await new Promise((r) => setTimeout(r, 50));
  }
};

// The canvas area of the X screen as raw RGB.
function grab(area) {
  return run('import', ['-window', 'root', '-crop', `${area.width}x${area.height}+${area.x}+${area.y}`, '+repage', '-depth', '8', 'rgb:-'], env);
}
function differs(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; i += 1) sum += Math.abs(a[i] - b[i]);
  return sum / a.length > 0.5;
}

console.log(`load average before: ${load()}`);
const editor = await startEditor({ binary, args: [projectPath], env, cwd: home, timeoutMs: 30_000 });
const planTimes = [];
const screenTimes = [];
try {
  await waitInPage(editor, `return document.querySelector('section.program-monitor')?.dataset.nativeReady === 'true';`);
  // Select the clip so its transform box shows, and find the page on the screen with the real pointer.
  const window = xdotool('search', '--sync', '--name', '柯維迅裁').split('\n')[0];
  xdotool('windowfocus', '--sync', window);
  await inPage(
    editor,
    `window.__pageOffset = null; window.addEventListener('mousemove', (e) => { window.__pageOffset = { x: e.screenX - e.clientX, y: e.screenY - e.clientY }; });
     window.__released = []; window.addEventListener('pointerup', () => window.__released.push(performance.now()), true); return true;`,
  );
  xdotool('mousemove', '--sync', '400', '300');
  xdotool('mousemove', '--sync', '410', '305');
  const offset = await waitInPage(editor, `return window.__pageOffset;`);
  const move = (x, y) => xdotool('mousemove', '--sync', String(Math.round(x + offset.x)), String(Math.round(y + offset.y)));
  xdotool('key', 'Home');
  xdotool('key', 'd');
  const canvas = await waitInPage(
    editor,
    `const box = document.querySelector('.program-viewer-canvas')?.getBoundingClientRect(); const t = document.querySelector('.program-monitor .preview-transform-box');
     return box && t ? { x: Math.round(box.left), y: Math.round(box.top), width: Math.floor(box.width), height: Math.floor(box.height) } : null;`,
  );
  const area = { x: canvas.x + offset.x + 4, y: canvas.y + offset.y + 4, width: canvas.width - 8, height: canvas.height - 8 };

  for (let edit = 0; edit < edits + 1; edit += 1) {
    const box = await inPage(
      editor,
      `const b = document.querySelector('.program-monitor .preview-transform-box').getBoundingClientRect(); return { x: b.left + b.width / 2, y: b.top + b.height / 2 };`,
    );
    const plansBefore = await inPage(editor, `return performance.getEntriesByName('korvel-native-plan-loaded').length;`);
    // The picture settled before the edit: two grabs in a row agree.
    let before = grab(area);
    for (let tries = 0; tries < 40; tries += 1) {
      await new Promise((r) => setTimeout(r, 100));
      const again = grab(area);
      const same = !differs(before, again);
      before = again;
      if (same) break;
    }
    const dx = edit % 2 === 0 ? 60 : -60;
    move(box.x, box.y);
    xdotool('mousedown', '1');
    for (let step = 1; step <= 6; step += 1) move(box.x + (dx * step) / 6, box.y);
    xdotool('mouseup', '1');
    const released = await waitInPage(editor, `return window.__released.length > 0 ? window.__released.at(-1) : null;`);
    const releasedWall = await inPage(editor, `return performance.timeOrigin + ${released};`);
    // The new picture on the screen.
    let screenAt = null;
    for (let tries = 0; tries < 200 && screenAt === null; tries += 1) {
      const now = grab(area);
      if (differs(before, now)) screenAt = Date.now();
    }
    const loaded = await waitInPage(
      editor,
      `const marks = performance.getEntriesByName('korvel-native-plan-loaded'); return marks.length > ${plansBefore} ? marks[${plansBefore}].startTime : null;`,
    );
    await inPage(editor, `window.__released = []; return true;`);
    // The first edit warms the caches and is left out.
    if (edit === 0) continue;
    planTimes.push(loaded - released);
    if (screenAt !== null) screenTimes.push(screenAt - releasedWall);
    console.log(
      `edit ${edit}: plan accepted ${(loaded - released).toFixed(0)} ms, new picture on screen ${screenAt === null ? 'not seen' : `${(screenAt - releasedWall).toFixed(0)} ms`}`,
    );
  }
} finally {
  await editor.close();
}

// Reference: FFmpeg seeking to 2 s of the same clip and decoding one frame at the canvas size.
const refs = [];
for (let i = 0; i < 5; i += 1) {
  const started = process.hrtime.bigint();
  run('ffmpeg', ['-v', 'error', '-ss', '2', '-i', movie, '-frames:v', '1', '-vf', 'scale=640:360', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], env);
  refs.push(Number(process.hrtime.bigint() - started) / 1e6);
}
sandbox.remove();

console.log(`edit → plan accepted by the native player, median of ${planTimes.length}: ${median(planTimes).toFixed(0)} ms`);
console.log(`edit → new picture in the monitor on the screen, median of ${screenTimes.length}: ${screenTimes.length ? median(screenTimes).toFixed(0) : 'n/a'} ms`);
console.log(`reference: ffmpeg seek + decode of one frame of the clip, median of ${refs.length}: ${median(refs).toFixed(0)} ms`);
console.log(`load average after: ${load()}`);
