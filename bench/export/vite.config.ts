import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';

// Bundles the export benchmark (and the export pipeline with the page model modules it imports)
// into one ES module for plain Node, in KORVEL_BENCH_OUT.
const outDir = process.env.KORVEL_BENCH_OUT;
if (!outDir) throw new Error('KORVEL_BENCH_OUT must name the output folder');

export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  publicDir: false,
  logLevel: 'warn',
  ssr: { target: 'node', noExternal: true },
  build: {
    ssr: fileURLToPath(new URL('exportBench.ts', import.meta.url)),
    outDir,
    emptyOutDir: true,
    target: 'node20',
    minify: false,
    copyPublicDir: false,
    rolldownOptions: { output: { format: 'es', entryFileNames: 'export-bench.mjs', codeSplitting: false } },
  },
});
