import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the title text-state benchmark into two files: an ES module for Node and a script for a
// browser page, which puts its functions on `globalThis.korvelTextStateBench`.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('textStateBench.ts', import.meta.url)),
  name: 'korvelTextStateBench',
  formats: ['es', 'iife'],
  fileName: (format) => (format === 'es' ? 'text-state-bench.mjs' : 'text-state-bench.iife.js'),
});
