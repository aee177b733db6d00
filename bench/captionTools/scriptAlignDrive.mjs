// Runs the bundled script alignment benchmark in headless Chromium and in the editor's own web view
// (WebKitGTK, through WebKitWebDriver), both open at once and called in turn, run by run, so both
// see the same moments of the machine; prints the medians, WebKitGTK's ratio to Chromium and the
// load average. Usage: node scriptAlignDrive.mjs <bundle folder> <build folder>
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { editorBinary, makeEditorSandbox, startEditor } from '../../e2e/app/webdriver.mjs';
import { chromiumEnvironment, launchChromium, ms, printLoadAverage, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const runs = Number(process.env.RUNS ?? 9);
const options = { scriptCharacters: Number(process.env.SCRIPT ?? 50000), captionCharacters: Number(process.env.CAPTIONS ?? 1000) };
const source = readFileSync(join(bundles, 'script-align-bench.iife.js'), 'utf8');
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const chromium = await launchChromium();
const sandbox = makeEditorSandbox('korvel-bench-script-align-');
const editor = await startEditor({ binary: editorBinary(process.argv[3]), env: sandbox.env, cwd: sandbox.home, timeoutMs: 120_000 });
try {
  const page = chromium.context.pages()[0] ?? (await chromium.context.newPage());
  await page.setContent('<!doctype html><meta charset="utf-8"><title>script alignment benchmark</title>');
  await page.addScriptTag({ content: source });
  const inChromium = () => page.evaluate((opts) => globalThis.korvelScriptAlignBench.runScriptAlign(opts), options);
  const inWebKit = () => editor.execute(`${source}; return korvelScriptAlignBench.runScriptAlign(arguments[0]);`, [options]);
  // One warm-up each: the code compiled, the table's memory once taken.
  await inChromium();
  await inWebKit();
  const rows = [
    { environment: await chromiumEnvironment(chromium.context, page), results: [] },
    { environment: 'WebKitGTK (the editor’s web view)', results: [] },
  ];
  for (let run = 0; run < runs; run += 1) {
    rows[0].results.push(await inChromium());
    rows[1].results.push(await inWebKit());
  }
  const first = rows[0].results[0];
  console.log(
    `aligning a ${options.scriptCharacters}-character script with ${options.captionCharacters} caption characters (${(first.cells / 1e6).toFixed(1)} M table cells, similarity ${first.similarity.toFixed(3)}, ${first.changed} captions changed), median of ${runs} alternated runs in ms`,
  );
  printTable(
    [
      ['environment', (row) => row.environment],
      ['median', (row) => ms(median(row.results.map((result) => result.ms)))],
      ['min', (row) => ms(Math.min(...row.results.map((result) => result.ms)))],
    ],
    rows,
  );
  const [chrome, webkit] = rows.map((row) => median(row.results.map((result) => result.ms)));
  console.log(`WebKitGTK ÷ Chromium: ${(webkit / chrome).toFixed(2)}`);
  printLoadAverage();
  for (const row of rows) for (const problem of new Set(row.results.flatMap((result) => result.problems))) console.log(`warning (${row.environment}): ${problem}`);
} finally {
  await editor.close();
  sandbox.remove();
  await chromium.close();
}
