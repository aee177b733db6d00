import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the content key benchmark as an ES module for Node.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('contentKeyBench.ts', import.meta.url)),
  name: 'korvelSequenceBench',
  formats: ['es'],
  fileName: () => 'content-key-bench.mjs',
});
