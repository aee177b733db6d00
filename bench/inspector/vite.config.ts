import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the inspector benchmark as a script for a page (the browser's and the editor's web view),
// which puts its function on `globalThis.korvelInspectorBench`.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('inspectorBench.ts', import.meta.url)),
  name: 'korvelInspectorBench',
  formats: ['iife'],
  fileName: () => 'inspector-bench.iife.js',
});
