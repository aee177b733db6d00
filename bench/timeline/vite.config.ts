import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the timeline benchmark into one ES module for Node.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('timelineBench.ts', import.meta.url)),
  formats: ['es'],
  fileName: () => 'timeline-bench.mjs',
});
