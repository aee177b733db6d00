// Runs the bundled camera path benchmark in this Node and prints its figures.
// Usage: node drive.mjs <folder with reframe-bench.mjs>
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { ms, printLoadAverage } from '../pageBench.mjs';

const folder = resolve(process.argv[2] ?? '.');
const bench = await import(pathToFileURL(join(folder, 'reframe-bench.mjs')).href);
const result = bench.runReframePathBench({
  samples: Number(process.env.SAMPLES ?? 6000),
  runs: Number(process.env.RUNS ?? 30),
  warmUpRuns: Number(process.env.WARMUP ?? 5),
});
printLoadAverage();
console.log(
  `buildReframePath, ${result.samples} samples -> ${result.keyframes} keyframes (Node ${process.version}): median ${ms(result.path.medianMs)} ms (min ${ms(result.path.minMs)}, max ${ms(result.path.maxMs)}); structuredClone of the analysis ${ms(result.clone.medianMs)} ms; ratio ${(result.path.medianMs / result.clone.medianMs).toFixed(2)}`,
);
