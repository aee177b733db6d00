// Runs the agent bus benchmarks in this Node and prints their figures with their references.
// Usage: node drive.mjs <folder with publish-bench.mjs>
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { ms, printLoadAverage, printTable } from '../pageBench.mjs';
import { runRoundTripBench } from './roundTrip.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const options = {
  clipCount: Number(process.env.CLIPS ?? 5000),
  seed: Number(process.env.SEED ?? 5),
  warmUpRuns: Number(process.env.WARMUP ?? 5),
  runs: Number(process.env.RUNS ?? 30),
};

const { runPublishBench } = await import(pathToFileURL(join(bundles, 'publish-bench.mjs')).href);
const publish = await runPublishBench(options);
console.log(
  `state report of a ${publish.clipCount}-clip project (${(publish.projectBytes / 1e6).toFixed(1)} MB as JSON), Node ${process.version}, ms over ${options.runs} runs`,
);
const ratio = (value) => `${(value / publish.stringify.medianMs).toFixed(2)}×`;
printTable(
  [
    ['case', (row) => row[0]],
    ['median', (row) => ms(row[1].medianMs)],
    ['min', (row) => ms(row[1].minMs)],
    ['max', (row) => ms(row[1].maxMs)],
    ['÷ JSON.stringify', (row) => ratio(row[1].medianMs)],
  ],
  [
    ['report, project unchanged', publish.unchanged],
    ['reports after one clip moved', publish.moved],
    ['JSON.stringify(project)', publish.stringify],
  ],
);
for (const problem of publish.problems) console.log(`warning: ${problem}`);

const trip = await runRoundTripBench(options);
console.log(`\nagent bus over loopback HTTP with the secret, medians of ${options.runs} alternated runs`);
printTable(
  [
    ['request', (row) => row[0]],
    ['median ms', (row) => ms(row[1])],
    ['÷ bare POST', (row) => `${(row[1] / trip.bare).toFixed(2)}×`],
  ],
  [
    ['run-and-wait round trip (page polling back to back)', trip.runAndWait],
    ['bare POST /agent/app/events', trip.bare],
  ],
);
printLoadAverage();
