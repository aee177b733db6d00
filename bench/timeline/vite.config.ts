import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';

// Bundles the timeline benchmark the way the pages are built (production mode, minified) into one
// ES module for Node in KORVEL_BENCH_OUT.
const outDir = process.env.KORVEL_BENCH_OUT;
if (!outDir) throw new Error('KORVEL_BENCH_OUT must name the output folder');

export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  publicDir: false,
  logLevel: 'warn',
  build: {
    outDir,
    emptyOutDir: true,
    target: 'es2022',
    lib: {
      entry: fileURLToPath(new URL('timelineBench.ts', import.meta.url)),
      formats: ['es'],
      fileName: () => 'timeline-bench.mjs',
    },
  },
});
