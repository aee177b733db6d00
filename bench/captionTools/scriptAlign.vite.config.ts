import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the script alignment benchmark for a browser page (`globalThis.korvelScriptAlignBench`).
export default benchBundleConfig({
  entry: fileURLToPath(new URL('scriptAlignBench.ts', import.meta.url)),
  name: 'korvelScriptAlignBench',
  formats: ['iife'],
  fileName: () => 'script-align-bench.iife.js',
});
