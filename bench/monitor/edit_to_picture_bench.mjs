// Times the monitor from an edit to the new picture. The editor opens a project with a ten-second
// clip on V1; the native player shows it paused. Each edit drags the clip's transform box with the
// real pointer (xdotool): a step past the drag threshold, then three steps, each waiting for the
// picture to follow, then the release. The X screen inside the monitor's canvas is filmed all along
// (FFmpeg grabbing it 60 times a second, under a compositing manager; the transform box is not drawn,
// so only the native picture changes there), so a picture's time is when its grab arrived. Two figures:
// from each pointer move the page sees while dragging to the first picture that differs from the
// one before it, and from the release to the picture the monitor ends on (the first grab after the
// release from which on the screen shows what it shows once everything settled). Beside them the
// page's own marks after the release: plan written, sent, accepted by the native player, seek sent.
// Edits take turns between the editor as it is and the same with the gesture's plans held back in
// the page (the picture then follows only the committed plan, as before steps were shown); each
// side's first edit warms the caches and is left out.
// The reference is FFmpeg seeking and decoding one frame of the same clip at the same size,
// measured in the same run.
import { spawn, spawnSync } from 'node:child_process';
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

// The canvas area of the X screen, filmed all along: FFmpeg grabs it 60 times a second and each
// picture is kept, every fourth pixel of every fourth row, with the time it arrived here.
const SHOT_STEP = 4;
function filmScreen(area) {
  const width = area.width - (area.width % 2);
  const height = area.height - (area.height % 2);
  const size = width * height * 3;
  const film = { shots: [], failed: null };
  const ffmpeg = spawn(
    'ffmpeg',
    [
      '-v',
      'error',
      '-f',
      'x11grab',
      '-draw_mouse',
      '0',
      '-framerate',
      '60',
      '-video_size',
      `${width}x${height}`,
      '-i',
      `${env.DISPLAY}+${area.x},${area.y}`,
      '-pix_fmt',
      'rgb24',
      '-f',
      'rawvideo',
      '-',
    ],
    { env, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let pending = Buffer.alloc(0);
  let parts = [];
  let partsLength = 0;
  ffmpeg.stdout.on('data', (chunk) => {
    parts.push(chunk);
    partsLength += chunk.length;
    if (pending.length + partsLength < size) return;
    pending = Buffer.concat([pending, ...parts]);
    parts = [];
    partsLength = 0;
    while (pending.length >= size) {
      const at = Date.now();
      const picture = pending.subarray(0, size);
      const small = Buffer.alloc(Math.ceil(width / SHOT_STEP) * Math.ceil(height / SHOT_STEP) * 3);
      let o = 0;
      for (let y = 0; y < height; y += SHOT_STEP) {
        for (let x = 0; x < width; x += SHOT_STEP) {
          const i = (y * width + x) * 3;
          small[o++] = picture[i];
          small[o++] = picture[i + 1];
          small[o++] = picture[i + 2];
        }
      }
      film.shots.push({ at, small });
      if (film.shots.length > 1200) film.shots.splice(0, 600);
      pending = pending.subarray(size);
    }
  });
  ffmpeg.stderr.on('data', (chunk) => {
    film.failed = (film.failed ?? '') + chunk.toString();
  });
  film.stop = () => ffmpeg.kill('SIGTERM');
  return film;
}
function differs(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; i += 1) sum += Math.abs(a[i] - b[i]);
  return sum / a.length > 0.5;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The last shot that arrived, once one has.
async function lastShot(film) {
  for (let tries = 0; tries < 100 && film.shots.length === 0; tries += 1) await sleep(50);
  if (film.shots.length === 0) throw new Error(`the screen is not being filmed: ${film.failed ?? 'no pictures'}`);
  return film.shots.at(-1);
}
// The first shot that arrived after `since` (wall clock) and differs from `picture`, waiting up to `timeoutMs`.
async function firstChangeAfter(film, since, picture, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const shot = film.shots.find((candidate) => candidate.at > since && differs(candidate.small, picture));
    if (shot) return shot.at;
    if (Date.now() > deadline) return null;
    await sleep(10);
  }
}
// The picture once it holds still: two shots 150 ms apart agree.
async function settledShot(film) {
  let before = await lastShot(film);
  for (let tries = 0; tries < 40; tries += 1) {
    await sleep(150);
    const again = film.shots.at(-1);
    if (!differs(before.small, again.small)) return again;
    before = again;
  }
  return before;
}

const marksSince = (names, since) =>
  `const out = {}; for (const name of ${JSON.stringify(names)}) { const m = performance.getEntriesByName(name).filter((e) => e.startTime >= ${since}); out[name] = m.length ? m[0].startTime : null; } return out;`;
const fmt = (value) => (value === null || value === undefined ? '–' : `${value.toFixed(0)}`);

console.log(`load average before: ${load()}`);
// A compositing manager, as on a desktop: without one, the X server shows what the native slot
// draws under the transparent web view only where the web view paints again.
const compositor = spawn('xcompmgr', [], { env, stdio: 'ignore' });
await sleep(300);
const editor = await startEditor({ binary, args: [projectPath], env, cwd: home, timeoutMs: 30_000 });
// Two sides, edit by edit in turn: the editor as it is (each step of the drag shown by the player at
// once), and the same with the gesture's plans held back in the page (the picture follows the
// committed plan only, as the monitor did before it showed steps).
const SIDES = ['steps shown', 'steps held back'];
const figures = SIDES.map(() => ({ release: [], move: [], movesUnseen: 0, wrongFinal: 0, live: {} }));
let film = null;
try {
  await waitInPage(editor, `return document.querySelector('section.program-monitor')?.dataset.nativeReady === 'true';`);
  // Select the clip so its transform box shows, and find the page on the screen with the real pointer.
  const window = xdotool('search', '--sync', '--name', '柯維迅裁').split('\n')[0];
  xdotool('windowfocus', '--sync', window);
  await inPage(
    editor,
    `window.__pageOffset = null; window.addEventListener('mousemove', (e) => { window.__pageOffset = { x: e.screenX - e.clientX, y: e.screenY - e.clientY }; });
     window.__released = []; window.addEventListener('pointerup', () => window.__released.push(performance.now()), true);
     window.__moves = []; window.addEventListener('pointermove', (e) => { if (e.buttons) window.__moves.push(performance.now()); }, true);
     window.__dragging = false; window.addEventListener('pointerdown', () => (window.__dragging = true), true); window.addEventListener('pointerup', () => (window.__dragging = false), true);
     // Holding the gesture's plans back: a plan command made while the pointer is down is answered at once and never reaches the player.
     window.__holdSteps = false; const send = window.fetch.bind(window);
     window.fetch = (url, init) => window.__holdSteps && window.__dragging && String(url).includes('native_preview_set_timeline') ? Promise.resolve(new Response('null', { headers: { 'Content-Type': 'application/json' } })) : send(url, init);
     return true;`,
  );
  xdotool('mousemove', '--sync', '400', '300');
  xdotool('mousemove', '--sync', '410', '305');
  const offset = await waitInPage(editor, `return window.__pageOffset;`);
  const move = (x, y) =>
    new Promise((resolve, reject) => {
      const child = spawn('xdotool', ['mousemove', '--sync', String(Math.round(x + offset.x)), String(Math.round(y + offset.y))], { env, stdio: 'ignore' });
      child.on('error', reject);
      child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xdotool exited ${code}`))));
    });
  xdotool('key', 'Home');
  xdotool('key', 'd');
  const canvas = await waitInPage(
    editor,
    `const box = document.querySelector('.program-viewer-canvas')?.getBoundingClientRect(); const t = document.querySelector('.program-monitor .preview-transform-box');
     return box && t ? { x: Math.round(box.left), y: Math.round(box.top), width: Math.floor(box.width), height: Math.floor(box.height) } : null;`,
  );
  // The transform box, its snap lines and readout stay in place for the pointer but are not drawn:
  // what the film sees change is the native player's picture alone.
  await inPage(
    editor,
    `const style = document.createElement('style'); style.textContent = '.program-monitor .preview-transform-overlay, .program-monitor .preview-transform-overlay * { opacity: 0 !important; }'; document.head.append(style); return true;`,
  );
  const area = { x: canvas.x + offset.x + 4, y: canvas.y + offset.y + 4, width: canvas.width - 8, height: canvas.height - 8 };
  film = filmScreen(area);
  const timeOrigin = await inPage(editor, `return performance.timeOrigin;`);
  const wall = (pageTime) => timeOrigin + pageTime;

  for (let edit = 0; edit < 2 * edits + 2; edit += 1) {
    const side = edit % SIDES.length;
    const out = figures[side];
    await inPage(editor, `window.__holdSteps = ${side === 1}; return true;`);
    const box = await inPage(
      editor,
      `const b = document.querySelector('.program-monitor .preview-transform-box').getBoundingClientRect(); return { x: b.left + b.width / 2, y: b.top + b.height / 2 };`,
    );
    // The picture settled before the edit.
    let shown = (await settledShot(film)).small;
    const beforeEdit = shown;
    const dx = Math.floor(edit / 2) % 2 === 0 ? 60 : -60;
    await move(box.x, box.y);
    const pressed = await inPage(editor, `return performance.now();`);
    await new Promise((r) => spawn('xdotool', ['mousedown', '1'], { env, stdio: 'ignore' }).on('exit', r));
    // The drag: a step past the drag threshold, then three steps, each waiting for the picture to follow.
    await move(box.x + dx / 12, box.y);
    const editMoves = [];
    for (let step = 1; step <= 3; step += 1) {
      const movesBefore = await inPage(editor, `return window.__moves.length;`);
      await move(box.x + (dx * step) / 3, box.y);
      const movedPage = await waitInPage(editor, `return window.__moves.length > ${movesBefore} ? window.__moves[${movesBefore}] : null;`);
      const movedAt = wall(movedPage);
      const changedAt = await firstChangeAfter(film, movedAt, shown, 1500);
      editMoves.push(changedAt === null ? null : changedAt - movedAt);
      const steps = await inPage(editor, marksSince(['korvel-native-live-sent', 'korvel-native-live-loaded'], movedPage));
      for (const [name, key] of [
        ['korvel-native-live-sent', 'sent'],
        ['korvel-native-live-loaded', 'accepted'],
      ]) {
        if (steps[name] !== null && edit >= 2) (out.live[key] ??= []).push(steps[name] - movedPage);
      }
      if (changedAt !== null) shown = (await settledShot(film)).small;
    }
    await inPage(editor, `window.__released = []; return true;`);
    await new Promise((r) => spawn('xdotool', ['mouseup', '1'], { env, stdio: 'ignore' }).on('exit', r));
    const released = await waitInPage(editor, `return window.__released.length > 0 ? window.__released.at(-1) : null;`);
    const releasedWall = wall(released);
    const planLoaded = await waitInPage(
      editor,
      `const marks = performance.getEntriesByName('korvel-native-plan-loaded').filter((e) => e.startTime >= ${released}); return marks.length ? marks[0].startTime : null;`,
    );
    await sleep(700);
    const final = await settledShot(film);
    // The first shot after the release from which on the screen shows the final picture.
    const after = film.shots.filter((shot) => shot.at > releasedWall);
    let finalAt = null;
    for (let i = after.length - 1; i >= 0 && !differs(after[i].small, final.small); i -= 1) finalAt = after[i].at;
    if (process.env.KORVEL_BENCH_DUMP) {
      const w = Math.ceil((area.width - (area.width % 2)) / SHOT_STEP);
      const h = Math.ceil((area.height - (area.height % 2)) / SHOT_STEP);
      const ppm = (small) => Buffer.concat([Buffer.from(`P6 ${w} ${h} 255\n`), small]);
      writeFileSync(join(process.env.KORVEL_BENCH_DUMP, `edit${edit}-final.ppm`), ppm(final.small));
      writeFileSync(join(process.env.KORVEL_BENCH_DUMP, `edit${edit}-first.ppm`), ppm(after[0].small));
      writeFileSync(join(process.env.KORVEL_BENCH_DUMP, `edit${edit}-before.ppm`), ppm(beforeEdit));
      console.log(`edit ${edit}: the final picture ${differs(beforeEdit, final.small) ? 'differs from' : 'is'} the one before the edit`);
    }
    const steps = await inPage(
      editor,
      marksSince(['korvel-native-plan-written', 'korvel-native-plan-sent', 'korvel-native-plan-loaded', 'korvel-native-seek-sent'], released),
    );
    // The first edit of each side warms the caches and is left out.
    if (edit < 2) continue;
    if (finalAt === null) out.wrongFinal += 1;
    else out.release.push(finalAt - releasedWall);
    for (const value of editMoves) {
      if (value === null) out.movesUnseen += 1;
      else out.move.push(value);
    }
    const live = await inPage(
      editor,
      `return ['korvel-native-live-sent', 'korvel-native-live-loaded'].map((name) => performance.getEntriesByName(name).filter((e) => e.startTime >= ${pressed} && e.startTime < ${released}).length);`,
    );
    const rel = (name) => (steps[name] === null ? null : steps[name] - released);
    console.log(
      `edit ${edit >> 1} (${SIDES[side]}): gesture plans sent ${live[0]}, accepted ${live[1]}; moves → picture ${editMoves.map((v) => (v === null ? 'not seen' : `${v.toFixed(0)} ms`)).join(', ')}; ` +
        `release → plan written ${fmt(rel('korvel-native-plan-written'))}, sent ${fmt(rel('korvel-native-plan-sent'))}, accepted ${fmt(planLoaded - released)}, seek sent ${fmt(rel('korvel-native-seek-sent'))}, ` +
        `final picture on screen ${finalAt === null ? 'not seen' : `${(finalAt - releasedWall).toFixed(0)}`} ms`,
    );
  }
} finally {
  film?.stop();
  await editor.close();
  compositor.kill('SIGTERM');
}

// Reference: FFmpeg seeking to 2 s of the same clip and decoding one frame at the canvas size.
const refs = [];
for (let i = 0; i < 5; i += 1) {
  const started = process.hrtime.bigint();
  run('ffmpeg', ['-v', 'error', '-ss', '2', '-i', movie, '-frames:v', '1', '-vf', 'scale=640:360', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], env);
  refs.push(Number(process.hrtime.bigint() - started) / 1e6);
}
sandbox.remove();

const ms = (values) => (values && values.length ? `${median(values).toFixed(0)} ms` : 'n/a');
for (const [index, name] of SIDES.entries()) {
  const out = figures[index];
  console.log(`${name}:`);
  console.log(
    `  pointer move while dragging → new picture in the monitor on the screen, median of ${out.move.length}: ${ms(out.move)} (moves with no new picture within 1.5 s: ${out.movesUnseen})`,
  );
  console.log(`  pointer move while dragging → the gesture's plan sent, median ${ms(out.live.sent)}; accepted by the native player, median ${ms(out.live.accepted)}`);
  console.log(
    `  release → final picture in the monitor on the screen, median of ${out.release.length}: ${ms(out.release)} (edits whose final picture never showed: ${out.wrongFinal})`,
  );
}
const [shownSide, heldSide] = figures;
if (shownSide.release.length && heldSide.release.length) {
  console.log(`release → final picture, steps shown / held back: ${(median(shownSide.release) / median(heldSide.release)).toFixed(2)}`);
}
console.log(`reference: ffmpeg seek + decode of one frame of the clip, median of ${refs.length}: ${median(refs).toFixed(0)} ms`);
console.log(`load average after: ${load()}`);
