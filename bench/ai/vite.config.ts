import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the plan validation benchmark as a script for a page (the browser's and the editor's web
// view), which puts its function on `globalThis.korvelAiBench`.
export default benchBundleConfig({
  entry: fileURLToPath(new URL('planValidationBench.ts', import.meta.url)),
  name: 'korvelAiBench',
  formats: ['iife'],
  fileName: () => 'plan-validation-bench.iife.js',
});
