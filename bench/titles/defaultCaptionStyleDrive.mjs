// Runs the bundled default caption style benchmark in Node, headless Chromium and the editor's own web
// view (WebKitGTK, through WebKitWebDriver) and prints the figures with WebKitGTK's ratio to Chromium.
// Usage: node defaultCaptionStyleDrive.mjs <bundle folder> <build folder>
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { editorBinary, makeEditorSandbox, startEditor } from '../../e2e/app/webdriver.mjs';
import { inBlankPage, ms, printLoadAverage, printProblems, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const options = { cueCount: Number(process.env.CUES ?? 2000), runs: Number(process.env.RUNS ?? 30) };
const script = join(bundles, 'default-caption-style-bench.iife.js');

async function inNode() {
  const bench = await import(pathToFileURL(join(bundles, 'default-caption-style-bench.mjs')).href);
  return { environment: `Node ${process.version}`, result: bench.runDefaultCaptionStyleBench(options) };
}

const inChromium = () =>
  inBlankPage({ title: 'default caption style benchmark', script }, (page) =>
    page.evaluate((opts) => globalThis.korvelDefaultCaptionStyleBench.runDefaultCaptionStyleBench(opts), options),
  );

async function inWebKit() {
  const sandbox = makeEditorSandbox('korvel-bench-default-caption-style-');
  const editor = await startEditor({ binary: editorBinary(process.argv[3]), env: sandbox.env, cwd: sandbox.home, timeoutMs: 30_000 });
  try {
    const source = readFileSync(script, 'utf8');
    const result = await editor.execute(`${source}; return korvelDefaultCaptionStyleBench.runDefaultCaptionStyleBench(arguments[0]);`, [options]);
    return { environment: 'WebKitGTK (the editor’s web view)', result };
  } finally {
    await editor.close();
    sandbox.remove();
  }
}

const rows = [await inNode(), await inChromium(), await inWebKit()];
const [, chromium, webkit] = rows;
console.log(
  `default caption style on the ${options.cueCount} captions of one SRT import (1920 × 1080, ${rows[0].result.entryCount} library entries), times in ms over ${options.runs} runs; ` +
    `"style step" is the import's: the project's library entries made, the style applied, the message written; "apply" is the apply alone`,
);
printTable(
  [
    ['environment', (row) => row.environment],
    ['style step median', (row) => ms(row.result.medianMs)],
    ['min', (row) => ms(row.result.minMs)],
    ['apply median', (row) => ms(row.result.applyMedianMs)],
    ['apply min', (row) => ms(row.result.applyMinMs)],
  ],
  rows,
);
console.log(
  `WebKitGTK ÷ Chromium: style step ${(webkit.result.medianMs / chromium.result.medianMs).toFixed(2)}, apply ${(webkit.result.applyMedianMs / chromium.result.applyMedianMs).toFixed(2)}`,
);
console.log(`message: ${rows[0].result.message}`);
printLoadAverage();
printProblems(rows);
