import { defineConfig } from 'vitest/config';

// App tests: the real editor under Xvfb with a D-Bus session bus, driven through WebKitWebDriver.
export default defineConfig({
  test: {
    include: ['e2e/app/**/*.test.ts'],
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    // A loaded machine now and then misses a step in a real window: each case gets a second run, and
    // one that passes only then is named at the end of the run.
    retry: 1,
    reporters: ['default', './e2e/secondRunReporter.ts'],
  },
});
