import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the pause finder as an ES module for the silence benchmark's Node driver.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('silenceBench.ts', import.meta.url)),
  formats: ['es'],
  fileName: () => 'silence-bench.mjs',
});
