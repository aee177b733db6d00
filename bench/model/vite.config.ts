import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';

// Bundles the normaliser benchmark the way the pages are built (production mode, minified) into two
// files in KORVEL_BENCH_OUT: an ES module for Node and a script for a browser page, which puts its
// functions on `globalThis.korvelModelBench`.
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
      entry: fileURLToPath(new URL('normalizeBench.ts', import.meta.url)),
      name: 'korvelModelBench',
      formats: ['es', 'iife'],
      fileName: (format) => (format === 'es' ? 'normalize-bench.mjs' : 'normalize-bench.iife.js'),
    },
  },
});
