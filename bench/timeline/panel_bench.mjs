// Times the timeline panel in Chromium on a generated 5,000-clip timeline: the first paint of the
// panel, and frames per second over a scripted 2 s scroll and a 2 s Ctrl+wheel zoom, then how long the
// zoom takes to be set for real once the wheel rests (the frame that lays the blocks out at the new
// zoom). Beside them, the same scroll and a zoom over a reference page that puts every one of the
// 5,000 blocks in the page at once.
// Every measurement of the panel is taken twice: with the strips off (plain blocks, as outside the
// desktop shell) and with the strips on (the lab's stand-in shell answers the filmstrip and waveform
// commands, and this server hands out the pictures: JPEG frames and PNG waveforms made by FFmpeg's
// test sources at the sizes the core makes them).
// With a second folder (the lab page built from another revision, e.g. in a git worktree) every
// measurement of the panel is taken of both builds in the same run, taking turns, and the table
// gives both and their ratio.
// Usage: node panel_bench.mjs <folder with the built lab page> [<folder with the lab page before>]
import { spawnSync } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import http from 'node:http';
import { loadavg, tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';
import { chromium } from 'playwright-core';

const root = resolve(process.argv[2] ?? '.');
const beforeRoot = process.argv[3] ? resolve(process.argv[3]) : undefined;
/** The builds measured: the lab page of this tree, and the one before when given (served under /before/). */
const builds = beforeRoot ? ['before', 'now'] : ['now'];
// How long the panel waits after the last wheel step before it sets the zoom, read from its source.
const WHEEL_REST_MS = Number(
  /WHEEL_REST_MS = (\d+)/.exec(readFileSync(new URL('../../editing/ui/timeline/panel/wheelZoomPreview.ts', import.meta.url), 'utf8'))?.[1] ?? 0,
);
const clips = Number(process.env.CLIPS ?? 5000);
const runs = Number(process.env.PANEL_RUNS ?? 3);
const seconds = 2;
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.jpg': 'image/jpeg', '.png': 'image/png' };

// The strip pictures: 48 frames 160 px wide as the core cuts them, and 8 waveforms of 960×140.
const media = mkdtempSync(join(tmpdir(), 'korvel-panel-bench-'));
const ffmpeg = (args) => {
  const run = spawnSync('ffmpeg', ['-v', 'error', '-y', ...args]);
  if (run.status !== 0) throw new Error(`ffmpeg ${args.join(' ')}: ${String(run.stderr)}`);
};
ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=320x180:rate=24:duration=2', '-vf', 'scale=160:-2', '-frames:v', '48', '-q:v', '4', join(media, 'thumb_%02d.jpg')]);
for (let i = 0; i < 8; i += 1) {
  ffmpeg([
    '-f',
    'lavfi',
    '-i',
    `sine=frequency=${110 + i * 70}:beep_factor=${2 + i}:duration=6`,
    '-filter_complex',
    'aformat=channel_layouts=mono,showwavespic=s=960x140:colors=64dac3:scale=lin:draw=full:filter=peak',
    '-frames:v',
    '1',
    join(media, `wave_${i}.png`),
  ]);
}
const frameFiles = readdirSync(media)
  .filter((name) => name.startsWith('thumb_'))
  .sort();
const hash = (text) => [...text].reduce((sum, c) => (sum * 31 + c.charCodeAt(0)) >>> 0, 7);
/** The picture served for a path the stand-in core answered: a frame by its number, a waveform by its asset. */
function mediaFile(path) {
  const frame = /thumb_(\d+)\.jpg$/.exec(path);
  if (frame) return join(media, frameFiles[(Number(frame[1]) - 1 + hash(path)) % frameFiles.length]);
  if (path.endsWith('.png')) return join(media, `wave_${hash(path) % 8}.png`);
  return undefined;
}

const server = http.createServer((req, res) => {
  const url = new URL(req.url ?? '/', 'http://127.0.0.1');
  if (url.pathname === '/media') {
    const file = mediaFile(url.searchParams.get('path') ?? '');
    if (!file) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[extname(file)], 'Cache-Control': 'max-age=3600' });
    createReadStream(file).pipe(res);
    return;
  }
  const requested = decodeURIComponent(url.pathname);
  const before = beforeRoot !== undefined && requested.startsWith('/before/');
  const base = before ? beforeRoot : root;
  const path = before ? requested.slice('/before'.length) : requested;
  const file = resolve(base, '.' + (path === '/' ? '/index.html' : path));
  if (!file.startsWith(base + sep) || !existsSync(file) || !statSync(file).isFile()) {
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
const sides = ['off', 'on'];
const rows = { reference: [], referenceZoom: [], load: [] };
/** One measured case: a build with the strips off or on. */
const cases = builds.flatMap((build) => sides.map((side) => ({ build, side, key: `${build}-${side}` })));
for (const { key } of cases) rows[key] = { paint: [], loaded: [], scroll: [], zoom: [], settle: [], blocks: [], bare: [] };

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
// Once the panel is drawn with the strips on: ms from navigation until every filmstrip drawn has its
// frames and every picture in the page is decoded.
const stripsLoaded = `async () => {
  const started = performance.now();
  for (;;) {
    const waiting = document.querySelectorAll('.clip-filmstrip:not(.is-loaded)').length;
    if (waiting === 0 || performance.now() - started > 10000) break;
    await new Promise((r) => setTimeout(r, 10));
  }
  const urls = new Set();
  for (const element of document.querySelectorAll('.clip-filmstrip-tile, .clip-waveform')) {
    const match = /url\\("([^"]+)"\\)/.exec(element.style.backgroundImage);
    if (match) urls.add(match[1]);
  }
  await Promise.all([...urls].map((url) => { const image = new Image(); image.src = url; return image.decode().catch(() => undefined); }));
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  return { ms: performance.now(), tiles: document.querySelectorAll('.clip-filmstrip-tile').length, waveforms: document.querySelectorAll('.clip-waveform').length };
}`;

/** One pass over the panel with the strips off or on: first paint, scroll, zoom and its settling, then the scroll without the transition layer. */
async function measurePanel(page, { build, side, key }) {
  const strips = side === 'on' ? '&strips=1' : '';
  const row = rows[key];
  const at = build === 'before' ? `${origin}/before/` : `${origin}/`;
  await page.goto(`${at}?clips=${clips}&seed=6${strips}`);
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
  row.paint.push(paint);
  if (side === 'on') row.loaded.push(await page.evaluate(`(${stripsLoaded})()`));
  row.blocks.push(await page.locator('.timeline-clip').count());
  row.scroll.push(await page.evaluate(`(${frameLoop})(${seconds}, { kind: 'scroll', selector: '.timeline-scroll' })`));
  row.zoom.push(await page.evaluate(`(${frameLoop})(${seconds}, { kind: 'zoom', selector: '.timeline-scroll' })`));
  await page.waitForTimeout(400);
  row.settle.push(await page.evaluate(`(${settle})(${WHEEL_REST_MS})`));
  // The same scroll with the panel drawn without the transition layer ("+" buttons and bars).
  await page.goto(`${at}?clips=${clips}&seed=6&layer=0${strips}`);
  await page.waitForFunction(() => window.__timelineLab?.ready === true);
  if (side === 'on') await page.evaluate(`(${stripsLoaded})()`);
  row.bare.push(await page.evaluate(`(${frameLoop})(${seconds}, { kind: 'scroll', selector: '.timeline-scroll' })`));
}

for (let run = 0; run < runs; run += 1) {
  rows.load.push(loadavg()[0]);
  const page = await browser.newPage({ viewport: { width: 1400, height: 700 } });
  // The cases take turns going first, so a change of load weighs on all alike.
  for (const measured of run % 2 === 0 ? cases : [...cases].reverse()) await measurePanel(page, measured);
  await page.setContent(referencePage);
  rows.reference.push(await page.evaluate(`(${frameLoop})(${seconds}, { kind: 'scroll', selector: '#scroll' })`));
  rows.referenceZoom.push(await page.evaluate(`(${frameLoop})(${seconds}, { kind: 'stretch', selector: '#scroll' })`));
  await page.close();
}
rows.load.push(loadavg()[0]);
await browser.close();
server.close();
rmSync(media, { recursive: true, force: true });

const fixed = (value, digits = 1) => value.toFixed(digits);
const fps = (list) => median(list.map((r) => r.fps));
const worst = (list) => fixed(median(list.map((r) => r.slowestMs)));
const referenceFps = fps(rows.reference);
const referenceZoomFps = fps(rows.referenceZoom);
console.log(
  `timeline panel in Chromium (headless, software drawing) on ${clips} generated clips, median of ${runs} runs; goal 58 fps${beforeRoot ? `; before = ${beforeRoot}` : ''}`,
);
// Columns: per strips side, the build before (when given), this build and now / before.
const header = ['measurement'];
for (const side of sides) {
  if (beforeRoot) header.push(`before, strips ${side}`);
  header.push(`strips ${side}`);
  if (beforeRoot) header.push('now / before');
}
header.push('worst frame ms (strips off / on)', 'ratio to reference (off / on)');
const table = [header];
const cell = (value) => (value === undefined ? '-' : typeof value === 'number' ? fixed(value) : value);
/** A row of one value per case; `worstOf` adds the median worst frames, `reference` the ratio to it. */
const both = (label, pick, { worstOf, reference } = {}) => {
  const line = [label];
  for (const side of sides) {
    const now = pick(rows[`now-${side}`], side);
    if (beforeRoot) {
      const before = pick(rows[`before-${side}`], side);
      line.push(cell(before), cell(now), typeof now === 'number' && typeof before === 'number' && before !== 0 ? fixed(now / before, 2) : '-');
    } else line.push(cell(now));
  }
  const shown = (side) => (beforeRoot ? `${worst(rows[`before-${side}`][worstOf])}→${worst(rows[`now-${side}`][worstOf])}` : worst(rows[`now-${side}`][worstOf]));
  line.push(worstOf ? `${shown('off')} / ${shown('on')}` : '-');
  line.push(reference === undefined ? '-' : `${fixed(pick(rows['now-off'], 'off') / reference, 2)} / ${fixed(pick(rows['now-on'], 'on') / reference, 2)}`);
  table.push(line);
};
const onlyOn = (pick) => (row, side) => (side === 'on' ? pick(row) : undefined);
both('first paint of the panel, ms from navigation', (row) => median(row.paint.map((p) => p.fromNavigation)));
both('first paint of the panel, ms from the page script', (row) => median(row.paint.map((p) => p.fromScript)));
both(
  'strips loaded and decoded, ms from navigation',
  onlyOn((row) => median(row.loaded.map((l) => l.ms))),
);
both(`blocks in the page at rest (of ${clips})`, (row) => String(median(row.blocks)));
both(
  'filmstrip tiles / waveforms in the page at rest',
  onlyOn((row) => `${median(row.loaded.map((l) => l.tiles))} / ${median(row.loaded.map((l) => l.waveforms))}`),
);
both('scroll 2 s, fps', (row) => fps(row.scroll), { worstOf: 'scroll', reference: referenceFps });
both('scroll 2 s without the transition layer, fps', (row) => fps(row.bare), { worstOf: 'bare', reference: referenceFps });
both('Ctrl+wheel zoom 2 s, fps', (row) => fps(row.zoom), { worstOf: 'zoom', reference: referenceZoomFps });
both('zoom set once the wheel rests: ms past the rest to the next frame', (row) => median(row.settle));
const blank = header.slice(2, -2).map(() => '');
table.push([`reference: same scroll, all ${clips} blocks in the page, fps`, fixed(referenceFps), ...blank, worst(rows.reference), '-']);
table.push([`reference: zoom by rescaling all ${clips} blocks in the page, fps`, fixed(referenceZoomFps), ...blank, worst(rows.referenceZoom), '-']);
const widths = table[0].map((_, c) => Math.max(...table.map((line) => line[c].length)));
for (const line of table) console.log(line.map((cell, c) => (c === 0 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join('  '));
console.log(
  `load average (1 min) at each run's start and at the end: ${rows.load.map((value) => value.toFixed(2)).join(' ')}; now ${loadavg()
    .map((value) => value.toFixed(2))
    .join(' ')}`,
);
