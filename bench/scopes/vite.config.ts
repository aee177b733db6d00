import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the scope analysis benchmark as a script for a page, which puts its function on
// `globalThis.korvelScopeBench`.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('scopeBench.ts', import.meta.url)),
  name: 'korvelScopeBench',
  formats: ['iife'],
  fileName: () => 'scope-bench.iife.js',
});
