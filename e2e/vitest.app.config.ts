import { defineConfig } from 'vitest/config';

// App tests: the real editor under Xvfb with a D-Bus session bus, driven through WebKitWebDriver.
export default defineConfig({
  test: {
    include: ['e2e/app/**/*.test.ts'],
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
