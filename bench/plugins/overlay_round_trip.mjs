// The plug-in preview overlay's round trip per 1280×720 frame: the page sends one RGBA frame to the
// core's exec plug-in command (the real editor, driven through WebDriver, with a pass-through plug-in
// in the user's plug-in folder) and gets the processed frame back; beside it, the bare pipe: the same
// plug-in fed frames back to back by the render tool's exec-effects. Prints both and their ratio.
// Usage: node overlay_round_trip.mjs <build folder>
import { spawnSync } from 'node:child_process';
import { chmodSync, closeSync, copyFileSync, mkdirSync, mkdtempSync, openSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { editorBinary, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE } from '../../e2e/app/webdriver.mjs';

const build = resolve(process.argv[2] ?? 'build');
const runs = Number(process.env.RUNS ?? 30);
const pipeFrames = Number(process.env.FRAMES ?? 120);
const [width, height] = [1280, 720];
const manifest = (id) => JSON.stringify({ schema: 1, id, name: id, version: '1', kind: 'video-effect', exec: 'passthrough', groups: [], params: [] });

function installPassThrough(root) {
  const folder = join(root, 'bench.passthrough');
  mkdirSync(folder, { recursive: true, mode: 0o755 });
  copyFileSync(join(build, 'preview', 'exec_plugin_fake'), join(folder, 'passthrough'));
  chmodSync(join(folder, 'passthrough'), 0o755);
  writeFileSync(join(folder, 'plugin.json'), manifest('bench.passthrough'));
}

const pageScript = `
  const done = arguments[arguments.length - 1];
  const [runs, width, height] = [arguments[0], arguments[1], arguments[2]];
  const bridge = window.__KORVEL_INTERNALS__;
  const frame = new Uint8Array(width * height * 4);
  for (let i = 0; i < frame.length; i += 1) frame[i] = (i * 7) & 255;
  const headers = { 'x-plugin-id': 'bench.passthrough', 'x-width': String(width), 'x-height': String(height), 'x-frames': '1', 'x-frame-index': '0', 'x-params': '%7B%7D' };
  const once = async () => {
    const back = await bridge.invoke('run_effect_plugin_frame', frame, { headers });
    if (!(back instanceof ArrayBuffer) || back.byteLength < frame.length) throw new Error('short answer ' + (back && back.byteLength));
  };
  (async () => {
    await once();
    await once();
    const took = [];
    for (let i = 0; i < runs; i += 1) {
      const start = performance.now();
      await once();
      took.push(performance.now() - start);
    }
    took.sort((a, b) => a - b);
    return { median: took[Math.floor(took.length / 2)], min: took[0], max: took[took.length - 1] };
  })().then((r) => done(JSON.stringify(r)), (e) => done(JSON.stringify({ error: String(e) })));
`;

async function overlayRoundTrip() {
  const box = makeEditorSandbox('korvel-overlay-bench-');
  installPassThrough(join(box.env.XDG_DATA_HOME, '柯維迅裁', 'Plugins'));
  const editor = await startEditor({ binary: editorBinary(build), env: box.env, cwd: box.home, timeoutMs: 60000 });
  try {
    if ((await editor.executeAsync(WAIT_FOR_BRIDGE)) !== true) throw new Error('the editor page did not come up');
    const result = JSON.parse(await editor.executeAsync(pageScript, [runs, width, height]));
    if (result.error) throw new Error(result.error);
    return result;
  } finally {
    await editor.close();
    box.remove();
  }
}

function barePipe() {
  const work = mkdtempSync(join(tmpdir(), 'korvel-pipe-bench-'));
  try {
    installPassThrough(join(work, 'plugins'));
    const frames = join(work, 'frames.rgba');
    const made = spawnSync('ffmpeg', [
      '-v',
      'error',
      '-f',
      'lavfi',
      '-i',
      `testsrc2=size=${width}x${height}:rate=30`,
      '-frames:v',
      String(pipeFrames),
      '-pix_fmt',
      'rgba',
      '-f',
      'rawvideo',
      '-y',
      frames,
    ]);
    if (made.status !== 0) throw new Error(`could not make frames: ${made.stderr}`);
    const tool = join(build, 'engine', 'korvel-native-render');
    const args = ['exec-effects', '--width', String(width), '--height', String(height), '--effects', '[{"pluginId":"bench.passthrough"}]'];
    const env = { ...process.env, KORVEL_PLUGIN_DIRS: join(work, 'plugins') };
    const pipeOnce = () => {
      const input = openSync(frames, 'r');
      try {
        return spawnSync(tool, args, { env, stdio: [input, 'ignore', 'pipe'] });
      } finally {
        closeSync(input);
      }
    };
    pipeOnce();
    const start = performance.now();
    const run = pipeOnce();
    const took = performance.now() - start;
    if (run.status !== 0) throw new Error(`exec-effects failed: ${run.stderr}`);
    return took / pipeFrames;
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

const page = await overlayRoundTrip();
const pipe = barePipe();
console.log(`plug-in preview overlay, one ${width}×${height} RGBA frame through a pass-through exec plug-in`);
console.log(
  `  page → core → plug-in → page (run_effect_plugin_frame), median of ${runs}: ${page.median.toFixed(2)} ms (min ${page.min.toFixed(2)}, max ${page.max.toFixed(2)})`,
);
console.log(`  bare pipe (render tool exec-effects, ${pipeFrames} frames back to back):     ${pipe.toFixed(2)} ms per frame`);
console.log(`  ratio overlay / bare pipe: ${(page.median / pipe).toFixed(2)}`);
