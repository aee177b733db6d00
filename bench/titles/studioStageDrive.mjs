// Runs the bundled studio stage benchmark in the editor's WebKitGTK web view (the real editor under
// WebDriver, its page replaced by a blank document with the theme and the bundle's style sheet, as
// Chromium's page is) and in headless Chromium, both open at once and taking turns round by round,
// for each drawing: the studio's stage component, the card renderer's markup alone, and nothing
// (the loop by itself, the display rate's cap in that page). Prints
// frames per second, the medians per frame and WebKitGTK's ratio to Chromium.
// Usage: node studioStageDrive.mjs <bundle folder> <build folder>
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { editorBinary, inPage, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE } from '../../e2e/app/webdriver.mjs';
import { chromiumEnvironment, launchChromium, ms, printLoadAverage, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const build = resolve(process.argv[3] ?? 'build');
const script = readFileSync(join(bundles, 'studio-stage-bench.iife.js'), 'utf8');
const styles = [resolve('pages/theme/base.css'), join(bundles, 'korvel-brisk-trim.css')].map((file) => readFileSync(file, 'utf8')).join('\n');
const DRAWINGS = [
  ['stage', 'studio stage component'],
  ['renderer', 'card renderer markup'],
  ['none', 'nothing (the loop alone)'],
];
const rounds = Number(process.env.ROUNDS ?? 7);
const frames = Number(process.env.FRAMES ?? 60);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const framesPerSecond = (times) => (times.length * 1000) / times.reduce((sum, time) => sum + time, 0);
const blank = `<!doctype html><meta charset="utf-8"><title>studio stage benchmark</title><style>${styles}</style><body style="margin:0">`;

const box = makeEditorSandbox('korvel-studio-stage-bench-');
const editor = await startEditor({ binary: editorBinary(build), env: box.env, cwd: box.home, timeoutMs: 30000 });
const chromium = await launchChromium();
try {
  await editor.executeAsync(WAIT_FOR_BRIDGE);
  await inPage(editor, `document.open(); document.write(${JSON.stringify(blank)}); document.close(); return true;`);
  const page = chromium.context.pages()[0] ?? (await chromium.context.newPage());
  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.setContent(blank);
  await page.addScriptTag({ content: script });

  const side = (environment, run) => ({
    environment,
    run,
    byDrawing: new Map(DRAWINGS.map(([drawing]) => [drawing, { rounds: [], frameMs: [], layoutMs: [] }])),
    problems: new Set(),
  });
  const sides = [
    side('WebKitGTK (editor web view, blank page)', (opts) => inPage(editor, `${script}\nreturn await korvelStudioStageBench.runStudioStageBench(args[0]);`, [opts])),
    side(await chromiumEnvironment(chromium.context, page), (opts) => page.evaluate((o) => globalThis.korvelStudioStageBench.runStudioStageBench(o), opts)),
  ];
  // One warm-up round each, then the rounds in turns, the side that starts changing every round.
  for (const entry of sides) for (const [drawing] of DRAWINGS) await entry.run({ frames: 10, warmUpFrames: 5, drawing });
  let layers = 0;
  for (let round = 0; round < rounds; round += 1) {
    for (const [drawing] of DRAWINGS) {
      for (const entry of round % 2 === 0 ? sides : [...sides].reverse()) {
        const result = await entry.run({ frames, warmUpFrames: 5, drawing });
        const figures = entry.byDrawing.get(drawing);
        figures.rounds.push(framesPerSecond(result.frameMs));
        figures.frameMs.push(...result.frameMs);
        figures.layoutMs.push(...result.layoutMs);
        for (const problem of result.problems) entry.problems.add(`${drawing}: ${problem}`);
        layers = result.layers;
      }
    }
  }
  console.log(
    `Text Studio stage playback: a ${layers}-layer animated card (enter per character, loops, one layer with its own motion) ` +
      `on a 1920×1080 canvas, ${frames} frames a round in ${rounds} alternated rounds; a frame is one animation frame of the playback loop (the display rate caps it)`,
  );
  const rows = sides.flatMap((entry) => DRAWINGS.map(([drawing, label]) => ({ environment: entry.environment, label, figures: entry.byDrawing.get(drawing) })));
  printTable(
    [
      ['environment', (row) => row.environment],
      ['drawing', (row) => row.label],
      ['frames/s (median round)', (row) => median(row.figures.rounds).toFixed(1)],
      ['frame median ms', (row) => ms(median(row.figures.frameMs))],
      ['frame max ms', (row) => ms(Math.max(...row.figures.frameMs))],
      ['draw + layout median ms', (row) => ms(median(row.figures.layoutMs))],
    ],
    rows,
  );
  const [webkit, blink] = sides;
  for (const [drawing, label] of DRAWINGS.filter(([drawing]) => drawing !== 'none')) {
    const a = webkit.byDrawing.get(drawing);
    const b = blink.byDrawing.get(drawing);
    console.log(
      `${label}: WebKitGTK ÷ Chromium frames/s ${(median(a.rounds) / median(b.rounds)).toFixed(2)}, draw + layout time ${(median(a.layoutMs) / median(b.layoutMs)).toFixed(2)}`,
    );
  }
  printLoadAverage();
  for (const entry of sides) for (const problem of entry.problems) console.log(`warning (${entry.environment}): ${problem}`);
} finally {
  await chromium.close();
  await editor.close();
  box.remove();
}
