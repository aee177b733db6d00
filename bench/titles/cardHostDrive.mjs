// Drives glyphhost and a headless Chromium through the same 1080p text cards and prints one table.
// Usage: node cardHostDrive.mjs <build folder>
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { launchChromium, chromiumEnvironment, printCells, printLoadAverage } from '../pageBench.mjs';

const build = resolve(process.argv[2] ?? 'build');
const frames = Number(process.env.FRAMES ?? 24);
const work = mkdtempSync(join(tmpdir(), 'card-bench-'));
const size = { width: 1920, height: 1080 };

const title = (id, extra) => ({
  id,
  assetId: '',
  trackId: 'v2',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 600,
  label: id,
  text: '字卡效能 Card bench',
  textStyle: { fontSize: 150, yPercent: 50, glow: { enabled: true, color: '#ff3366', blur: 30, opacity: 0.9 }, strokes: [{ id: 'edge', width: 8, color: '#14213d' }] },
  ...extra,
});
const project = {
  fps: 30,
  styleGuide: { aspectRatio: '16:9', canvasSize: size },
  clips: [title('moving', { loopAnimation: { enabled: true, type: 'pulse', period: 1 } }), title('still', {})],
};
const frameRaw = (clipId, offset) => JSON.stringify({ type: 'frame', clipId, frameOffset: offset, ...size });

async function glyphhostRun() {
  const child = spawn(join(build, 'tools/glyphhost/glyphhost'), [], { stdio: ['pipe', 'pipe', 'ignore'], env: { ...process.env, XDG_RUNTIME_DIR: work } });
  let buffer = '';
  const waiting = [];
  child.stdout.on('data', (chunk) => {
    buffer += chunk;
    for (let at = buffer.indexOf('\n'); at >= 0; at = buffer.indexOf('\n')) {
      const line = buffer.slice(0, at);
      buffer = buffer.slice(at + 1);
      waiting.shift()?.(JSON.parse(line));
    }
  });
  const next = () => new Promise((done) => waiting.push(done));
  let id = 0;
  const ask = (body) => {
    const reply = next();
    child.stdin.write(`${JSON.stringify({ ...body, id: (id += 1) })}\n`);
    return reply;
  };
  await next();
  await ask({ type: 'load', url: 'korvel://localhost/text-render.html' });
  await ask({ type: 'project', raw: JSON.stringify({ type: 'project', project }) });
  const timed = async (clipId) => {
    const start = performance.now();
    let reused = 0;
    for (let frame = 0; frame < frames; frame += 1) {
      const reply = await ask({ type: 'frame', raw: frameRaw(clipId, frame), ...size, outputPath: join(work, `g-${clipId}-${frame}.png`) });
      if (!reply.ok) throw new Error(reply.error);
      reused += reply.reused ? 1 : 0;
    }
    return { fps: frames / ((performance.now() - start) / 1000), reused };
  };
  const moving = await timed('moving');
  const still = await timed('still');
  child.stdin.end();
  return { moving, still, bytes: statSync(join(work, 'g-moving-0.png')).size };
}

// The built pages over plain HTTP (module scripts do not load from file addresses in Chromium).
function servePages() {
  const root = join(build, 'web');
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2' };
  const server = http.createServer((request, response) => {
    const path = join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!path.startsWith(root)) return response.writeHead(403).end();
    try {
      const body = readFileSync(path);
      response.writeHead(200, { 'Content-Type': types[extname(path)] ?? 'application/octet-stream' }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

async function chromiumRun() {
  const server = await servePages();
  const browser = await launchChromium();
  try {
    const { context } = browser;
    const page = context.pages()[0] ?? (await context.newPage());
    await page.setViewportSize(size);
    await page.goto(`http://127.0.0.1:${server.address().port}/text-render.html`);
    await page.waitForFunction(() => Boolean(window.__korvelTextRender));
    await page.evaluate((raw) => window.__korvelTextRender.handle(raw), JSON.stringify({ type: 'project', project }));
    const start = performance.now();
    for (let frame = 0; frame < frames; frame += 1) {
      await page.evaluate((raw) => window.__korvelTextRender.handle(raw), frameRaw('moving', frame));
      await page.screenshot({ path: join(work, `c-${frame}.png`), omitBackground: true, clip: { x: 0, y: 0, ...size } });
    }
    return { fps: frames / ((performance.now() - start) / 1000), environment: await chromiumEnvironment(context, page) };
  } finally {
    await browser.close();
    server.close();
  }
}

try {
  const host = await glyphhostRun();
  const chromium = await chromiumRun();
  console.log(`1080p text cards (glow, stroke; ${frames} frames each), glyphhost on WebKitGTK beside ${chromium.environment}`);
  printCells([
    ['run', 'frames/s', 'ratio to Chromium'],
    ['glyphhost, moving card (snapshot every frame)', host.moving.fps.toFixed(2), (host.moving.fps / chromium.fps).toFixed(2)],
    [`glyphhost, still card (${host.still.reused} of ${frames} frames reused)`, host.still.fps.toFixed(2), (host.still.fps / chromium.fps).toFixed(2)],
    ['reference: Chromium, handle + screenshot per frame', chromium.fps.toFixed(2), '1.00'],
  ]);
  console.log(`one 1080p card PNG: ${host.bytes} bytes`);
  printLoadAverage();
} finally {
  rmSync(work, { recursive: true, force: true });
}
