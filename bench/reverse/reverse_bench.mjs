// Reversing a 10 s 1080p clip with sound through the render service's reverse (two-second segments
// reversed one by one, then joined) beside one plain FFmpeg reverse of the whole clip with the same
// encoder settings, alternated; prints the median seconds, the ratio and each one's peak memory.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { reverseEndpoints } from '../../runtime/scripts/media-reverse.mjs';

const RUNS = Number(process.env.RUNS ?? 3);
const folder = mkdtempSync(join(tmpdir(), 'korvel-reverse-bench-'));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

/** Peak resident memory (MiB) of one FFmpeg run, by /usr/bin/time. */
function peakMiB(args) {
  const run = spawnSync('/usr/bin/time', ['-f', '%M', 'ffmpeg', ...args], { encoding: 'utf8' });
  const kib = Number(run.stderr.trim().split('\n').at(-1));
  return Number.isFinite(kib) ? kib / 1024 : NaN;
}

class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

try {
  const project = join(folder, 'project');
  mkdirSync(join(project, 'media'), { recursive: true });
  const source = join(project, 'media', 'ten.mp4');
  spawnSync(
    'ffmpeg',
    [
      '-v',
      'error',
      '-y',
      '-f',
      'lavfi',
      '-i',
      'testsrc2=size=1920x1080:rate=30:duration=10',
      '-f',
      'lavfi',
      '-i',
      'sine=frequency=440:duration=10',
      '-c:v',
      'libx264',
      '-preset',
      'veryfast',
      '-pix_fmt',
      'yuv420p',
      '-shortest',
      source,
    ],
    { stdio: 'inherit' },
  );
  const [endpoint] = reverseEndpoints({ HttpError, env: { ...process.env, HOME: folder } });
  // One FFmpeg reverse with the service's encoder settings, of the whole clip or of a range.
  const plainArgs = (out, range = []) => [
    ...['-hide_banner', '-nostdin', '-v', 'error', '-y', ...range, '-i', `file:${source}`, '-vf', 'reverse', '-af', 'areverse'],
    ...['-c:v', 'libx264', '-preset', 'veryfast', '-crf', '18', '-pix_fmt', 'yuv420p', '-c:a', 'aac', out],
  ];
  const ours = [];
  const plain = [];
  for (let run = 0; run < RUNS; run += 1) {
    let begin = performance.now();
    spawnSync('ffmpeg', plainArgs(join(folder, `plain${run}.mp4`)));
    plain.push((performance.now() - begin) / 1000);
    begin = performance.now();
    await endpoint.handle({
      body: {
        sourcePath: source,
        startSeconds: 0,
        durationSeconds: 10,
        outputDirectory: join(project, 'media', '倒放'),
        projectRoot: project,
        hasVideo: true,
        hasAudio: true,
      },
    });
    ours.push((performance.now() - begin) / 1000);
  }
  const segmentArgs = plainArgs(join(folder, 'segment.mp4'), ['-ss', '0', '-t', '2']);
  const plainPeak = peakMiB(plainArgs(join(folder, 'peak.mp4')));
  const segmentPeak = peakMiB(segmentArgs);
  console.log(`reverse 10 s 1080p30 with sound, median of ${RUNS}:`);
  console.log(`  render service (2 s segments, joined): ${median(ours).toFixed(2)} s, peak FFmpeg memory ${segmentPeak.toFixed(0)} MiB`);
  console.log(`  plain FFmpeg reverse of the whole clip: ${median(plain).toFixed(2)} s, peak FFmpeg memory ${plainPeak.toFixed(0)} MiB`);
  console.log(`  time ratio service / plain: ${(median(ours) / median(plain)).toFixed(2)}; memory ratio: ${(segmentPeak / plainPeak).toFixed(2)}`);
} finally {
  rmSync(folder, { recursive: true, force: true });
}
