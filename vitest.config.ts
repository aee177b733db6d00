import { defineConfig } from 'vitest/config';

// Unit tests of the pages' model code and of the runtime stand-ins: files named x.test.ts(x)
// beside the code they test. Browser and app tests have configs of their own under e2e/.
export default defineConfig({
  test: {
    include: ['{app,project,editing,engine,preview,titles,pages,camera,update,runtime}/**/*.test.{ts,tsx}'],
    exclude: ['**/node_modules/**', 'build*/**'],
    environment: 'node',
    // Each file in a fresh worker thread rather than a child process: cheaper to start (about a sixth
    // less processor time for the whole run on two cores), and still a module graph of its own.
    pool: 'threads',
    // Tests that mount the whole editor take a few seconds on an idle machine; a loaded two-core one
    // needs more than the default five.
    testTimeout: 15_000,
  },
});
