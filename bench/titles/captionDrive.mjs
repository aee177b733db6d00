// Runs the bundled 1080p caption benchmark in headless Chromium and prints one table.
// Usage: node captionDrive.mjs <folder with caption-bench.iife.js>
import { join, resolve } from 'node:path';
import { inBlankPage, ms, printCells, printLoadAverage } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const options = { warmUpRuns: Number(process.env.WARMUP ?? 5), runs: Number(process.env.RUNS ?? 30) };

const { environment, result } = await inBlankPage(
  {
    title: 'caption benchmark',
    script: join(bundles, 'caption-bench.iife.js'),
    body: '<body style="margin:0">',
    viewport: { width: 1920, height: 1080 },
  },
  (page) => page.evaluate((opts) => globalThis.korvelCaptionBench.runCaptionBench(opts), options),
);

console.log(
  `one caption on a ${result.canvas} canvas (${result.layers} layers in its text cell), ${environment}, times in ms over ${options.runs} runs after ${options.warmUpRuns} warm-up runs`,
);
console.log('draw: markup, style and layout forced in the page; to frame: up to the next frame the page presents (frame-paced)');
const rows = [
  ['styled caption (strokes, shadows, glow, halftone)', result.styled, result.styledFrame],
  ['reference: same caption, fill only', result.plain, result.plainFrame],
];
printCells([
  ['caption', 'draw median', 'draw min', 'draw max', 'to frame median'],
  ...rows.map(([name, draw, frame]) => [name, ms(draw.medianMs), ms(draw.minMs), ms(draw.maxMs), ms(frame.medianMs)]),
]);
console.log(`first styled draw with its texture image made from nothing: ${ms(result.coldMs)} ms`);
printLoadAverage();
