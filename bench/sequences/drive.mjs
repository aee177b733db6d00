// Prints the sequence benchmarks: the nested content key of a 5,000-clip sequence beside
// JSON.stringify of the same data, and sound alignment of two 10-minute recordings beside the bare
// FFmpeg decode of both (the alignment decodes them too, then correlates).
// Usage: node drive.mjs <folder with content-key-bench.mjs>
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { audioSyncEndpoints } from '../../runtime/scripts/audio-sync.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const clipCount = Number(process.env.CLIPS ?? 5000);
const minutes = Number(process.env.MINUTES ?? 10);

const bench = await import(pathToFileURL(join(bundles, 'content-key-bench.mjs')).href);
const key = bench.runKeyBench({ clipCount, seed: 5, runs: Number(process.env.RUNS ?? 15) });
console.log(
  `nestedContentKey of ${key.clips} clips: ${key.keyMs.toFixed(1)} ms; JSON.stringify of the same data: ${key.stringifyMs.toFixed(1)} ms; ratio ${(key.keyMs / key.stringifyMs).toFixed(2)}`,
);

const work = mkdtempSync(join(tmpdir(), 'korvel-sync-bench-'));
try {
  const seconds = minutes * 60;
  const reference = join(work, 'camera.wav');
  const delayed = join(work, 'recorder.wav');
  const make = (file, filter) =>
    spawnSync('ffmpeg', [
      '-v',
      'error',
      '-y',
      '-f',
      'lavfi',
      '-i',
      `anoisesrc=d=${seconds}:c=pink:seed=3:a=0.4`,
      ...(filter ? ['-af', filter] : []),
      '-ac',
      '2',
      '-ar',
      '48000',
      file,
    ]);
  make(reference);
  make(delayed, 'adelay=2500|2500');
  const decodeBoth = () => {
    const start = performance.now();
    for (const file of [reference, delayed])
      spawnSync('ffmpeg', ['-v', 'error', '-nostdin', '-i', `file:${file}`, '-vn', '-ac', '1', '-ar', '8000', '-f', 'f32le', '-y', '/dev/null']);
    return performance.now() - start;
  };
  const [endpoint] = audioSyncEndpoints({ HttpError: Error });
  const align = async () => {
    const start = performance.now();
    const reply = await endpoint.handle({ body: { paths: [reference, delayed] } });
    return { ms: performance.now() - start, offset: reply.offsets[1] };
  };
  let decodeMs = 0;
  let alignMs = 0;
  let offset;
  for (let round = 0; round < 2; round += 1) {
    decodeMs += decodeBoth();
    const aligned = await align();
    alignMs += aligned.ms;
    offset = aligned.offset;
  }
  console.log(
    `audio sync of two ${minutes}-minute files: ${(alignMs / 2000).toFixed(2)} s (lag ${offset.lagSeconds.toFixed(3)} s, confidence ${offset.confidence.toFixed(2)}); bare ffmpeg decode of both: ${(decodeMs / 2000).toFixed(2)} s; ratio ${(alignMs / decodeMs).toFixed(2)}`,
  );
} finally {
  rmSync(work, { recursive: true, force: true });
}
