// Runs the bundled title text-state benchmark in this Node and in headless Chromium and prints one table.
// Usage: node textStateDrive.mjs <folder with text-state-bench.mjs and text-state-bench.iife.js>
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { inBlankPage, ms, printLoadAverage, printProblems, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const options = {
  clipCount: Number(process.env.CLIPS ?? 1000),
  seed: Number(process.env.SEED ?? 7),
  warmUpRuns: Number(process.env.WARMUP ?? 5),
  runs: Number(process.env.RUNS ?? 30),
};

async function inNode() {
  const bench = await import(pathToFileURL(join(bundles, 'text-state-bench.mjs')).href);
  return { environment: `Node ${process.version} (estimated metrics)`, result: bench.runTextStateBench(options) };
}

// The page's canvas measures text with the system fonts.
const inChromium = () =>
  inBlankPage({ title: 'text state benchmark', script: join(bundles, 'text-state-bench.iife.js') }, (page) =>
    page.evaluate((opts) => globalThis.korvelTextStateBench.runTextStateBench(opts), options),
  );

const columns = [
  ['environment', (row) => row.environment],
  ['state median', (row) => ms(row.result.state.medianMs)],
  ['state min', (row) => ms(row.result.state.minMs)],
  ['state max', (row) => ms(row.result.state.maxMs)],
  ['state + measure median', (row) => ms(row.result.stateAndMeasure.medianMs)],
  ['structuredClone median', (row) => ms(row.result.clone.medianMs)],
];

const rows = [await inNode(), await inChromium()];
const { clipCount, frame } = rows[0].result;
console.log(
  `text state of ${clipCount} generated title clips at frame ${frame} (seed ${options.seed}), times in ms over ${options.runs} runs after ${options.warmUpRuns} warm-up runs`,
);
console.log('state: drawn style, transform, enter/exit/loop motion with every per-character state, caption layout, dynamic caption runs or karaoke styles;');
console.log('state + measure: the same plus each text box measured with the environment’s text metrics; structuredClone: copy of the clips (the floor)');
printTable(columns, rows);
printLoadAverage();
printProblems(rows);
