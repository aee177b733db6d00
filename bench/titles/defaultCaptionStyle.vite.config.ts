import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the default caption style benchmark for Node and for a browser page (`globalThis.korvelDefaultCaptionStyleBench`).
export default benchBundleConfig({
  entry: fileURLToPath(new URL('defaultCaptionStyleBench.ts', import.meta.url)),
  name: 'korvelDefaultCaptionStyleBench',
  formats: ['es', 'iife'],
  fileName: (format) => (format === 'es' ? 'default-caption-style-bench.mjs' : 'default-caption-style-bench.iife.js'),
});
