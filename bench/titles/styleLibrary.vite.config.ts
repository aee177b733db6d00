import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the style library panel benchmark as a script for a page (headless Chromium's and the
// editor's web view), which puts its function on `globalThis.korvelStyleLibraryBench`.
// React is built for production, as in the pages.
export default {
  ...benchBundleConfig({
    entry: fileURLToPath(new URL('styleLibraryBench.tsx', import.meta.url)),
    name: 'korvelStyleLibraryBench',
    formats: ['iife'],
    fileName: () => 'style-library-bench.iife.js',
  }),
  define: { 'process.env.NODE_ENV': JSON.stringify('production') },
};
