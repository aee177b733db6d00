// Times the editor from process start to the root page's first paint, phase by phase, and weighs the
// page's scripts. Each launch starts the editor under WebKitWebDriver; the page's own paint timing and
// marks and the core's start-up marks (KORVEL_STARTUP_TRACE) are compared with the editor process's
// start time as the kernel recorded it, all on the wall clock.
//
// Given a second build folder, the two builds take turns launch by launch (each in a home of its own)
// and the medians of both are printed side by side with their ratio. An older build without the
// start-up marks shows only the page's figures.
import { existsSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { editorBinary, makeEditorSandbox, startEditor } from '../../e2e/app/webdriver.mjs';

const builds = process.argv.slice(2);
if (builds.length === 0 || builds.length > 2) throw new Error('usage: first_paint_bench.mjs <build folder> [<build folder to compare>]');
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

// Waits in the page for the root to mount and paint, and answers the wall-clock times of the page's
// navigation, its marks and its first paint.
const paintScript = `
  const done = arguments[arguments.length - 1];
  (async () => {
    const started = Date.now();
    const ready = () => performance.getEntriesByName('korvel-root-mounted').length > 0 &&
      performance.getEntriesByType('paint').length > 0;
    while (!ready() && Date.now() - started < 20000) await new Promise((r) => setTimeout(r, 10));
    const at = (entry) => (entry ? performance.timeOrigin + entry.startTime : null);
    const paint = performance.getEntriesByType('paint');
    const contentful = paint.find((entry) => entry.name === 'first-contentful-paint') ?? paint[0];
    const navigation = performance.getEntriesByType('navigation')[0];
    const marks = {};
    for (const name of ['korvel-modules-start', 'korvel-entry-start', 'korvel-render-start', 'korvel-root-mounted']) {
      marks[name] = at(performance.getEntriesByName(name)[0]);
    }
    return {
      origin: performance.timeOrigin,
      responseEnd: navigation ? performance.timeOrigin + navigation.responseEnd : null,
      domInteractive: navigation ? performance.timeOrigin + navigation.domInteractive : null,
      domReady: navigation ? performance.timeOrigin + navigation.domContentLoadedEventEnd : null,
      paint: at(contentful),
      kind: contentful ? contentful.name : 'none',
      marks,
    };
  })().then((r) => done(JSON.stringify(r)), (e) => done(JSON.stringify({ error: String(e) })));
`;

// The core's marks as [name, wall-clock ms]; a page asset's content hash is left out of its name, so
// two builds' marks line up.
function readTrace(path) {
  if (!existsSync(path)) return [];
  return readFileSync(path, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => {
      const space = line.indexOf(' ');
      return [line.slice(space + 1).replace(/-[A-Za-z0-9_-]{8}\.(js|css)$/, '.$1'), Number(line.slice(0, space))];
    });
}

// One launch: every event as milliseconds after the process started, in the order they happened.
async function launch(side) {
  const trace = join(side.sandbox.root, 'startup-trace.txt');
  rmSync(trace, { force: true });
  const env = { ...side.sandbox.env, KORVEL_STARTUP_TRACE: trace };
  const editor = await startEditor({ binary: side.binary, env, cwd: side.sandbox.home, timeoutMs: 30_000 });
  try {
    const spawned = processStartMs(editor.appPid);
    const answer = JSON.parse(await editor.executeAsync(paintScript));
    if (answer.error) throw new Error(answer.error);
    const events = new Map();
    const put = (name, wall) => {
      if (wall !== null && wall !== undefined && !events.has(name)) events.set(name, wall - spawned);
    };
    for (const [name, wall] of readTrace(trace)) put(`core: ${name}`, wall);
    put('page: navigation start', answer.origin);
    put('page: document received', answer.responseEnd);
    put('page: document parsed', answer.domInteractive);
    put('page: modules start to run', answer.marks['korvel-modules-start']);
    put('page: entry runs (imports done)', answer.marks['korvel-entry-start']);
    put('page: first render asked', answer.marks['korvel-render-start']);
    put('page: DOM ready', answer.domReady);
    put(`page: first paint (${answer.kind})`, answer.paint);
    put('page: root mounted and painted', answer.marks['korvel-root-mounted']);
    return events;
  } finally {
    await editor.close();
  }
}

// Start-up figures depend on how busy the machine is, so the load average goes with them.
const load = () =>
  loadavg()
    .map((value) => value.toFixed(2))
    .join(' ');
console.log(`load average before: ${load()}`);

// One home per build for all its launches, as a user has: the first launch fills the caches a fresh
// home lacks (the media framework's plug-in registry, the web view's stores) and is reported apart.
const sides = builds.map((build, index) => ({
  name: builds.length === 1 ? 'editor' : index === 0 ? 'A' : 'B',
  build,
  binary: editorBinary(build),
  sandbox: makeEditorSandbox(`korvel-bench-paint-${index}-`),
  runs: [],
}));
try {
  for (const side of sides) {
    const first = await launch(side);
    const paint = [...first].find(([name]) => name.startsWith('page: first paint'))?.[1];
    console.log(`${side.name} (${side.build}): first launch in a fresh home: first paint ${paint?.toFixed(0) ?? 'n/a'} ms after process start`);
  }
  for (let i = 0; i < launches; i += 1) {
    for (const side of i % 2 === 0 ? sides : [...sides].reverse()) side.runs.push(await launch(side));
  }
} finally {
  for (const side of sides) side.sandbox.remove();
}

// The events of all launches in the order of their medians, each side's median after process start
// and the step from the event before it.
const names = new Map();
for (const side of sides) {
  for (const run of side.runs) for (const name of run.keys()) names.set(name, []);
}
const medianOf = (side, name) => {
  const values = side.runs.map((run) => run.get(name)).filter((value) => value !== undefined);
  return values.length ? median(values) : undefined;
};
const order = [...names.keys()].sort((a, b) => (medianOf(sides[0], a) ?? medianOf(sides.at(-1), a)) - (medianOf(sides[0], b) ?? medianOf(sides.at(-1), b)));
const cell = (value) => (value === undefined ? '—' : value.toFixed(0)).padStart(7);
console.log(`\nmedians of ${launches} warm launches, ms after process start (step from the line before):`);
console.log(`${'event'.padEnd(44)}${sides.map((side) => `${side.name.padStart(7)}   step`).join('  ')}`);
const previous = sides.map(() => 0);
for (const name of order) {
  const row = sides.map((side, index) => {
    const value = medianOf(side, name);
    const step = value === undefined ? undefined : value - previous[index];
    if (value !== undefined) previous[index] = value;
    return `${cell(value)}${cell(step)}`;
  });
  console.log(`${name.padEnd(44)}${row.join('  ')}`);
}
for (const side of sides) {
  const paints = side.runs.map((run) => [...run].find(([name]) => name.startsWith('page: first paint'))?.[1]).filter((v) => v !== undefined);
  const pages = side.runs
    .map((run) => {
      const paint = [...run].find(([name]) => name.startsWith('page: first paint'))?.[1];
      const navigation = run.get('page: navigation start');
      return paint === undefined || navigation === undefined ? undefined : paint - navigation;
    })
    .filter((v) => v !== undefined);
  console.log(
    `${side.name}: process start → first paint, median of ${paints.length}: ${paints.length ? median(paints).toFixed(0) : 'n/a'} ms (${paints.map((v) => v.toFixed(0)).join(', ')}); page navigation start → first paint ${pages.length ? median(pages).toFixed(0) : 'n/a'} ms`,
  );
}
if (sides.length === 2) {
  const paintOf = (side) => median(side.runs.map((run) => [...run].find(([name]) => name.startsWith('page: first paint'))?.[1]).filter((v) => v !== undefined));
  console.log(`ratio B / A of the first paint medians: ${(paintOf(sides[1]) / paintOf(sides[0])).toFixed(2)}`);
}
console.log(`load average after: ${load()}`);

// The page's scripts: the module entry and what it preloads, which all load before the first render.
for (const side of sides) {
  const web = join(side.build, 'web');
  const html = readFileSync(join(web, 'index.html'), 'utf8');
  const entry = /<script type="module"[^>]*src="\.?\/?([^"]+)"/.exec(html)?.[1];
  if (!entry) throw new Error('no module script in the built editor page');
  const preloads = [...html.matchAll(/<link rel="modulepreload"[^>]*href="\.?\/?([^"]+)"/g)].map((match) => match[1]);
  const weigh = (files) => {
    const codes = files.map((file) => readFileSync(join(web, file)));
    const bytes = codes.reduce((sum, code) => sum + code.length, 0);
    const gzip = codes.reduce((sum, code) => sum + gzipSync(code, { level: 9 }).length, 0);
    return `${(bytes / 1024).toFixed(1)} KiB, gzip ${(gzip / 1024).toFixed(1)} KiB`;
  };
  const scripts = readdirSync(join(web, 'assets')).filter((name) => name.endsWith('.js'));
  const css = readdirSync(join(web, 'assets')).filter((name) => name.endsWith('.css'));
  const cssBytes = css.reduce((sum, name) => sum + statSync(join(web, 'assets', name)).size, 0);
  console.log(
    `${side.name}: main bundle ${entry}: ${weigh([entry])}; with its ${preloads.length} preloads (loaded before the first render): ${weigh([entry, ...preloads])}; all ${scripts.length} scripts: ${weigh(scripts.map((name) => join('assets', name)))}; style sheets ${(cssBytes / 1024).toFixed(1)} KiB`,
  );
}
