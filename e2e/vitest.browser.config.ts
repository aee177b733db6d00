import { defineConfig } from 'vitest/config';

// Browser tests: the built pages outside the shell, in Debian's Chromium driven by playwright-core.
export default defineConfig({
  test: {
    include: ['e2e/browser/**/*.test.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    // A loaded machine now and then misses a step in a real window: each case gets a second run, and
    // one that passes only then is named at the end of the run.
    retry: 1,
    reporters: ['default', './e2e/secondRunReporter.ts'],
  },
});
