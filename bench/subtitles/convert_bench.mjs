// Simplified to Traditional Chinese of a one-hour SRT (1,200 cues of Simplified text, one every 3 s):
// the local service's POST /text/convert (an in-process service, HTTP on the loopback, OpenCC run
// on standard input) beside `opencc -c s2tw.json -i cues.srt` on the same file, alternated run by
// run (and the same program fed on standard input, as the endpoint feeds it); prints the medians,
// their ratios and the load average. Usage: node convert_bench.mjs
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startRenderServer } from '../../runtime/scripts/render-server.mjs';
import { SERVICE_ROUTES } from '../../runtime/scripts/service-routes.mjs';
import { load, median, srtStamp } from './benchCommon.mjs';

const CUES = Number(process.env.CUES ?? 1200);
const RUNS = Number(process.env.RUNS ?? 15);
const TOKEN = 'convert-bench-secret-0123456789abcdefghij';

const LINES = ['这个软件的设置在哪里？', '我们现在继续剪辑这个视频项目。', '为什么声音听起来有问题', '实际上应该还是重来一次比较好。'];
const srtText = (count) =>
  Array.from({ length: count }, (_, n) => `${n + 1}\n${srtStamp(n * 3000)} --> ${srtStamp(n * 3000 + 2500)}\n第 ${n + 1} 句：${LINES[n % LINES.length]}\n`).join('\n');

const folder = mkdtempSync(join(tmpdir(), 'korvel-convert-bench-'));
const server = startRenderServer({ port: 0, log: () => undefined, token: TOKEN, dataRoot: folder });
await new Promise((resolve) => server.once('listening', resolve));
try {
  const file = join(folder, 'cues.srt');
  const text = srtText(CUES);
  writeFileSync(file, text);
  const url = `http://127.0.0.1:${server.address().port}${SERVICE_ROUTES.textConvert}`;
  const endpoint = async () => {
    const begin = performance.now();
    const reply = await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${TOKEN}` },
      body: JSON.stringify({ text, config: 's2tw' }),
    });
    const body = await reply.json();
    if (!reply.ok || typeof body.text !== 'string') throw new Error(`the endpoint failed: ${JSON.stringify(body)}`);
    return { ms: performance.now() - begin, out: body.text };
  };
  const direct = () => {
    const begin = performance.now();
    const run = spawnSync('opencc', ['-c', 's2tw.json', '-i', file], { maxBuffer: 1 << 26 });
    if (run.status !== 0) throw new Error(`opencc failed: ${run.stderr}`);
    return { ms: performance.now() - begin, out: run.stdout.toString('utf8') };
  };
  // The same program fed on standard input, as the endpoint feeds it.
  const piped = () => {
    const begin = performance.now();
    const run = spawnSync('opencc', ['-c', 's2tw.json', '--noflush', '1'], { input: text, maxBuffer: 1 << 26 });
    if (run.status !== 0) throw new Error(`opencc failed: ${run.stderr}`);
    return { ms: performance.now() - begin, out: run.stdout.toString('utf8') };
  };
  // Warm-up, and both sides give the same text.
  const [first, second] = [await endpoint(), direct()];
  if (first.out !== second.out) throw new Error('the endpoint and opencc disagree');
  const loadBefore = load();
  const endpointMs = [];
  const directMs = [];
  const pipedMs = [];
  for (let run = 0; run < RUNS; run += 1) {
    endpointMs.push((await endpoint()).ms);
    directMs.push(direct().ms);
    pipedMs.push(piped().ms);
  }
  console.log(
    `Simplified → Traditional (s2tw) of a ${CUES}-cue SRT (${(readFileSync(file).length / 1e3).toFixed(0)} kB, ${srtStamp(CUES * 3000).slice(0, 8)}), median of ${RUNS} alternated runs:`,
  );
  console.log(`  POST /text/convert (HTTP + opencc on stdin): ${median(endpointMs).toFixed(1)} ms`);
  console.log(`  opencc -c s2tw.json -i cues.srt: ${median(directMs).toFixed(1)} ms`);
  console.log(`  opencc -c s2tw.json --noflush 1 < cues.srt (from Node): ${median(pipedMs).toFixed(1)} ms`);
  console.log(
    `  ratio endpoint / opencc -i: ${(median(endpointMs) / median(directMs)).toFixed(2)}; endpoint / opencc on stdin: ${(median(endpointMs) / median(pipedMs)).toFixed(2)}`,
  );
  console.log(`  load average before ${loadBefore}, after ${load()} (${spawnSync('nproc').stdout.toString().trim()} processors)`);
} finally {
  await new Promise((resolve) => server.close(resolve));
  rmSync(folder, { recursive: true, force: true });
}
