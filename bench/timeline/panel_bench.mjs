// Times the timeline panel in Chromium on a generated 5,000-clip timeline: the first paint of the
// panel, and frames per second over a scripted 2 s scroll and a 2 s Ctrl+wheel zoom, then how long the
// zoom takes to be set for real once the wheel rests (the frame that lays the blocks out at the new
// zoom). Beside them, the same scroll and a zoom over a reference page that puts every one of the
// 5,000 blocks in the page at once.
// Usage: node panel_bench.mjs <folder with the built lab page>
import { createReadStream, existsSync, readFileSync, statSync } from 'node:fs';
import http from 'node:http';
import { extname, join, resolve, sep } from 'node:path';
import { chromium } from 'playwright-core';

const root = resolve(process.argv[2] ?? '.');
// How long the panel waits after the last wheel step before it sets the zoom, read from its source.
const WHEEL_REST_MS = Number(
  /WHEEL_REST_MS = (\d+)/.exec(readFileSync(new URL('../../editing/ui/timeline/panel/wheelZoomPreview.ts', import.meta.url), 'utf8'))?.[1] ?? 0,
);
const clips = Number(process.env.CLIPS ?? 5000);
const runs = Number(process.env.PANEL_RUNS ?? 3);
const seconds = 2;
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css' };

const server = http.createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url ?? '/', 'http://127.0.0.1').pathname);
  const file = resolve(root, '.' + (path === '/' ? '/index.html' : path));
  if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
  createReadStream(file).pipe(res);
});
await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: process.env.KORVEL_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});

// Counts animation frames while a scroll or a zoom step runs once per frame for `seconds`.
const frameLoop = `async (seconds, action) => {
  const scroll = document.querySelector(action.selector);
  const viewWidth = scroll.clientWidth;
  const started = performance.now();
  let frames = 0;
  let slowest = 0;
  let last = started;
  await new Promise((done) => {
    const tick = (now) => {
      frames += 1;
      slowest = Math.max(slowest, now - last);
      last = now;
      const t = Math.min(1, (now - started) / (seconds * 1000));
      // A fast hand scroll: three view widths a second.
      if (action.kind === 'scroll') scroll.scrollLeft = t * seconds * 3 * viewWidth;
      else if (action.kind === 'stretch') {
        // The reference page's zoom: every block's place and width scaled by the factor of the frame.
        const factor = 1 + 0.2 * Math.sin(t * Math.PI * 4);
        for (const block of scroll.querySelectorAll('button')) {
          block.style.left = Number(block.dataset.left) * factor + 'px';
          block.style.width = Number(block.dataset.width) * factor + 'px';
        }
      } else {
        const box = scroll.getBoundingClientRect();
        scroll.dispatchEvent(new WheelEvent('wheel', { deltaY: frames % 60 < 30 ? -4 : 4, ctrlKey: true, clientX: box.left + box.width / 2, clientY: box.top + 40, bubbles: true, cancelable: true }));
      }
      if (t < 1) requestAnimationFrame(tick);
      else done();
    };
    requestAnimationFrame(tick);
  });
  return { fps: (frames * 1000) / (performance.now() - started), slowestMs: slowest };
}`;

const referencePage = `<!doctype html><html><body style="margin:0;background:#101319">
<div id="scroll" style="width:1300px;height:300px;overflow:auto;position:relative"><div id="content" style="position:relative;height:280px"></div></div>
<script>
  const content = document.getElementById('content');
  let x = 0;
  const parts = [];
  for (let i = 0; i < ${clips}; i += 1) {
    const width = 8 + (i * 37) % 180;
    parts.push('<button data-left="' + x + '" data-width="' + width + '" style="position:absolute;left:' + x + 'px;top:' + (6 + (i % 4) * 66) + 'px;width:' + width + 'px;height:50px;border-radius:5px;background:linear-gradient(90deg,#26456e,#40628f);color:#fff;border:1px solid #121821;overflow:hidden">c' + i + '</button>');
    x += width + (i % 3) * 4;
  }
  content.style.width = x + 'px';
  content.innerHTML = parts.join('');
</script></body></html>`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rows = { paint: [], scroll: [], zoom: [], settle: [], reference: [], referenceZoom: [], blocks: [], bare: [] };

// After the zoom loop: ms from the last wheel step until the panel shows the new zoom and the next
// frame is drawn, less the rest the panel waits for.
const settle = `async (restMs) => {
  const content = document.querySelector('.timeline-content');
  const before = content.dataset.pixelsPerSecond;
  const scroll = document.querySelector('.timeline-scroll');
  const box = scroll.getBoundingClientRect();
  scroll.dispatchEvent(new WheelEvent('wheel', { deltaY: -8, ctrlKey: true, clientX: box.left + box.width / 3, clientY: box.top + 40, bubbles: true, cancelable: true }));
  const started = performance.now();
  while (content.dataset.pixelsPerSecond === before) await new Promise((r) => setTimeout(r, 1));
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  return performance.now() - started - restMs;
}`;
for (let run = 0; run < runs; run += 1) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 700 } });
  await page.goto(`${origin}/?clips=${clips}&seed=6`);
  await page.waitForFunction(() => window.__timelineLab?.ready === true);
  const paint = await page.evaluate(
    () =>
      new Promise((done) =>
        requestAnimationFrame(() => {
          const start = performance.getEntriesByName('timeline-lab-start')[0].startTime;
          done({ fromScript: performance.now() - start, fromNavigation: performance.now() });
        }),
      ),
  );
  rows.paint.push(paint);
  rows.blocks.push(await page.locator('.timeline-clip').count());
  rows.scroll.push(await page.evaluate(`(${frameLoop})(${seconds}, { kind: 'scroll', selector: '.timeline-scroll' })`));
  rows.zoom.push(await page.evaluate(`(${frameLoop})(${seconds}, { kind: 'zoom', selector: '.timeline-scroll' })`));
  await page.waitForTimeout(400);
  rows.settle.push(await page.evaluate(`(${settle})(${WHEEL_REST_MS})`));
  // The same scroll with the panel drawn without the transition layer ("+" buttons and bars).
  await page.goto(`${origin}/?clips=${clips}&seed=6&layer=0`);
  await page.waitForFunction(() => window.__timelineLab?.ready === true);
  rows.bare.push(await page.evaluate(`(${frameLoop})(${seconds}, { kind: 'scroll', selector: '.timeline-scroll' })`));
  await page.setContent(referencePage);
  rows.reference.push(await page.evaluate(`(${frameLoop})(${seconds}, { kind: 'scroll', selector: '#scroll' })`));
  rows.referenceZoom.push(await page.evaluate(`(${frameLoop})(${seconds}, { kind: 'stretch', selector: '#scroll' })`));
  await page.close();
}
await browser.close();
server.close();

const fixed = (value, digits = 1) => value.toFixed(digits);
console.log(`timeline panel in Chromium (headless, software drawing) on ${clips} generated clips, median of ${runs} runs; goal 60 fps`);
const table = [
  ['measurement', 'median', 'worst frame ms'],
  ['first paint of the panel, ms from navigation', fixed(median(rows.paint.map((p) => p.fromNavigation))), '-'],
  ['first paint of the panel, ms from the page script', fixed(median(rows.paint.map((p) => p.fromScript))), '-'],
  [`blocks in the page at rest (of ${clips})`, String(median(rows.blocks)), '-'],
  ['scroll 2 s, fps', fixed(median(rows.scroll.map((r) => r.fps))), fixed(median(rows.scroll.map((r) => r.slowestMs)))],
  ['scroll 2 s without the transition layer, fps', fixed(median(rows.bare.map((r) => r.fps))), fixed(median(rows.bare.map((r) => r.slowestMs)))],
  ['Ctrl+wheel zoom 2 s, fps', fixed(median(rows.zoom.map((r) => r.fps))), fixed(median(rows.zoom.map((r) => r.slowestMs)))],
  ['zoom set once the wheel rests: ms past the rest to the next frame', fixed(median(rows.settle)), '-'],
  [
    `reference: same scroll, all ${clips} blocks in the page, fps`,
    fixed(median(rows.reference.map((r) => r.fps))),
    fixed(median(rows.reference.map((r) => r.slowestMs))),
  ],
  [
    `reference: zoom by rescaling all ${clips} blocks in the page, fps`,
    fixed(median(rows.referenceZoom.map((r) => r.fps))),
    fixed(median(rows.referenceZoom.map((r) => r.slowestMs))),
  ],
];
const widths = table[0].map((_, c) => Math.max(...table.map((line) => line[c].length)));
for (const line of table) console.log(line.map((cell, c) => (c === 0 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join('  '));
