// Runs the bundled style library benchmark in the editor's WebKitGTK web view (the real editor under
// WebDriver, the script run in its page) and in headless Chromium, one after the other in one run;
// prints the medians and WebKitGTK's ratio to Chromium.
// Usage: node styleLibraryDrive.mjs <bundle folder> <build folder>
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { editorBinary, inPage, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE } from '../../e2e/app/webdriver.mjs';
import { inBlankPage, ms, printLoadAverage, printProblems, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const build = resolve(process.argv[3] ?? 'build');
const script = join(bundles, 'style-library-bench.iife.js');
const options = {
  paintRuns: Number(process.env.PAINTS ?? 15),
  hoverRuns: Number(process.env.HOVERS ?? 31),
  warmUpRuns: Number(process.env.WARMUP ?? 3),
};
const viewport = { width: 1920, height: 1006 };

// In the editor's page, among the editor's own panels; with `blank`, in the same web view after the
// page was replaced by an empty document (the engine alone, as Chromium's blank page is).
async function inWebKit(blank) {
  const box = makeEditorSandbox('korvel-style-library-bench-');
  const editor = await startEditor({ binary: editorBinary(build), env: box.env, cwd: box.home, timeoutMs: 30000 });
  try {
    await editor.executeAsync(WAIT_FOR_BRIDGE);
    if (blank)
      await inPage(
        editor,
        `document.open(); document.write('<!doctype html><meta charset="utf-8"><title>style library benchmark</title>'); document.close(); return true;`,
      );
    const result = await inPage(editor, `${readFileSync(script, 'utf8')}\nreturn await korvelStyleLibraryBench.runStyleLibraryBench(args[0]);`, [options]);
    return { environment: blank ? 'WebKitGTK (blank page, editor web view)' : 'WebKitGTK (editor page)', result };
  } finally {
    await editor.close();
    box.remove();
  }
}

const inChromium = () =>
  inBlankPage({ title: 'style library benchmark', script, viewport }, (page) =>
    page.evaluate((opts) => globalThis.korvelStyleLibraryBench.runStyleLibraryBench(opts), options),
  );

const rows = [await inWebKit(false), await inWebKit(true), await inChromium()];
const [editorPage, webkit, chromium] = rows;
console.log(
  `style library panel (420 × 900 px): first paint of ${editorPage.result.cardCount} built-in cards, the ${editorPage.result.drawnInView} preset cards in view drawn (${options.paintRuns} runs), and hover to the monitor's previewed title ` +
    `(${options.hoverRuns} cards, the 140 ms wait included; "work" is what follows the wait), after ${options.warmUpRuns} warm-up runs, times in ms`,
);
printTable(
  [
    ['environment', (row) => row.environment],
    ['first paint median', (row) => ms(row.result.firstPaint.medianMs)],
    ['min', (row) => ms(row.result.firstPaint.minMs)],
    ['max', (row) => ms(row.result.firstPaint.maxMs)],
    ['hover to preview median', (row) => ms(row.result.hoverToPreview.medianMs)],
    ['work median', (row) => ms(row.result.previewWork.medianMs)],
    ['work max', (row) => ms(row.result.previewWork.maxMs)],
  ],
  rows,
);
const ratios = (row) => {
  const ratio = (pick) => (pick(row.result) / pick(chromium.result)).toFixed(2);
  return `first paint ${ratio((r) => r.firstPaint.medianMs)}, hover to preview ${ratio((r) => r.hoverToPreview.medianMs)}, work ${ratio((r) => r.previewWork.medianMs)}`;
};
console.log(`WebKitGTK ÷ Chromium, both in a blank page: ${ratios(webkit)}`);
console.log(`WebKitGTK in the editor page ÷ Chromium: ${ratios(editorPage)}`);
printLoadAverage();
printProblems(rows);
