// Processing 5 minutes of stereo sound with the render service's audio studio (the source checks,
// the graph of a sound effect, FFmpeg, the move into the cache) beside the bare FFmpeg command with
// the same effect chain and output, alternated. Needs the bundled export engine (a built editor).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { audioStudioEndpoints } from '../../runtime/scripts/audio-studio.mjs';
import { loadBundledEngine } from '../../runtime/scripts/render-jobs.mjs';

const RUNS = Number(process.env.RUNS ?? 3);
const folder = mkdtempSync(join(tmpdir(), 'korvel-audio-process-bench-'));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

try {
  const source = join(folder, 'five-minutes.wav');
  spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000:duration=300', '-ac', '2', source], { stdio: 'inherit' });
  const engine = await loadBundledEngine();
  const fx = { kind: 'hall', params: { size: 50 } };
  const chain = engine.fxFilterChain(fx).join(',');
  const ours = [];
  const bare = [];
  for (let run = 0; run < RUNS; run += 1) {
    let begin = performance.now();
    const plain = spawnSync('ffmpeg', [
      '-v',
      'error',
      '-nostdin',
      '-y',
      '-i',
      `file:${source}`,
      '-af',
      `${chain},aresample=48000`,
      '-ac',
      '2',
      '-ar',
      '48000',
      '-c:a',
      'pcm_s16le',
      '-f',
      'wav',
      join(folder, 'bare.wav'),
    ]);
    if (plain.status !== 0) throw new Error(String(plain.stderr));
    bare.push((performance.now() - begin) / 1000);
    // A fresh cache each run, so nothing is reused.
    const endpoints = audioStudioEndpoints({ HttpError: Error, cacheRoot: join(folder, `cache-${run}`), loadEngine: async () => engine });
    begin = performance.now();
    await endpoints.processAudio({ path: source, config: { version: 1, fx } });
    ours.push((performance.now() - begin) / 1000);
  }
  const ratio = median(ours) / median(bare);
  console.log('processing 5 min of stereo sound (hall effect)');
  console.log(`  ours:  median ${median(ours).toFixed(3)} s, best ${Math.min(...ours).toFixed(3)} s`);
  console.log(`  bare ffmpeg chain: median ${median(bare).toFixed(3)} s, best ${Math.min(...bare).toFixed(3)} s`);
  console.log(`  overhead: ${((ratio - 1) * 100).toFixed(1)} % (${RUNS} runs each)`);
} finally {
  rmSync(folder, { recursive: true, force: true });
}
