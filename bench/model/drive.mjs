// Runs the bundled normaliser benchmark in this Node and in headless Chromium and prints one table.
// Usage: node drive.mjs <folder with normalize-bench.mjs and normalize-bench.iife.js>
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { runnerImport } from 'vite';

const bundles = resolve(process.argv[2] ?? '.');
const options = {
  clipCount: Number(process.env.CLIPS ?? 5000),
  seed: Number(process.env.SEED ?? 5),
  warmUpRuns: Number(process.env.WARMUP ?? 5),
  runs: Number(process.env.RUNS ?? 30),
};

// Chromium is started the way the browser tests start it (headless, fresh profile, quiet flags).
const { module: harness } = await runnerImport(fileURLToPath(new URL('../../e2e/browser/harness.ts', import.meta.url)), {
  configFile: false,
  logLevel: 'warn',
});

async function inNode() {
  const bench = await import(pathToFileURL(join(bundles, 'normalize-bench.mjs')).href);
  return { environment: `Node ${process.version}`, result: bench.runNormalizeBench(options) };
}

// A blank page with the benchmark script added to it.
async function inChromium() {
  const browser = await harness.launchBrowser();
  try {
    const { context } = browser;
    const page = context.pages()[0] ?? (await context.newPage());
    await page.setContent('<!doctype html><meta charset="utf-8"><title>normaliser benchmark</title>');
    await page.addScriptTag({ content: readFileSync(join(bundles, 'normalize-bench.iife.js'), 'utf8') });
    const result = await page.evaluate((opts) => globalThis.korvelModelBench.runNormalizeBench(opts), options);
    // The page's user agent hides the minor version numbers; the browser itself does not.
    const { product } = await (await context.newCDPSession(page)).send('Browser.getVersion');
    return { environment: `Chromium ${product.split('/').pop()} headless`, result };
  } finally {
    await browser.close();
  }
}

const ms = (value) => value.toFixed(2);
const columns = [
  ['environment', (row) => row.environment],
  ['raw median', (row) => ms(row.result.raw.medianMs)],
  ['raw min', (row) => ms(row.result.raw.minMs)],
  ['raw max', (row) => ms(row.result.raw.maxMs)],
  ['normal copy median', (row) => ms(row.result.normalCopy.medianMs)],
  ['same normal median', (row) => ms(row.result.normalSame.medianMs)],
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
const { clipCount, assetCount } = rows[0].result;
console.log(
  `normalizeProjectDocument on a generated document of ${clipCount} clips and ${assetCount} assets (seed ${options.seed}), ` +
    `times in ms over ${options.runs} runs after ${options.warmUpRuns} warm-up runs`,
);
console.log('raw: stored-looking document, fresh copy per run; normal copy: fresh copy of a normalised document;');
console.log('same normal: the normalised document itself; structuredClone: copy of the raw document (the floor)');
printTable(rows);
console.log(`load average ${loadavg().map((load) => load.toFixed(2)).join(' ')}`);

// A benchmark measures; it reports what the normaliser got wrong but does not stop the other benchmarks.
for (const row of rows) {
  for (const problem of row.result.problems) console.log(`warning (${row.environment}): ${problem}`);
}
