import { defineConfig, type LibraryOptions, type UserConfig } from 'vite';
import { fileURLToPath } from 'node:url';

// The build of a page benchmark: bundled the way the pages are built (production mode, minified)
// from the repository root into KORVEL_BENCH_OUT, which the benchmark's run script names.
export function benchBundleConfig(lib: LibraryOptions): UserConfig {
  const outDir = process.env.KORVEL_BENCH_OUT;
  if (!outDir) throw new Error('KORVEL_BENCH_OUT must name the output folder');
  return defineConfig({
    root: fileURLToPath(new URL('..', import.meta.url)),
    publicDir: false,
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, target: 'es2022', lib },
  });
}
