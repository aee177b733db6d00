// Times the editor from process start to the root page's first paint, and weighs the page's main
// bundle. Each launch starts the editor under WebKitWebDriver with a fresh home; the page's own paint
// timing and the first animation frame after the root mounted are compared with the editor process's
// start time as the kernel recorded it, all on the wall clock.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { editorBinary, makeEditorSandbox, startEditor } from '../../e2e/app/webdriver.mjs';

const build = process.argv[2];
const binary = editorBinary(build);
const launches = Number(process.env.KORVEL_BENCH_RUNS ?? 5);

// When a process started, in wall-clock milliseconds: its start in clock ticks after boot (100 a
// second on Linux) plus the boot time. The boot time comes from the uptime, which has hundredths of a
// second: /proc/stat's btime is whole seconds and would put every start up to a second too early.
function processStartMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const ticks = Number(fields[19]);
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  const boot = Date.now() - uptime * 1000;
  return boot + ticks * 10;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// Waits in the page for the root to mount and answers the wall-clock time of its first paint.
const paintScript = `
  const done = arguments[arguments.length - 1];
  (async () => {
    const started = Date.now();
    const ready = () => performance.getEntriesByName('korvel-root-mounted').length > 0 &&
      performance.getEntriesByType('paint').length > 0;
    while (!ready() && Date.now() - started < 20000) await new Promise((r) => setTimeout(r, 10));
    const paint = performance.getEntriesByType('paint');
    const contentful = paint.find((entry) => entry.name === 'first-contentful-paint') ?? paint[0];
    const mounted = performance.getEntriesByName('korvel-root-mounted')[0];
    return {
      paint: contentful ? performance.timeOrigin + contentful.startTime : null,
      mounted: mounted ? performance.timeOrigin + mounted.startTime : null,
      kind: contentful ? contentful.name : 'none',
      origin: performance.timeOrigin,
      loaded: performance.getEntriesByType('navigation')[0]?.domContentLoadedEventEnd ?? null,
    };
  })().then((r) => done(JSON.stringify(r)), (e) => done(JSON.stringify({ error: String(e) })));
`;

// One home for all launches, as a user has: the first launch fills the caches a fresh home lacks (the
// media framework's plug-in registry, the web view's stores) and is reported apart; the next ones
// are the figure.
async function launch(sandbox) {
  const editor = await startEditor({ binary, env: sandbox.env, cwd: sandbox.home, timeoutMs: 30_000 });
  try {
    const spawned = processStartMs(editor.appPid);
    const answer = JSON.parse(await editor.executeAsync(paintScript));
    if (answer.error) throw new Error(answer.error);
    return {
      navigation: answer.origin - spawned,
      domReady: answer.loaded,
      paint: answer.paint === null ? null : answer.paint - spawned,
      mounted: answer.mounted === null ? null : answer.mounted - spawned,
      kind: answer.kind,
    };
  } finally {
    await editor.close();
  }
}

// Start-up figures depend on how busy the machine is, so the load average goes with them.
const load = () => loadavg().map((value) => value.toFixed(2)).join(' ');
console.log(`load average before: ${load()}`);
const sandbox = makeEditorSandbox('korvel-bench-paint-');
const first = await launch(sandbox);
console.log(`first launch in a fresh home: first paint ${first.paint?.toFixed(0) ?? 'n/a'} ms after process start`);
const results = [];
for (let i = 0; i < launches; i += 1) results.push(await launch(sandbox));
sandbox.remove();

const navigations = results.map((r) => r.navigation);
const ready = results.map((r) => r.domReady).filter((v) => v !== null);
console.log(`process start → page navigation start, median: ${median(navigations).toFixed(0)} ms; navigation → DOM ready: ${ready.length ? median(ready).toFixed(0) : 'n/a'} ms`);
const paints = results.map((r) => r.paint).filter((v) => v !== null);
const mounts = results.map((r) => r.mounted).filter((v) => v !== null);
console.log(`process start → first paint (${results[0]?.kind}), median of ${paints.length}: ${paints.length ? median(paints).toFixed(0) : 'n/a'} ms`);
console.log(`process start → root mounted and painted, median of ${mounts.length}: ${mounts.length ? median(mounts).toFixed(0) : 'n/a'} ms`);
// The page's own share (from its navigation start), apart from the native start before it.
const pagePart = results.filter((r) => r.paint !== null).map((r) => r.paint - r.navigation);
console.log(`page navigation start → first paint, median of ${pagePart.length}: ${pagePart.length ? median(pagePart).toFixed(0) : 'n/a'} ms`);
console.log(`load average after: ${load()}`);

// The main bundle: the script the editor page loads as its module entry.
const web = join(build, 'web');
const html = readFileSync(join(web, 'index.html'), 'utf8');
const entry = /<script type="module"[^>]*src="\.?\/?([^"]+)"/.exec(html)?.[1];
if (!entry) throw new Error('no module script in the built editor page');
const code = readFileSync(join(web, entry));
console.log(`main bundle ${entry}: ${(code.length / 1024).toFixed(1)} KiB, gzip ${(gzipSync(code, { level: 9 }).length / 1024).toFixed(1)} KiB`);
const css = readdirSync(join(web, 'assets')).filter((name) => name.endsWith('.css'));
const cssBytes = css.reduce((sum, name) => sum + statSync(join(web, 'assets', name)).size, 0);
const cssGzip = css.reduce((sum, name) => sum + gzipSync(readFileSync(join(web, 'assets', name)), { level: 9 }).length, 0);
console.log(`style sheets: ${(cssBytes / 1024).toFixed(1)} KiB, gzip ${(cssGzip / 1024).toFixed(1)} KiB`);
