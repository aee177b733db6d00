// Runs the bundled inspector benchmark in the editor's WebKitGTK web view (the real editor started
// under WebDriver, the script run in its page) and in headless Chromium; prints one table.
// Usage: node drive.mjs <bundle folder> <build folder>
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { editorBinary, inPage, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE } from '../../e2e/app/webdriver.mjs';
import { inBlankPage, ms, printLoadAverage, printProblems, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const build = resolve(process.argv[3] ?? 'build');
const script = join(bundles, 'inspector-bench.iife.js');
const options = {
  clipCount: Number(process.env.CLIPS ?? 2000),
  selectedCount: Number(process.env.SELECTED ?? 300),
  seed: Number(process.env.SEED ?? 7),
  warmUpRuns: Number(process.env.WARMUP ?? 5),
  runs: Number(process.env.RUNS ?? 31),
};

async function inWebKit() {
  const box = makeEditorSandbox('korvel-inspector-bench-', { runtime: true });
  const editor = await startEditor({ binary: editorBinary(build), env: box.env, cwd: box.home, timeoutMs: 30000 });
  try {
    await editor.executeAsync(WAIT_FOR_BRIDGE);
    const result = await inPage(editor, `${readFileSync(script, 'utf8')}\nreturn korvelInspectorBench.runInspectorBench(args[0]);`, [options]);
    return { environment: 'WebKitGTK (editor web view)', result };
  } finally {
    await editor.close();
    box.remove();
  }
}

const inChromium = () =>
  inBlankPage({ title: 'inspector benchmark', script }, (page) => page.evaluate((opts) => globalThis.korvelInspectorBench.runInspectorBench(opts), options));

const columns = [
  ['environment', (row) => row.environment],
  ['batch step median ms', (row) => ms(row.result.batchStep.medianMs)],
  ['min', (row) => ms(row.result.batchStep.minMs)],
  ['max', (row) => ms(row.result.batchStep.maxMs)],
  ['curve re-bake median ms', (row) => ms(row.result.curveRebake.medianMs)],
  ['min', (row) => ms(row.result.curveRebake.minMs)],
  ['max', (row) => ms(row.result.curveRebake.maxMs)],
];

const rows = [await inWebKit(), await inChromium()];
const first = rows[0].result;
console.log(
  `clip inspector: a batch-adjust slider step over ${first.selectedCount} selected clips (${first.pictureCount} pictures) and a speed-curve re-bake ` +
    `(${first.rampPieces} pieces) per pointer move, on a generated ${first.clipCount}-clip document (seed ${options.seed}), ${options.runs} runs after ${options.warmUpRuns} warm-up runs`,
);
printTable(columns, rows);
printLoadAverage();
printProblems(rows);
