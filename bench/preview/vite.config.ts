import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the plan benchmark into one ES module that a blank page in Chromium imports.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('planBench.ts', import.meta.url)),
  formats: ['es'],
  fileName: () => 'plan-bench.mjs',
});
