// Runs the bundled title text-state benchmark in this Node and in headless Chromium and prints one table.
// Usage: node textStateDrive.mjs <folder with text-state-bench.mjs and text-state-bench.iife.js>
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { runnerImport } from 'vite';

const bundles = resolve(process.argv[2] ?? '.');
const options = {
  clipCount: Number(process.env.CLIPS ?? 1000),
  seed: Number(process.env.SEED ?? 7),
  warmUpRuns: Number(process.env.WARMUP ?? 5),
  runs: Number(process.env.RUNS ?? 30),
};

// Chromium is started the way the browser tests start it (headless, fresh profile, quiet flags).
const { module: harness } = await runnerImport(fileURLToPath(new URL('../../e2e/browser/harness.ts', import.meta.url)), {
  configFile: false,
  logLevel: 'warn',
});

async function inNode() {
  const bench = await import(pathToFileURL(join(bundles, 'text-state-bench.mjs')).href);
  return { environment: `Node ${process.version} (estimated metrics)`, result: bench.runTextStateBench(options) };
}

// A blank page with the benchmark script added to it; its canvas measures text with the system fonts.
async function inChromium() {
  const browser = await harness.launchBrowser();
  try {
    const { context } = browser;
    const page = context.pages()[0] ?? (await context.newPage());
    await page.setContent('<!doctype html><meta charset="utf-8"><title>text state benchmark</title>');
    await page.addScriptTag({ content: readFileSync(join(bundles, 'text-state-bench.iife.js'), 'utf8') });
    const result = await page.evaluate((opts) => globalThis.korvelTextStateBench.runTextStateBench(opts), options);
    const { product } = await (await context.newCDPSession(page)).send('Browser.getVersion');
    return { environment: `Chromium ${product.split('/').pop()} headless`, result };
  } finally {
    await browser.close();
  }
}

const ms = (value) => value.toFixed(2);
const columns = [
  ['environment', (row) => row.environment],
  ['state median', (row) => ms(row.result.state.medianMs)],
  ['state min', (row) => ms(row.result.state.minMs)],
  ['state max', (row) => ms(row.result.state.maxMs)],
  ['state + measure median', (row) => ms(row.result.stateAndMeasure.medianMs)],
  ['structuredClone median', (row) => ms(row.result.clone.medianMs)],
];

function printTable(rows) {
  const cells = [columns.map(([title]) => title), ...rows.map((row) => columns.map(([, cell]) => cell(row)))];
  const widths = columns.map((_, c) => Math.max(...cells.map((line) => line[c].length)));
  for (const line of cells) {
    console.log(line.map((cell, c) => (c === 0 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join('  '));
  }
}

const rows = [await inNode(), await inChromium()];
const { clipCount, frame } = rows[0].result;
console.log(
  `text state of ${clipCount} generated title clips at frame ${frame} (seed ${options.seed}), times in ms over ${options.runs} runs after ${options.warmUpRuns} warm-up runs`,
);
console.log('state: drawn style, transform, enter/exit/loop motion with every per-character state, caption layout, dynamic caption runs or karaoke styles;');
console.log('state + measure: the same plus each text box measured with the environment’s text metrics; structuredClone: copy of the clips (the floor)');
printTable(rows);
console.log(
  `load average ${loadavg()
    .map((load) => load.toFixed(2))
    .join(' ')}`,
);

// A benchmark measures; it reports what went wrong but does not stop the other benchmarks.
for (const row of rows) {
  for (const problem of row.result.problems) console.log(`warning (${row.environment}): ${problem}`);
}
