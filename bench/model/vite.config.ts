import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the normaliser benchmark into two files: an ES module for Node and a script for a
// browser page, which puts its functions on `globalThis.korvelModelBench`.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('normalizeBench.ts', import.meta.url)),
  name: 'korvelModelBench',
  formats: ['es', 'iife'],
  fileName: (format) => (format === 'es' ? 'normalize-bench.mjs' : 'normalize-bench.iife.js'),
});
