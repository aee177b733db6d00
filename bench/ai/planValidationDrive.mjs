// Runs the bundled plan validation benchmark in the editor's WebKitGTK web view (the real editor
// started under WebDriver, the script run in its page) and in headless Chromium; prints one table.
// Usage: node planValidationDrive.mjs <bundle folder> <build folder>
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { editorBinary, inPage, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE } from '../../e2e/app/webdriver.mjs';
import { inBlankPage, ms, printLoadAverage, printProblems, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const build = resolve(process.argv[3] ?? 'build');
const script = join(bundles, 'plan-validation-bench.iife.js');
const options = {
  clipCount: Number(process.env.CLIPS ?? 5000),
  operationCount: Number(process.env.OPERATIONS ?? 200),
  seed: Number(process.env.SEED ?? 7),
  warmUpRuns: Number(process.env.WARMUP ?? 3),
  runs: Number(process.env.RUNS ?? 15),
};

async function inWebKit() {
  const box = makeEditorSandbox('korvel-plan-bench-', { runtime: true });
  const editor = await startEditor({ binary: editorBinary(build), env: box.env, cwd: box.home, timeoutMs: 30000 });
  try {
    await editor.executeAsync(WAIT_FOR_BRIDGE);
    const result = await inPage(editor, `${readFileSync(script, 'utf8')}\nreturn korvelAiBench.runPlanValidationBench(args[0]);`, [options]);
    return { environment: 'WebKitGTK (editor web view)', result };
  } finally {
    await editor.close();
    box.remove();
  }
}

const inChromium = () =>
  inBlankPage({ title: 'plan validation benchmark', script }, (page) => page.evaluate((opts) => globalThis.korvelAiBench.runPlanValidationBench(opts), options));

const columns = [
  ['environment', (row) => row.environment],
  ['median ms', (row) => ms(row.result.medianMs)],
  ['min ms', (row) => ms(row.result.minMs)],
  ['max ms', (row) => ms(row.result.maxMs)],
  ['valid ops', (row) => `${row.result.validOperations}/${row.result.operationCount}`],
];

const rows = [await inWebKit(), await inChromium()];
console.log(
  `validateEditPlan: a ${options.operationCount}-operation plan on a generated ${rows[0].result.clipCount}-clip document (seed ${options.seed}), ` +
    `${options.runs} runs after ${options.warmUpRuns} warm-up runs`,
);
printTable(columns, rows);
printLoadAverage();
printProblems(rows);
