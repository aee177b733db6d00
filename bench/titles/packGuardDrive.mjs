// Runs the bundled text pack guard benchmark in Node, headless Chromium and the editor's own web view
// (WebKitGTK, through WebKitWebDriver) and prints the figures with WebKitGTK's ratio to Chromium.
// Usage: node packGuardDrive.mjs <bundle folder> <build folder>
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { editorBinary, makeEditorSandbox, startEditor } from '../../e2e/app/webdriver.mjs';
import { inBlankPage, ms, printLoadAverage, printProblems, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const options = { clipCount: Number(process.env.CLIPS ?? 2000), runs: Number(process.env.RUNS ?? 30) };
const script = join(bundles, 'pack-guard-bench.iife.js');

async function inNode() {
  const bench = await import(pathToFileURL(join(bundles, 'pack-guard-bench.mjs')).href);
  return { environment: `Node ${process.version}`, result: bench.runPackGuardBench(options) };
}

const inChromium = () =>
  inBlankPage({ title: 'text pack guard benchmark', script }, (page) => page.evaluate((opts) => globalThis.korvelPackGuardBench.runPackGuardBench(opts), options));

async function inWebKit() {
  const sandbox = makeEditorSandbox('korvel-bench-pack-guard-');
  const editor = await startEditor({ binary: editorBinary(process.argv[3]), env: sandbox.env, cwd: sandbox.home, timeoutMs: 30_000 });
  try {
    const source = readFileSync(script, 'utf8');
    const result = await editor.execute(`${source}; return korvelPackGuardBench.runPackGuardBench(arguments[0]);`, [options]);
    return { environment: 'WebKitGTK (the editor’s web view)', result };
  } finally {
    await editor.close();
    sandbox.remove();
  }
}

const rows = [await inNode(), await inChromium(), await inWebKit()];
console.log(
  `text pack guard of one commit over ${options.clipCount} bound captions (every text changed and one font size refused; one changed: only that font size), times in ms over ${options.runs} runs`,
);
printTable(
  [
    ['environment', (row) => row.environment],
    ['median', (row) => ms(row.result.medianMs)],
    ['min', (row) => ms(row.result.minMs)],
    ['one changed', (row) => ms(row.result.oneChangedMedianMs)],
  ],
  rows,
);
console.log(
  `WebKitGTK ÷ Chromium: ${(rows[2].result.medianMs / rows[1].result.medianMs).toFixed(2)} (all changed), ${(rows[2].result.oneChangedMedianMs / rows[1].result.oneChangedMedianMs).toFixed(2)} (one changed)`,
);
printLoadAverage();
printProblems(rows);
