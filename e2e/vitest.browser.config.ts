import { defineConfig } from 'vitest/config';

// Browser tests: the built pages outside the shell, in Debian's Chromium driven by playwright-core.
export default defineConfig({
  test: {
    include: ['e2e/browser/**/*.test.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
