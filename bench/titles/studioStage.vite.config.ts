import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the studio stage benchmark as a script for a page (headless Chromium's and the editor's
// web view), which puts its functions on `globalThis.korvelStudioStageBench`.
export default {
  ...benchBundleConfig({
    entry: fileURLToPath(new URL('studioStageBench.ts', import.meta.url)),
    name: 'korvelStudioStageBench',
    formats: ['iife'],
    fileName: () => 'studio-stage-bench.iife.js',
  }),
  define: { 'process.env.NODE_ENV': JSON.stringify('production') },
  // The monitor's frame encoder names its worker by the module's URL, which a page script has not; the
  // stage never starts that worker here.
  logLevel: 'error',
};
