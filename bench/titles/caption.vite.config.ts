import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the 1080p caption drawing benchmark into a script for a browser page, which puts its
// functions on `globalThis.korvelCaptionBench`.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('captionBench.ts', import.meta.url)),
  name: 'korvelCaptionBench',
  formats: ['iife'],
  fileName: () => 'caption-bench.iife.js',
});
