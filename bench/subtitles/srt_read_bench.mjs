// Reading a 20,000-cue SRT file: the pages' reader and cleaner in this Node process (the file read
// included) beside `ffmpeg -i cues.srt -f srt -` on the same file, alternated run by run; prints the
// medians, their ratio, FFmpeg's time on a one-cue file (its start-up, which every FFmpeg run pays)
// and the load average. Usage: node srt_read_bench.mjs <folder with srt-read-bench.mjs>
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { load, median, srtStamp } from './benchCommon.mjs';

const CUES = Number(process.env.CUES ?? 20000);
const RUNS = Number(process.env.RUNS ?? 15);
const FPS = 30;
const { readCues } = await import(pathToFileURL(join(resolve(process.argv[2] ?? '.'), 'srt-read-bench.mjs')).href);

/** `count` cues of two lines each, 1.5 s long, one every 2 s. */
function srtText(count) {
  const blocks = [];
  for (let n = 0; n < count; n += 1) {
    const start = n * 2000;
    blocks.push(`${n + 1}\n${srtStamp(start)} --> ${srtStamp(start + 1500)}\n第 ${n + 1} 句字幕，測試用\nline ${n + 1} of the subtitles\n`);
  }
  return blocks.join('\n');
}

const folder = mkdtempSync(join(tmpdir(), 'korvel-srt-bench-'));
try {
  const file = join(folder, 'cues.srt');
  const one = join(folder, 'one.srt');
  writeFileSync(file, srtText(CUES));
  writeFileSync(one, srtText(1));
  const ffmpeg = (path) => {
    const begin = performance.now();
    const run = spawnSync('ffmpeg', ['-hide_banner', '-nostdin', '-v', 'error', '-i', path, '-f', 'srt', '-'], { maxBuffer: 1 << 28 });
    if (run.status !== 0) throw new Error(`ffmpeg failed: ${run.stderr}`);
    return performance.now() - begin;
  };
  const ours = () => {
    const begin = performance.now();
    const count = readCues(readFileSync(file, 'utf8'), FPS);
    if (count !== CUES) throw new Error(`read ${count} cues of ${CUES}`);
    return performance.now() - begin;
  };
  // Warm-up: the file in the page cache, the reader compiled.
  ours();
  ffmpeg(file);
  const loadBefore = load();
  const oursMs = [];
  const ffmpegMs = [];
  const startUpMs = [];
  for (let run = 0; run < RUNS; run += 1) {
    oursMs.push(ours());
    ffmpegMs.push(ffmpeg(file));
    startUpMs.push(ffmpeg(one));
  }
  console.log(`reading a ${CUES}-cue SRT (${(readFileSync(file).length / 1e6).toFixed(1)} MB) at ${FPS} fps, median of ${RUNS} alternated runs:`);
  console.log(`  readSrt + cleanCues in Node ${process.version}: ${median(oursMs).toFixed(1)} ms`);
  console.log(`  ffmpeg -i cues.srt -f srt -: ${median(ffmpegMs).toFixed(1)} ms (on a one-cue file: ${median(startUpMs).toFixed(1)} ms)`);
  console.log(`  ratio ours / ffmpeg: ${(median(oursMs) / median(ffmpegMs)).toFixed(2)}`);
  console.log(`  load average before ${loadBefore}, after ${load()} (${spawnSync('nproc').stdout.toString().trim()} processors)`);
} finally {
  rmSync(folder, { recursive: true, force: true });
}
