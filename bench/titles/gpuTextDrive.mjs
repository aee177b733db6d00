// Runs the bundled GPU title benchmark in headless Chromium with WebGL on Mesa (llvmpipe here) and
// prints one table: frames per second of each GPU drawing beside its SVG or CSS stand-in.
// Usage: node gpuTextDrive.mjs <folder with gpu-text-bench.iife.js>
import { join, resolve } from 'node:path';
import { inBlankPage, ms, printLoadAverage, printProblems, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const options = { frames: Number(process.env.FRAMES ?? 12), warmUpFrames: Number(process.env.WARMUP ?? 2) };

const row = await inBlankPage(
  {
    title: 'GPU title benchmark',
    script: join(bundles, 'gpu-text-bench.iife.js'),
    viewport: { width: 1920, height: 1080 },
    browserOptions: { mesaGl: true },
  },
  (page) => page.evaluate((opts) => globalThis.korvelGpuTextBench.runGpuTextBench(opts), options),
);

console.log(`GPU title drawings, 1080p cards, ${options.frames} frames each (${row.environment}, WebGL on ${row.result.renderer})`);
const byName = new Map(row.result.cases.map((entry) => [entry.name, entry]));
const ratio = (name, reference) => (byName.get(reference) ? (byName.get(name).framesPerSecond / byName.get(reference).framesPerSecond).toFixed(2) : '');
printTable(
  [
    ['drawing', (entry) => entry.name],
    ['frames/s', (entry) => entry.framesPerSecond.toFixed(2)],
    ['median ms', (entry) => ms(entry.medianMs)],
    ['GPU drawings', (entry) => String(entry.gpuDrawings)],
    [
      '× stand-in',
      (entry) =>
        entry.name === 'profile bevel, GPU'
          ? ratio(entry.name, 'bevel, SVG filter')
          : entry.name === 'perspective side, GPU'
            ? ratio(entry.name, 'perspective side, CSS copies')
            : '',
    ],
  ],
  row.result.cases,
);
printLoadAverage();
printProblems([row]);
