import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// Unit tests of the pages' model code and of the runtime stand-ins: files named x.test.ts(x)
// beside the code they test. Browser and app tests have configs of their own under e2e/.
export default defineConfig({
  test: {
    include: ['{app,project,editing,engine,preview,titles,pages,camera,update,runtime}/**/*.test.{ts,tsx}'],
    exclude: ['**/node_modules/**', 'build*/**'],
    environment: 'node',
    // Each file in a fresh worker of its own. On a few processors worker threads cost less to start
    // than child processes (451 s against 524 s for the run on two, 166 s against 173 s on four); on
    // many the threads of one process get in each other's way (82 s against 62–69 s on fifteen).
    pool: availableParallelism() <= 4 ? 'threads' : 'forks',
    // Tests that mount the whole editor take a few seconds on an idle machine; a loaded two-core one
    // needs more than the default five.
    testTimeout: 15_000,
  },
});
