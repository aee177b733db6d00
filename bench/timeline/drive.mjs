// Runs the bundled timeline benchmark in this Node and prints one table.
// Usage: node drive.mjs <folder with timeline-bench.mjs>
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const options = {
  clipCount: Number(process.env.CLIPS ?? 5000),
  seed: Number(process.env.SEED ?? 6),
  warmUpRuns: Number(process.env.WARMUP ?? 5),
  runs: Number(process.env.RUNS ?? 30),
};
const bench = await import(pathToFileURL(join(resolve(process.argv[2] ?? '.'), 'timeline-bench.mjs')).href);
const result = bench.runTimelineBench(options);

const ms = (value) => value.toFixed(3);
const cells = [
  ['operation', 'median ms', 'min ms', 'max ms', 'clips replaced'],
  ...result.rows.map((row) => [row.name, ms(row.timing.medianMs), ms(row.timing.minMs), ms(row.timing.maxMs), String(row.changedClips)]),
];
const widths = cells[0].map((_, c) => Math.max(...cells.map((line) => line[c].length)));
console.log(
  `timeline edit engine on a generated timeline of ${result.clipCount} clips (seed ${options.seed}), Node ${process.version}, ` +
    `times over ${options.runs} runs after ${options.warmUpRuns} warm-up runs`,
);
for (const line of cells) console.log(line.map((cell, c) => (c === 0 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join('  '));
console.log(`load average ${loadavg().map((load) => load.toFixed(2)).join(' ')}`);
for (const problem of result.problems) console.log(`warning: ${problem}`);
if (result.problems.length > 0) process.exitCode = 1;
