import type { Reporter, TestCase } from 'vitest/node';

// The browser and app tests drive a real browser or the real window, where a loaded machine now and
// then misses a step; they get a second run. A case that passes only on its second run is named here,
// with the error of its first, so the run's end shows it and it is mended rather than hidden.
export const SECOND_RUN_MARK = 'passed only on a second run:';

export default class SecondRunReporter implements Reporter {
  onTestCaseResult(test: TestCase): void {
    if (!test.diagnostic()?.flaky) return;
    const first = test.result().errors?.[0];
    const where = first?.stacks?.find((frame) => /\.test\.tsx?$/.test(frame.file));
    const message = (first?.message ?? '').split('\n')[0];
    const at = where ? ` (${where.file.replace(`${process.cwd()}/`, '')}:${where.line})` : '';
    console.log(`${SECOND_RUN_MARK} ${test.module.moduleId.replace(`${process.cwd()}/`, '')} > ${test.fullName} — ${message}${at}`);
  }
}
