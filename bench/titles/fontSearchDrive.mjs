// Runs the bundled font search benchmark in the editor's WebKitGTK web view (the real editor under
// WebDriver, its page replaced by a blank document, as Chromium's page is blank) and in headless
// Chromium, both open at once and taking turns round by round; prints the medians per keystroke and
// WebKitGTK's ratio to Chromium.
// Usage: node fontSearchDrive.mjs <bundle folder> <build folder>
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { editorBinary, inPage, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE } from '../../e2e/app/webdriver.mjs';
import { chromiumEnvironment, launchChromium, ms, printLoadAverage, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const build = resolve(process.argv[3] ?? 'build');
const script = readFileSync(join(bundles, 'font-search-bench.iife.js'), 'utf8');
const rounds = Number(process.env.ROUNDS ?? 9);
const query = process.env.QUERY ?? 'noto sans 12';

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const box = makeEditorSandbox('korvel-font-search-bench-');
const editor = await startEditor({ binary: editorBinary(build), env: box.env, cwd: box.home, timeoutMs: 30000 });
const chromium = await launchChromium();
try {
  await editor.executeAsync(WAIT_FOR_BRIDGE);
  await inPage(editor, `document.open(); document.write('<!doctype html><meta charset="utf-8"><title>font search benchmark</title>'); document.close(); return true;`);
  const page = chromium.context.pages()[0] ?? (await chromium.context.newPage());
  await page.setViewportSize({ width: 1920, height: 1006 });
  await page.setContent('<!doctype html><meta charset="utf-8"><title>font search benchmark</title>');
  await page.addScriptTag({ content: script });

  const sides = [
    {
      environment: 'WebKitGTK (editor web view, blank page)',
      run: (opts) => inPage(editor, `${script}\nreturn await korvelFontSearchBench.runFontSearchBench(args[0]);`, [opts]),
      times: [],
      last: null,
    },
    {
      environment: await chromiumEnvironment(chromium.context, page),
      run: (opts) => page.evaluate((o) => globalThis.korvelFontSearchBench.runFontSearchBench(o), opts),
      times: [],
      last: null,
    },
  ];
  // One warm-up round each, then the rounds in turns.
  for (const side of sides) await side.run({ rounds: 1, query });
  for (let round = 0; round < rounds; round += 1) {
    for (const side of round % 2 === 0 ? sides : [...sides].reverse()) {
      side.last = await side.run({ rounds: 1, query });
      side.times.push(...side.last.keystrokes);
    }
  }
  const [webkit, blink] = sides;
  console.log(
    `font picker search per keystroke: ${webkit.last.faceCount} faces, ${webkit.last.entryCount} entries listed, typing ${JSON.stringify(query)} ` +
      `(${query.length} keystrokes, input event to the list laid out) in ${rounds} alternated rounds, times in ms`,
  );
  printTable(
    [
      ['environment', (side) => side.environment],
      ['median', (side) => ms(median(side.times))],
      ['min', (side) => ms(Math.min(...side.times))],
      ['max', (side) => ms(Math.max(...side.times))],
      ['first keystroke median', (side) => ms(median(side.times.filter((_, i) => i % query.length === 0)))],
      ['matches', (side) => String(side.last.matches)],
    ],
    sides,
  );
  console.log(`WebKitGTK ÷ Chromium: ${(median(webkit.times) / median(blink.times)).toFixed(2)}`);
  printLoadAverage();
  for (const side of sides) for (const problem of side.last.problems) console.log(`warning (${side.environment}): ${problem}`);
} finally {
  await chromium.close();
  await editor.close();
  box.remove();
}
