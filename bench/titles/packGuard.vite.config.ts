import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the text pack guard benchmark for Node and for a browser page (`globalThis.korvelPackGuardBench`).
export default benchBundleConfig({
  entry: fileURLToPath(new URL('packGuardBench.ts', import.meta.url)),
  name: 'korvelPackGuardBench',
  formats: ['es', 'iife'],
  fileName: (format) => (format === 'es' ? 'pack-guard-bench.mjs' : 'pack-guard-bench.iife.js'),
});
