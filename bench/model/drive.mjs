// Runs the bundled normaliser benchmark in this Node and in headless Chromium and prints one table.
// Usage: node drive.mjs <folder with normalize-bench.mjs and normalize-bench.iife.js>
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { inBlankPage, ms, printLoadAverage, printProblems, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const options = {
  clipCount: Number(process.env.CLIPS ?? 5000),
  seed: Number(process.env.SEED ?? 5),
  warmUpRuns: Number(process.env.WARMUP ?? 5),
  runs: Number(process.env.RUNS ?? 30),
};

async function inNode() {
  const bench = await import(pathToFileURL(join(bundles, 'normalize-bench.mjs')).href);
  return { environment: `Node ${process.version}`, result: bench.runNormalizeBench(options) };
}

const inChromium = () =>
  inBlankPage({ title: 'normaliser benchmark', script: join(bundles, 'normalize-bench.iife.js') }, (page) =>
    page.evaluate((opts) => globalThis.korvelModelBench.runNormalizeBench(opts), options),
  );

const columns = [
  ['environment', (row) => row.environment],
  ['raw median', (row) => ms(row.result.raw.medianMs)],
  ['raw min', (row) => ms(row.result.raw.minMs)],
  ['raw max', (row) => ms(row.result.raw.maxMs)],
  ['normal copy median', (row) => ms(row.result.normalCopy.medianMs)],
  ['same normal median', (row) => ms(row.result.normalSame.medianMs)],
  ['structuredClone median', (row) => ms(row.result.clone.medianMs)],
];

const rows = [await inNode(), await inChromium()];
const { clipCount, assetCount } = rows[0].result;
console.log(
  `normalizeProjectDocument on a generated document of ${clipCount} clips and ${assetCount} assets (seed ${options.seed}), ` +
    `times in ms over ${options.runs} runs after ${options.warmUpRuns} warm-up runs`,
);
console.log('raw: stored-looking document, fresh copy per run; normal copy: fresh copy of a normalised document;');
console.log('same normal: the normalised document itself; structuredClone: copy of the raw document (the floor)');
printTable(columns, rows);
printLoadAverage();
printProblems(rows);
