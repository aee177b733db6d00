// What the page benchmarks' drivers share: Chromium started the way the browser tests start it
// (headless, fresh profile, quiet flags), a bundled benchmark run in a blank page, and the printed
// tables.
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const { module: harness } = await runnerImport(fileURLToPath(new URL('../e2e/browser/harness.ts', import.meta.url)), {
  configFile: false,
  logLevel: 'warn',
});

// A headless Chromium with a fresh profile: `{ context, close }` (options as the browser tests' harness takes them).
export const launchChromium = (options) => harness.launchBrowser(options);

// The browser's own version (the page's user agent hides the minor version numbers).
export async function chromiumEnvironment(context, page) {
  const { product } = await (await context.newCDPSession(page)).send('Browser.getVersion');
  return `Chromium ${product.split('/').pop()} headless`;
}

// Opens a blank page titled `title` (with `body` markup after it, at `viewport` when given), adds the
// classic script `script` to it and answers `{ environment, result }` with what `run(page)` answers.
export async function inBlankPage({ title, script, body = '', viewport, browserOptions }, run) {
  const browser = await launchChromium(browserOptions);
  try {
    const { context } = browser;
    const page = context.pages()[0] ?? (await context.newPage());
    if (viewport) await page.setViewportSize(viewport);
    await page.setContent(`<!doctype html><meta charset="utf-8"><title>${title}</title>${body}`);
    await page.addScriptTag({ content: readFileSync(script, 'utf8') });
    const result = await run(page);
    return { environment: await chromiumEnvironment(context, page), result };
  } finally {
    await browser.close();
  }
}

export const ms = (value) => value.toFixed(2);

// Prints lines of text cells as aligned columns: the first to the left, the others to the right.
export function printCells(cells) {
  const widths = cells[0].map((_, c) => Math.max(...cells.map((line) => line[c].length)));
  for (const line of cells) {
    console.log(line.map((cell, c) => (c === 0 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join('  '));
  }
}

// Prints a heading line and one line a row from `columns` of [title, cell(row)].
export function printTable(columns, rows) {
  printCells([columns.map(([title]) => title), ...rows.map((row) => columns.map(([, cell]) => cell(row)))]);
}

export function printLoadAverage() {
  console.log(
    `load average ${loadavg()
      .map((load) => load.toFixed(2))
      .join(' ')}`,
  );
}

// A benchmark measures; it reports what went wrong in each environment but does not stop the others.
export function printProblems(rows) {
  for (const row of rows) {
    for (const problem of row.result.problems) console.log(`warning (${row.environment}): ${problem}`);
  }
}
