import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the SRT reading benchmark into an ES module for Node.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('srtReadBench.ts', import.meta.url)),
  formats: ['es'],
  fileName: () => 'srt-read-bench.mjs',
});
