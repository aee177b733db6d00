import { fileURLToPath } from 'node:url';
import { benchBundleConfig } from '../benchBundleConfig.ts';

// Bundles the font search benchmark as a script for a page (headless Chromium's and the editor's
// web view), which puts its function on `globalThis.korvelFontSearchBench`. React is built for
// production, as in the pages.
export default {
  ...benchBundleConfig({
    entry: fileURLToPath(new URL('fontSearchBench.tsx', import.meta.url)),
    name: 'korvelFontSearchBench',
    formats: ['iife'],
    fileName: () => 'font-search-bench.iife.js',
  }),
  define: { 'process.env.NODE_ENV': JSON.stringify('production') },
};
