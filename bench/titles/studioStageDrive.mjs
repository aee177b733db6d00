// Runs the bundled studio stage benchmark in the editor's WebKitGTK web view (the real editor under
// WebDriver, its page replaced by a blank document, as Chromium's page is blank) and in headless
// Chromium, both open at once and taking turns round by round; prints frames per second, the
// medians per frame and WebKitGTK's ratio to Chromium.
// Usage: node studioStageDrive.mjs <bundle folder> <build folder>
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { editorBinary, inPage, makeEditorSandbox, startEditor, WAIT_FOR_BRIDGE } from '../../e2e/app/webdriver.mjs';
import { chromiumEnvironment, launchChromium, ms, printLoadAverage, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const build = resolve(process.argv[3] ?? 'build');
const script = readFileSync(join(bundles, 'studio-stage-bench.iife.js'), 'utf8');
const rounds = Number(process.env.ROUNDS ?? 7);
const frames = Number(process.env.FRAMES ?? 60);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const framesPerSecond = (times) => (times.length * 1000) / times.reduce((sum, time) => sum + time, 0);
const blank = '<!doctype html><meta charset="utf-8"><title>studio stage benchmark</title><body style="margin:0">';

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

  const sides = [
    {
      environment: 'WebKitGTK (editor web view, blank page)',
      run: (opts) => inPage(editor, `${script}\nreturn await korvelStudioStageBench.runStudioStageBench(args[0]);`, [opts]),
      rounds: [],
      frameMs: [],
      layoutMs: [],
      problems: new Set(),
    },
    {
      environment: await chromiumEnvironment(chromium.context, page),
      run: (opts) => page.evaluate((o) => globalThis.korvelStudioStageBench.runStudioStageBench(o), opts),
      rounds: [],
      frameMs: [],
      layoutMs: [],
      problems: new Set(),
    },
  ];
  // One warm-up round each, then the rounds in turns, the side that starts changing every round.
  for (const side of sides) await side.run({ frames: 10, warmUpFrames: 5 });
  let layers = 0;
  for (let round = 0; round < rounds; round += 1) {
    for (const side of round % 2 === 0 ? sides : [...sides].reverse()) {
      const result = await side.run({ frames, warmUpFrames: 5 });
      side.rounds.push(framesPerSecond(result.frameMs));
      side.frameMs.push(...result.frameMs);
      side.layoutMs.push(...result.layoutMs);
      for (const problem of result.problems) side.problems.add(problem);
      layers = result.layers;
    }
  }
  const [webkit, blink] = sides;
  console.log(
    `Text Studio stage playback: a ${layers}-layer animated card (enter per character, loops, one layer with its own motion) ` +
      `on a 1920×1080 canvas, ${frames} frames a round in ${rounds} alternated rounds; a frame is one animation frame of the playback loop (the display rate caps it)`,
  );
  printTable(
    [
      ['environment', (side) => side.environment],
      ['frames/s (median round)', (side) => median(side.rounds).toFixed(1)],
      ['frame median ms', (side) => ms(median(side.frameMs))],
      ['frame max ms', (side) => ms(Math.max(...side.frameMs))],
      ['markup + layout median ms', (side) => ms(median(side.layoutMs))],
    ],
    sides,
  );
  console.log(`WebKitGTK ÷ Chromium frames/s: ${(median(webkit.rounds) / median(blink.rounds)).toFixed(2)}`);
  console.log(`WebKitGTK ÷ Chromium markup + layout time: ${(median(webkit.layoutMs) / median(blink.layoutMs)).toFixed(2)}`);
  printLoadAverage();
  for (const side of sides) for (const problem of side.problems) console.log(`warning (${side.environment}): ${problem}`);
} finally {
  await chromium.close();
  await editor.close();
  box.remove();
}
