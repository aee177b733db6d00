import { fileURLToPath } from 'node:url';
import { mergeConfig } from 'vite';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the state-report benchmark as an ES module for Node; Node's own modules (the bus handlers
// import one) stay imports.
export default mergeConfig(
  benchBundleConfig({
    entry: fileURLToPath(new URL('publishBench.ts', import.meta.url)),
    formats: ['es'],
    fileName: () => 'publish-bench.mjs',
  }),
  { build: { rollupOptions: { external: [/^node:/] } } },
);
