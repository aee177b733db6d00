// Times round trips over the page↔core bridge of the real editor, driven through WebDriver:
// an 8 MB raw body page→core→page and a small JSON command, each the median of many runs, beside
// a plain in-page copy of an ArrayBuffer of the same size.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startEditor, WAIT_FOR_BRIDGE } from '../../e2e/app/webdriver.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const binary = join(buildDir, 'app', 'korvel_ai_basic_editor');
const runs = Number(process.env.KORVEL_BENCH_RUNS ?? 25);

const sandbox = mkdtempSync(join(tmpdir(), 'korvel-bench-'));
mkdirSync(join(sandbox, 'home'));
const env = {
  ...process.env,
  HOME: join(sandbox, 'home'),
  XDG_DATA_HOME: join(sandbox, 'data'),
  XDG_CONFIG_HOME: join(sandbox, 'config'),
  XDG_CACHE_HOME: join(sandbox, 'cache'),
  XDG_STATE_HOME: join(sandbox, 'state'),
};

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

let editor;
try {
  editor = await startEditor({ binary, env, cwd: env.HOME, timeoutMs: 120000 });
  if ((await editor.executeAsync(WAIT_FOR_BRIDGE)) !== true) throw new Error('the editor page did not come up');
  const result = JSON.parse(await editor.executeAsync(pageScript, [runs]));
  if (result.error) throw new Error(result.error);
  const ms = (value) => `${value.toFixed(2)} ms`;
  console.log(`bridge round trips, median of ${runs} runs`);
  console.log(`  8 MB raw body page→core→page        ${ms(result.raw)}   (in-page ArrayBuffer copy of 8 MB: ${ms(result.copy)})`);
  console.log(`  small JSON command (interface thread) ${ms(result.json)}`);
  console.log(`  small JSON command (worker pool)      ${ms(result.jsonBackground)}`);
} finally {
  await editor?.close();
  rmSync(sandbox, { recursive: true, force: true });
}
