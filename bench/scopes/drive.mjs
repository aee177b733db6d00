// Times the scopes' analysis of a 1080p still in headless Chromium beside FFmpeg's waveform and
// vectorscope filters on the same PNG (each run a whole ffmpeg process, as a reference of what a
// filter graph costs for one picture); prints one table.
// Usage: node drive.mjs <bundle folder>
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { inBlankPage, ms, printLoadAverage, printProblems, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const script = join(bundles, 'scope-bench.iife.js');
const still = join(bundles, 'still-1080p.png');
const runs = Number(process.env.RUNS ?? 21);
const warmUpRuns = Number(process.env.WARMUP ?? 3);

const made = spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=1920x1080:rate=1', '-frames:v', '1', still]);
if (made.status !== 0) throw new Error(`could not make the still: ${made.stderr}`);
const pictureUrl = `data:image/png;base64,${readFileSync(still).toString('base64')}`;

function stats(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return { medianMs: sorted[Math.floor(sorted.length / 2)], minMs: sorted[0], maxMs: sorted.at(-1), problems: [] };
}

function ffmpegFilter(filter) {
  const times = [];
  for (let n = 0; n < warmUpRuns + runs; n += 1) {
    const started = performance.now();
    const run = spawnSync('ffmpeg', ['-v', 'error', '-i', still, '-vf', filter, '-f', 'null', '-']);
    if (run.status !== 0) throw new Error(`ffmpeg ${filter} failed: ${run.stderr}`);
    if (n >= warmUpRuns) times.push(performance.now() - started);
  }
  return { environment: `ffmpeg -vf ${filter} (whole process)`, result: stats(times) };
}

const page = await inBlankPage({ title: 'scope analysis benchmark', script }, (p) =>
  p.evaluate((options) => globalThis.korvelScopeBench.runScopeBench(options), { pictureUrl, warmUpRuns, runs }),
);
const rows = [
  { environment: `${page.environment}: scopes (320-wide copy, stats, 3 scopes)`, result: page.result },
  ffmpegFilter('waveform'),
  ffmpegFilter('vectorscope'),
];
console.log(`Scope analysis of one 1920×1080 testsrc2 still, ${runs} runs after ${warmUpRuns} warm-up runs`);
printTable(
  [
    ['what', (row) => row.environment],
    ['median ms', (row) => ms(row.result.medianMs)],
    ['min ms', (row) => ms(row.result.minMs)],
    ['max ms', (row) => ms(row.result.maxMs)],
  ],
  rows,
);
const ratio = (row) => (row.result.medianMs / page.result.medianMs).toFixed(2);
console.log(`ffmpeg waveform / page scopes: ${ratio(rows[1])}×; ffmpeg vectorscope / page scopes: ${ratio(rows[2])}×`);
printLoadAverage();
printProblems(rows);
