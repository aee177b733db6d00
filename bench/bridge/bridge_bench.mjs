// Times round trips over the page↔core bridge of the real editor, driven through WebDriver:
// an 8 MB raw body page→core→page and a small JSON command, each the median of many runs, beside
// a plain in-page copy of an ArrayBuffer of the same size; then 1080p raw-frame commands (one and
// five frames, headers checked and the frame answered in the frame reply layout by the command
// bridge) beside the plain transport echo of the same body.
import { editorBinary, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE } from '../../e2e/app/webdriver.mjs';

const binary = editorBinary(process.argv[2]);
const runs = Number(process.env.KORVEL_BENCH_RUNS ?? 25);
const sandbox = makeEditorSandbox('korvel-bench-');

const pageScript = `
  const done = arguments[arguments.length - 1];
  const runs = arguments[0];
  const size = 8 * 1024 * 1024;
  const bridge = window.__KORVEL_INTERNALS__;
  const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
  async function time(fn) {
    await fn();  // warm-up
    const took = [];
    for (let i = 0; i < runs; i += 1) {
      const start = performance.now();
      await fn();
      took.push(performance.now() - start);
    }
    return median(took);
  }
  (async () => {
    const body = new Uint8Array(size);
    for (let i = 0; i < size; i += 4096) body[i] = i & 255;
    let sink = 0;
    const raw = await time(async () => {
      const back = await bridge.invoke('diagnostics_echo', body, { headers: { 'x-width': '2048', 'x-height': '1024' } });
      if (back.byteLength !== size) throw new Error('short answer ' + back.byteLength);
    });
    const json = await time(() => bridge.invoke('take_pending_project_open_files'));
    const jsonBackground = await time(() => bridge.invoke('diagnostics_echo', { frame: 1 }));
    const copy = await time(async () => { const c = body.buffer.slice(0); sink += new Uint8Array(c)[4096]; });

    return { raw, json, jsonBackground, copy, sink };
  })().then((r) => done(JSON.stringify(r)), (e) => done(JSON.stringify({ error: String(e) })));
`;

// One 1080p raw-frame measurement: `count` frames sent to the bridge's frame command (answered with
// one frame in the frame reply layout) and, alternately, to the plain transport echo. Each call of
// this script stays well inside WebDriver's script time-out.
const frameScript = `
  const done = arguments[arguments.length - 1];
  const [runs, count] = [arguments[0], arguments[1]];
  const bridge = window.__KORVEL_INTERNALS__;
  const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
  const frameBytes = 1920 * 1080 * 4;
  const headers = {
    'x-plugin-id': 'bench', 'x-width': '1920', 'x-height': '1080', 'x-frames': String(count),
    'x-frame-index': String(count - 1), 'x-params': '%7B%7D',
  };
  const body = new Uint8Array(frameBytes * count);
  for (let i = 0; i < body.length; i += 4096) body[i] = i & 255;
  const viaBridge = async () => {
    const back = await bridge.invoke('diagnostics_frame_echo', body, { headers });
    if (back.byteLength !== 4 + 2 + frameBytes) throw new Error('short frame answer ' + back.byteLength);
  };
  const plain = async () => {
    const back = await bridge.invoke('diagnostics_echo', body, { headers });
    if (back.byteLength !== body.length) throw new Error('short answer ' + back.byteLength);
  };
  (async () => {
    await viaBridge();
    await plain();  // warm-up
    const took = { bridge: [], plain: [] };
    for (let i = 0; i < runs; i += 1) {
      let start = performance.now();
      await viaBridge();
      took.bridge.push(performance.now() - start);
      start = performance.now();
      await plain();
      took.plain.push(performance.now() - start);
    }
    return { bridge: median(took.bridge), plain: median(took.plain) };
  })().then((r) => done(JSON.stringify(r)), (e) => done(JSON.stringify({ error: String(e) })));
`;
const frameRuns = Number(process.env.KORVEL_BENCH_FRAME_RUNS ?? 7);

let editor;
try {
  editor = await startEditor({ binary, env: sandbox.env, cwd: sandbox.home, timeoutMs: 120000 });
  if ((await editor.executeAsync(WAIT_FOR_BRIDGE)) !== true) throw new Error('the editor page did not come up');
  const result = JSON.parse(await editor.executeAsync(pageScript, [runs]));
  if (result.error) throw new Error(result.error);
  const ms = (value) => `${value.toFixed(2)} ms`;
  console.log(`bridge round trips, median of ${runs} runs`);
  console.log(`  8 MB raw body page→core→page        ${ms(result.raw)}   (in-page ArrayBuffer copy of 8 MB: ${ms(result.copy)})`);
  console.log(`  small JSON command (interface thread) ${ms(result.json)}`);
  console.log(`  small JSON command (worker pool)      ${ms(result.jsonBackground)}`);
  const share = (bridge, plain) => `${(((bridge - plain) / plain) * 100).toFixed(1)}%`;
  const frames = {};
  for (const count of [1, 5]) {
    frames[count] = JSON.parse(await editor.executeAsync(frameScript, [frameRuns, count]));
    if (frames[count].error) throw new Error(frames[count].error);
  }
  const [one, five] = [frames[1], frames[5]];
  console.log(`1080p raw-frame command round trips, median of ${frameRuns} runs (headers checked, one frame answered in the frame reply layout)`);
  console.log(`  1080p raw frame command, 1 frame     ${ms(one.bridge)}   (plain transport echo of the same body: ${ms(one.plain)}; bridge adds ${share(one.bridge, one.plain)})`);
  console.log(`  1080p raw frame command, 5 frames    ${ms(five.bridge)}   (plain transport echo of the same body, all 5 frames back: ${ms(five.plain)})`);
} finally {
  await editor?.close();
  sandbox.remove();
}
