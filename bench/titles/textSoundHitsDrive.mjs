// Runs the bundled text sound hit benchmark in this Node, in headless Chromium and in the editor's
// WebKitGTK web view (the real editor under WebDriver, its page replaced by a blank document), and
// prints per environment the median time per frame of the hit table and of the scan, their ratio
// and the time to build the table.
// Usage: node textSoundHitsDrive.mjs <bundle folder> <build folder>
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { readFileSync } from 'node:fs';
import { editorBinary, inPage, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE } from '../../e2e/app/webdriver.mjs';
import { inBlankPage, ms, printLoadAverage, printProblems, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const build = resolve(process.argv[3] ?? 'build');
const options = {
  captions: Number(process.env.CAPTIONS ?? 2000),
  rounds: Number(process.env.ROUNDS ?? 15),
  tableFrames: Number(process.env.TABLE_FRAMES ?? 20000),
  scanFrames: Number(process.env.SCAN_FRAMES ?? 30),
};
const script = join(bundles, 'text-sound-hits-bench.iife.js');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function inNode() {
  const bench = await import(pathToFileURL(join(bundles, 'text-sound-hits-bench.mjs')).href);
  return { environment: `Node ${process.version}`, result: bench.runTextSoundHitsBench(options) };
}

const inChromium = () =>
  inBlankPage({ title: 'text sound hit benchmark', script }, (page) => page.evaluate((opts) => globalThis.korvelTextSoundHitsBench.runTextSoundHitsBench(opts), options));

async function inWebKit() {
  const box = makeEditorSandbox('korvel-text-sound-hits-bench-');
  const editor = await startEditor({ binary: editorBinary(build), env: box.env, cwd: box.home, timeoutMs: 30000 });
  try {
    await editor.executeAsync(WAIT_FOR_BRIDGE);
    await inPage(
      editor,
      `document.open(); document.write('<!doctype html><meta charset="utf-8"><title>text sound hit benchmark</title>'); document.close(); return true;`,
    );
    const code = readFileSync(script, 'utf8');
    const result = await inPage(editor, `${code}\nreturn korvelTextSoundHitsBench.runTextSoundHitsBench(args[0]);`, [options]);
    return { environment: 'WebKitGTK (editor web view, blank page)', result };
  } finally {
    await editor.close();
    box.remove();
  }
}

const rows = [await inNode(), await inChromium(), await inWebKit()];
const { captions, hits, timelineFrames } = rows[0].result;
console.log(
  `text sound hits per played frame: ${captions} captions with a per-character sound (${hits} hits over ${timelineFrames} frames at 30 fps), ` +
    `${options.rounds} rounds, table and scan taking turns; blocks of ${options.tableFrames} (table) and ${options.scanFrames} (scan) frames, µs per frame`,
);
printTable(
  [
    ['environment', (row) => row.environment],
    ['table median µs', (row) => median(row.result.tableUs).toFixed(3)],
    ['scan median µs', (row) => median(row.result.scanUs).toFixed(1)],
    ['scan ÷ table', (row) => (median(row.result.scanUs) / median(row.result.tableUs)).toFixed(0)],
    ['table build median ms', (row) => ms(median(row.result.buildMs))],
  ],
  rows,
);
printLoadAverage();
printProblems(rows);
