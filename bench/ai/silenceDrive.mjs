// The silence benchmark: a 10-minute espeak-ng speech file with pauses of 0.3–2 s, its pauses found
// by the workbench (the core's loudness windows, then the pause finder) beside FFmpeg's
// silencedetect at the same level and minimum length; prints the times and how many of FFmpeg's
// pauses ours matches within two frames at both ends.
// Usage: node silenceDrive.mjs <bundle folder> <build folder>
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { printLoadAverage, printTable } from '../pageBench.mjs';

const bundles = resolve(process.argv[2] ?? '.');
const build = resolve(process.argv[3] ?? 'build');
const SECONDS = Number(process.env.SECONDS ?? 600);
const RUNS = Number(process.env.RUNS ?? 3);
const FPS = 30;
const { silencesOf, STANDARD } = await import(pathToFileURL(join(bundles, 'silence-bench.mjs')).href);

function run(command, args) {
  const started = performance.now();
  const done = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  if (done.status !== 0) throw new Error(`${command} failed: ${done.stderr}`);
  return { ms: performance.now() - started, stdout: done.stdout, stderr: done.stderr };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const work = mkdtempSync(join(tmpdir(), 'korvel-silence-bench-'));
try {
  // About a minute of speech with pauses of several lengths, looped to the full length.
  const pauses = [300, 800, 1200, 2000, 500, 1500];
  const sentences = Array.from(
    { length: 24 },
    (_, index) => `Sentence number ${index + 1} of the speech file talks about editing video quickly.<break time="${pauses[index % pauses.length]}ms"/>`,
  );
  const ssml = join(work, 'speech.ssml');
  writeFileSync(ssml, `<speak>${sentences.join(' ')}</speak>`);
  run('espeak-ng', ['-m', '-f', ssml, '-w', join(work, 'chunk.wav')]);
  const speech = join(work, 'speech.wav');
  run('ffmpeg', ['-v', 'error', '-y', '-stream_loop', '-1', '-i', join(work, 'chunk.wav'), '-t', String(SECONDS), '-ar', '48000', speech]);

  const windowsTool = join(build, 'bench/ai/ai_silence_windows');
  let analysis;
  let ours;
  const ourTimes = [];
  for (let index = 0; index < RUNS; index += 1) {
    const started = performance.now();
    analysis = JSON.parse(run(windowsTool, [speech, String(SECONDS)]).stdout);
    ours = silencesOf(analysis, FPS, SECONDS);
    ourTimes.push(performance.now() - started);
  }

  // FFmpeg at the level the finder uses, finding stretches long enough to survive the padding.
  const threshold = analysis.activeRmsDb === null ? -45 : Math.min(-30, Math.max(-50, analysis.activeRmsDb - 20));
  const pad = STANDARD.paddingSeconds;
  const minimum = STANDARD.minSilenceSeconds + 2 * pad;
  let reference = [];
  const referenceTimes = [];
  for (let index = 0; index < RUNS; index += 1) {
    const done = run('ffmpeg', ['-nostdin', '-i', speech, '-af', `silencedetect=noise=${threshold}dB:d=${minimum}`, '-f', 'null', '-']);
    referenceTimes.push(done.ms);
    const starts = [...done.stderr.matchAll(/silence_start: (-?[\d.]+)/g)].map((m) => Number(m[1]));
    const ends = [...done.stderr.matchAll(/silence_end: ([\d.]+)/g)].map((m) => Number(m[1]));
    reference = starts.map((start, at) => {
      const end = ends[at] ?? SECONDS;
      const from = start <= 0 ? 0 : Math.ceil((start + pad) * FPS);
      const to = end >= SECONDS ? SECONDS * FPS : Math.floor((end - pad) * FPS);
      return [from, to];
    });
  }
  const matched = reference.filter(([a, b]) => ours.some(([c, d]) => Math.abs(a - c) <= 2 && Math.abs(b - d) <= 2)).length;

  console.log(
    `pauses in ${SECONDS} s of espeak-ng speech (${STANDARD.id} preset: ≥ ${STANDARD.minSilenceSeconds} s after ${pad} s padding, level ${threshold.toFixed(1)} dB), median of ${RUNS} runs`,
  );
  printTable(
    [
      ['finder', (row) => row.name],
      ['median ms', (row) => row.ms.toFixed(0)],
      ['pauses', (row) => String(row.count)],
    ],
    [
      { name: 'workbench (core windows + pause finder)', ms: median(ourTimes), count: ours.length },
      { name: 'ffmpeg -af silencedetect', ms: median(referenceTimes), count: reference.length },
    ],
  );
  console.log(`time ratio ours / ffmpeg: ${(median(ourTimes) / median(referenceTimes)).toFixed(2)}`);
  console.log(`FFmpeg's pauses matched within two frames at both ends: ${matched}/${reference.length}`);
  printLoadAverage();
} finally {
  rmSync(work, { recursive: true, force: true });
}
