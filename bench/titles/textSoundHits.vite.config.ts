import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the text sound hit benchmark into two files: an ES module for Node and a script for a
// page (the editor's web view), which puts its function on `globalThis.korvelTextSoundHitsBench`.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('textSoundHitsBench.ts', import.meta.url)),
  name: 'korvelTextSoundHitsBench',
  formats: ['es', 'iife'],
  fileName: (format) => (format === 'es' ? 'text-sound-hits-bench.mjs' : 'text-sound-hits-bench.iife.js'),
});
