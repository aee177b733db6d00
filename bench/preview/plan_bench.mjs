// Runs the bundled preview plan benchmark in Chromium (the engine of the browser tests) and prints
// one table: median, fastest and slowest milliseconds of writing the plan of a generated timeline,
// cold and after one edit, beside turning that plan into JSON text.
// Usage: node plan_bench.mjs <folder with plan-bench.mjs>
import { createReadStream, existsSync } from 'node:fs';
import http from 'node:http';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

const root = resolve(process.argv[2] ?? '.');
const options = {
  clipCount: Number(process.env.CLIPS ?? 5000),
  seed: Number(process.env.SEED ?? 6),
  warmUpRuns: Number(process.env.WARMUP ?? 3),
  runs: Number(process.env.RUNS ?? 15),
};

// Only the page and the bundle are served, on the loopback address.
const server = http.createServer((req, res) => {
  const path = new URL(req.url ?? '/', 'http://127.0.0.1').pathname;
  if (path === '/') {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><title>plan bench</title>');
    return;
  }
  const file = join(root, 'plan-bench.mjs');
  if (path !== '/plan-bench.mjs' || !existsSync(file)) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': 'text/javascript' });
  createReadStream(file).pipe(res);
});
await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: process.env.KORVEL_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  await page.goto(origin);
  const result = await page.evaluate(async (settings) => {
    const bench = await import('/plan-bench.mjs');
    return bench.runPlanBench(settings);
  }, options);
  const ms = (value) => value.toFixed(2);
  const cells = [
    ['operation', 'median ms', 'min ms', 'max ms'],
    ...result.rows.map((row) => [row.name, ms(row.timing.medianMs), ms(row.timing.minMs), ms(row.timing.maxMs)]),
  ];
  const widths = cells[0].map((_, c) => Math.max(...cells.map((line) => line[c].length)));
  console.log(
    `preview plan writer in Chromium ${browser.version()} on a generated timeline of ${result.clipCount} clips (seed ${options.seed}), ` +
      `${result.durationFrames} frames: ${result.lanes} lanes, ${result.segments} segments, ${result.instructions} instructions, ` +
      `${result.audio} sound entries, ${(result.planBytes / 1e6).toFixed(1)} MB of JSON; times over ${options.runs} runs after ${options.warmUpRuns} warm-up runs`,
  );
  for (const line of cells) console.log(line.map((cell, c) => (c === 0 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join('  '));
  console.log(
    `load average ${loadavg()
      .map((load) => load.toFixed(2))
      .join(' ')}`,
  );
} finally {
  await browser.close();
  server.close();
}
