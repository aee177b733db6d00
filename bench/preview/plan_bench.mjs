// Runs the bundled preview plan benchmark in Chromium (the engine of the browser tests) and prints
// one table: median, fastest and slowest milliseconds of writing the plan of a generated timeline,
// cold and after one edit, beside turning that plan into JSON text.
// Usage: node plan_bench.mjs <folder with plan-bench.mjs>
import { createReadStream, existsSync } from 'node:fs';
import http from 'node:http';
import { join, resolve } from 'node:path';
import { chromiumEnvironment, launchChromium, ms, printCells, printLoadAverage } from '../pageBench.mjs';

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
const browser = await launchChromium();
try {
  const { context } = browser;
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(origin);
  const result = await page.evaluate(async (settings) => {
    const bench = await import('/plan-bench.mjs');
    return bench.runPlanBench(settings);
  }, options);
  console.log(
    `preview plan writer in ${await chromiumEnvironment(context, page)} on a generated timeline of ${result.clipCount} clips (seed ${options.seed}), ` +
      `${result.durationFrames} frames: ${result.lanes} lanes, ${result.segments} segments, ${result.instructions} instructions, ` +
      `${result.audio} sound entries, ${(result.planBytes / 1e6).toFixed(1)} MB of JSON; times over ${options.runs} runs after ${options.warmUpRuns} warm-up runs`,
  );
  printCells([
    ['operation', 'median ms', 'min ms', 'max ms'],
    ...result.rows.map((row) => [row.name, ms(row.timing.medianMs), ms(row.timing.minMs), ms(row.timing.maxMs)]),
  ]);
  printLoadAverage();
} finally {
  await browser.close();
  server.close();
}
