import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the GPU title benchmark into a script for a browser page, which puts its function on
// `globalThis.korvelGpuTextBench`.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('gpuTextBench.ts', import.meta.url)),
  name: 'korvelGpuTextBench',
  formats: ['iife'],
  fileName: () => 'gpu-text-bench.iife.js',
});
