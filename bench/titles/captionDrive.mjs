// Runs the bundled 1080p caption benchmark in headless Chromium and prints one table.
// Usage: node captionDrive.mjs <folder with caption-bench.iife.js>
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const bundles = resolve(process.argv[2] ?? '.');
const options = { warmUpRuns: Number(process.env.WARMUP ?? 5), runs: Number(process.env.RUNS ?? 30) };

// Chromium is started the way the browser tests start it (headless, fresh profile, quiet flags).
const { module: harness } = await runnerImport(fileURLToPath(new URL('../../e2e/browser/harness.ts', import.meta.url)), { configFile: false, logLevel: 'warn' });

const browser = await harness.launchBrowser();
let result;
let environment;
try {
  const { context } = browser;
  const page = context.pages()[0] ?? (await context.newPage());
  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.setContent('<!doctype html><meta charset="utf-8"><title>caption benchmark</title><body style="margin:0">');
  await page.addScriptTag({ content: readFileSync(join(bundles, 'caption-bench.iife.js'), 'utf8') });
  result = await page.evaluate((opts) => globalThis.korvelCaptionBench.runCaptionBench(opts), options);
  const { product } = await (await context.newCDPSession(page)).send('Browser.getVersion');
  environment = `Chromium ${product.split('/').pop()} headless`;
} finally {
  await browser.close();
}

const ms = (value) => value.toFixed(2);
console.log(
  `one caption on a ${result.canvas} canvas (${result.layers} layers in its text cell), ${environment}, times in ms over ${options.runs} runs after ${options.warmUpRuns} warm-up runs`,
);
console.log('draw: markup, style and layout forced in the page; to frame: up to the next frame the page presents (frame-paced)');
const rows = [
  ['styled caption (strokes, shadows, glow, halftone)', result.styled, result.styledFrame],
  ['reference: same caption, fill only', result.plain, result.plainFrame],
];
const cells = [
  ['caption', 'draw median', 'draw min', 'draw max', 'to frame median'],
  ...rows.map(([name, draw, frame]) => [name, ms(draw.medianMs), ms(draw.minMs), ms(draw.maxMs), ms(frame.medianMs)]),
];
const widths = cells[0].map((_, c) => Math.max(...cells.map((line) => line[c].length)));
for (const line of cells) console.log(line.map((cell, c) => (c === 0 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join('  '));
console.log(`first styled draw with its texture image made from nothing: ${ms(result.coldMs)} ms`);
console.log(
  `load average ${loadavg()
    .map((load) => load.toFixed(2))
    .join(' ')}`,
);
