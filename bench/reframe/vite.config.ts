import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the camera path benchmark as an ES module for Node.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('reframePathBench.ts', import.meta.url)),
  name: 'korvelReframeBench',
  formats: ['es'],
  fileName: () => 'reframe-bench.mjs',
});
