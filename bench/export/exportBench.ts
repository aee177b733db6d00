// The export benchmark's body, bundled for Node by ./run: generates the two 1080p30 sources, then
// times the render service's export pipeline against a hand-written FFmpeg filter graph doing the
// same composition with the same encoder settings (H.264, HEVC, AV1, ProRes 422 HQ through
// prores_ks), the sides taking turns. CODECS picks the codecs
// (comma-separated, default all).
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { findRenderTools, runExport } from '../../runtime/render/index.ts';

const work = process.argv[2] ?? '/tmp/korvel-export-bench';
const runs = Math.max(1, Number(process.env.RUNS ?? 3));
const tools = findRenderTools();
const FPS = 30;
const W = 1920;
const H = 1080;

function generate(path: string, pattern: string, tone: number): string {
  execFileSync('ffmpeg', [
    ...['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `${pattern}=size=${W}x${H}:rate=${FPS}:duration=8`],
    ...['-f', 'lavfi', '-i', `sine=frequency=${tone}:duration=8:sample_rate=48000`],
    ...['-c:v', 'libx264', '-preset', 'veryfast', '-crf', '16', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest', path],
  ]);
  return path;
}

mkdirSync(join(work, 'out'), { recursive: true });
const a = generate(join(work, 'a.mp4'), 'testsrc2', 440);
const b = generate(join(work, 'b.mp4'), 'testsrc', 660);

// 300 frames: A 0..165, B from 165 with a 30-frame centred crossfade (150..180), and B scaled to
// 35 % at the upper right from frame 60 to 240.
const asset = (id: string, path: string) => ({ id, type: 'video', name: id, path, fps: FPS, durationFrames: 240, width: W, height: H, audioStreams: [{ index: 1 }] });
const project = {
  id: 'bench',
  name: 'bench',
  fps: FPS,
  styleGuide: { aspectRatio: '16:9', canvasSize: { width: W, height: H } },
  tracks: [
    { id: 'v2', type: 'video', name: 'v2' },
    { id: 'v1', type: 'video', name: 'v1' },
    { id: 'a1', type: 'audio', name: 'a1' },
  ],
  assets: [asset('a', a), asset('b', b)],
  clips: [
    { id: 'first', assetId: 'a', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 165 },
    {
      id: 'second',
      assetId: 'b',
      trackId: 'v1',
      timelineStartFrame: 165,
      sourceInFrame: 30,
      sourceOutFrame: 165,
      transition: { type: 'dissolve', durationFrames: 30, alignment: 'center' },
    },
    {
      id: 'pip',
      assetId: 'b',
      trackId: 'v2',
      timelineStartFrame: 60,
      sourceInFrame: 0,
      sourceOutFrame: 180,
      transform: { scale: 0.35, xPercent: 30, yPercent: -25, rotation: 0, opacity: 1 },
    },
  ],
};

// The same composition as one FFmpeg filter graph: A's first 6 s and B's 0.5..5.5 s joined by a
// one-second fade, B's first 6 s scaled to 672 × 378 with its centre at 80 % across, 25 % down,
// shown from 2 s to 8 s; the sound likewise.
const graph = [
  '[0:v]trim=0:6,setpts=PTS-STARTPTS[va]',
  '[1:v]trim=0.5:5.5,setpts=PTS-STARTPTS[vb]',
  '[va][vb]xfade=transition=fade:duration=1:offset=5[base]',
  '[2:v]trim=0:6,setpts=PTS-STARTPTS+2/TB,scale=672:378[pip]',
  "[base][pip]overlay=1200:81:enable='between(t,2,8)':eof_action=pass,format=yuv420p[v]",
  '[0:a]atrim=0:6,asetpts=PTS-STARTPTS[aa]',
  '[1:a]atrim=0.5:5.5,asetpts=PTS-STARTPTS[ab]',
  '[aa][ab]acrossfade=d=1[amain]',
  '[2:a]atrim=0:6,asetpts=PTS-STARTPTS,adelay=delays=2000:all=1[apip]',
  '[amain][apip]amix=inputs=2:normalize=0:duration=first[a]',
].join(';');
// The encoders of the export's "high" quality, as the service's formats name them.
const referenceEncoders: Readonly<Record<Codec, readonly string[]>> = {
  h264: ['-c:v', 'libx264', '-preset', 'medium', '-crf', '18', '-pix_fmt', 'yuv420p'],
  hevc: ['-c:v', 'libx265', '-preset', 'medium', '-crf', '20', '-pix_fmt', 'yuv420p', '-tag:v', 'hvc1', '-x265-params', 'log-level=error'],
  av1: ['-c:v', 'libsvtav1', '-preset', '8', '-crf', '28', '-pix_fmt', 'yuv420p'],
  prores: ['-c:v', 'prores_ks', '-profile:v', '3', '-pix_fmt', 'yuv422p10le', '-vendor', 'apl0'],
};
type Codec = 'h264' | 'hevc' | 'av1' | 'prores';
const ffmpegArgs = (codec: Codec, out: string) => [
  ...['-hide_banner', '-loglevel', 'error', '-y', '-i', a, '-i', b, '-i', b, '-filter_complex', graph, '-map', '[v]', '-map', '[a]'],
  ...referenceEncoders[codec],
  ...(codec === 'prores' ? ['-c:a', 'pcm_s24le', '-ar', '48000', '-ac', '2', '-t', '10', out] : ['-c:a', 'aac', '-b:a', '256k', '-ar', '48000', '-ac', '2']),
  ...(codec === 'prores' ? [] : ['-movflags', '+faststart', '-t', '10', out]),
];
function runProgram(program: string, args: readonly string[]): Promise<void> {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk: Buffer) => (stderr = (stderr + chunk.toString()).slice(-2000)));
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve() : reject(new Error(`${program} exit ${code}: ${stderr}`))));
  });
}

// BEFORE_RENDER names an older korvel-native-render: its exports join the turns as a side of
// their own, so a change is timed against the engine before it in the same run.
const before = process.env.BEFORE_RENDER;
const exportWith = (format: 'mp4' | 'mov', out: string, codec: Codec, renderTools = tools) =>
  runExport(
    { project, target: 'full_timeline', format, options: { quality: 'high', codec }, outputPath: out, workDir: join(work, `job-${format}`), tools: renderTools },
    { onProgress: () => {}, signal: new AbortController().signal },
  ).then((result) => {
    rmSync(join(work, `job-${format}`), { recursive: true, force: true });
    if (result.verification.level !== 'ok') console.log(`  (${out}: output checks ${result.verification.level})`);
  });

interface Side {
  readonly name: string;
  readonly out: string;
  readonly run: (out: string) => Promise<void>;
}
const labels: Readonly<Record<Codec, string>> = { h264: 'H.264 (mp4, CRF 18)', hevc: 'HEVC (mp4, CRF 20)', av1: 'AV1 (mp4, CRF 28)', prores: 'ProRes 422 HQ (mov)' };
const codecs = (process.env.CODECS ?? 'h264,hevc,av1,prores').split(',').filter((codec): codec is Codec => codec in labels);
// Each codec's pipeline side, then its references.
const groups: readonly (readonly Side[])[] = codecs.map((codec) => {
  const format = codec === 'prores' ? 'mov' : 'mp4';
  const group: Side[] = [
    { name: `runExport → ${labels[codec]}`, out: join(work, 'out', `pipeline-${codec}.${format}`), run: (out) => exportWith(format, out, codec) },
    {
      name: `FFmpeg filter graph → ${codec} (reference)`,
      out: join(work, 'out', `ffmpeg-${codec}.${format}`),
      run: (out) => runProgram('ffmpeg', ffmpegArgs(codec, out)),
    },
  ];
  if (before) {
    group.push({
      name: `runExport (before) → ${labels[codec]}`,
      out: join(work, 'out', `before-${codec}.${format}`),
      run: (out) => exportWith(format, out, codec, { ...tools, nativeRender: before }),
    });
  }
  return group;
});
const sides = groups.flat();

/**
 * Processor seconds (user and system) of the children this process has waited for, from its own
 * /proc entry: a figure the other work on a shared machine changes far less than wall time.
 */
function childCpuSeconds(): number {
  const stat = readFileSync('/proc/self/stat', 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  // cutime and cstime, fields 16 and 17 of the line, in clock ticks of 1/100 s.
  return (Number(fields[13]) + Number(fields[14])) / 100;
}

const loadBefore = loadavg();
const times = new Map<string, number[]>(sides.map((side) => [side.name, []]));
const cpuTimes = new Map<string, number[]>(sides.map((side) => [side.name, []]));
const failures = new Map<string, string>();
for (let run = 0; run < runs; run += 1) {
  for (const side of sides) {
    if (failures.has(side.name)) continue;
    const start = process.hrtime.bigint();
    const cpuStart = childCpuSeconds();
    try {
      await side.run(side.out);
      times.get(side.name)?.push(Number(process.hrtime.bigint() - start) / 1e9);
      cpuTimes.get(side.name)?.push(childCpuSeconds() - cpuStart);
    } catch (error) {
      failures.set(side.name, error instanceof Error ? error.message.split('\n')[0] : String(error));
    }
  }
}

const median = (values: readonly number[]) => {
  const sorted = [...values].sort((x, y) => x - y);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
function describeFile(path: string): string {
  try {
    const probe = execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration:stream=codec_name,width,height,profile', '-of', 'compact=p=0:nk=1', path], {
      encoding: 'utf8',
    });
    return `${probe.trim().split('\n').join(' / ')}, ${(statSync(path).size / 1e6).toFixed(1)} MB`;
  } catch {
    return 'no file';
  }
}

console.log(`export of a 10 s 1080p30 crossfade + picture-in-picture timeline, ${runs} run(s) a side, ${cpus().length} CPUs`);
console.log(`load average before: ${loadBefore.map((x) => x.toFixed(2)).join(' ')}`);
for (const side of sides) {
  const values = times.get(side.name) ?? [];
  const failure = failures.get(side.name);
  const cpu = cpuTimes.get(side.name) ?? [];
  const figures = values.length
    ? `median ${median(values).toFixed(2)} s  (min ${Math.min(...values).toFixed(2)}, max ${Math.max(...values).toFixed(2)}), processor ${median(cpu).toFixed(1)} s`
    : 'no run';
  console.log(`${side.name.padEnd(42)} ${figures}${failure ? `  FAILED: ${failure}` : ''}`);
  console.log(`${''.padEnd(42)} ${describeFile(side.out)}`);
}
// How many times as fast as each reference the pipeline is (reference time over pipeline time).
for (const [mine, ...references] of groups) {
  for (const reference of references) {
    const a = times.get(mine.name) ?? [];
    const b = times.get(reference.name) ?? [];
    if (a.length === 0 || b.length === 0) continue;
    const cpuRatio = median(cpuTimes.get(mine.name) ?? []) / median(cpuTimes.get(reference.name) ?? []);
    console.log(`${mine.name}: ${(median(b) / median(a)).toFixed(2)}× as fast as ${reference.name}, ${cpuRatio.toFixed(2)}× its processor time`);
  }
}
// The picture of the one-encode H.264 export beside the same project's picture as exported before
// it: the engine's movie (by REFERENCE_RENDER, an older korvel-native-render, when named, else by
// this build) encoded again by FFmpeg with the export's settings. PSNR at three times, the middle
// one inside the crossfade; below 40 dB is marked.
const PSNR_TIMES = [1, 5.5, 8] as const;
function psnrAt(seconds: number, left: string, right: string): number | undefined {
  const result = spawnSync(
    'ffmpeg',
    [
      '-hide_banner',
      '-nostdin',
      '-ss',
      String(seconds),
      '-i',
      left,
      '-ss',
      String(seconds),
      '-i',
      right,
      '-frames:v',
      '1',
      '-lavfi',
      '[0:v][1:v]psnr',
      '-f',
      'null',
      '-',
    ],
    { encoding: 'utf8' },
  );
  const match = /PSNR .*average:([0-9.]+|inf)/.exec(result.stderr);
  if (!match) return undefined;
  return match[1] === 'inf' ? Infinity : Number(match[1]);
}
async function twoStepExport(out: string): Promise<string> {
  const job = join(work, 'job-psnr');
  await runExport(
    { project, target: 'full_timeline', format: 'mp4', options: { quality: 'high', codec: 'h264' }, outputPath: join(work, 'out', 'psnr-plan.mp4'), workDir: job, tools },
    { onProgress: () => {}, signal: new AbortController().signal },
  );
  const movie = join(work, 'psnr-picture.mov');
  await runProgram(process.env.REFERENCE_RENDER ?? tools.nativeRender, ['render', join(job, 'picture.plan.json'), movie]);
  const reencode = [...referenceEncoders.h264, '-r', String(FPS), '-frames:v', String(10 * FPS), '-an', '-f', 'mp4'];
  await runProgram('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-i', movie, '-vf', 'tpad=stop_mode=add:stop_duration=1:color=black', ...reencode, out]);
  rmSync(job, { recursive: true, force: true });
  return out;
}
if (codecs.includes('h264') && !failures.has(sides[0].name)) {
  const pipeline = join(work, 'out', 'pipeline-h264.mp4');
  const reference = await twoStepExport(join(work, 'out', 'two-step-h264.mp4'));
  const figures = PSNR_TIMES.map((seconds) => {
    const value = psnrAt(seconds, pipeline, reference);
    const text = value === undefined ? 'not measured' : value === Infinity ? 'identical' : `${value.toFixed(1)} dB`;
    return `${seconds} s ${text}${value !== undefined && value < 40 ? ' (BELOW 40 dB)' : ''}`;
  });
  const engine = process.env.REFERENCE_RENDER ? `the engine ${process.env.REFERENCE_RENDER}` : 'this engine';
  console.log(`H.264 export against ${engine}'s movie encoded by FFmpeg, PSNR: ${figures.join(', ')}`);
}
// Against the engine before the change, the same one-encode export: PSNR at the same three times.
if (before) {
  for (const codec of codecs) {
    const format = codec === 'prores' ? 'mov' : 'mp4';
    const mine = join(work, 'out', `pipeline-${codec}.${format}`);
    const older = join(work, 'out', `before-${codec}.${format}`);
    const figures = PSNR_TIMES.map((seconds) => {
      const value = psnrAt(seconds, mine, older);
      const text = value === undefined ? 'not measured' : value === Infinity ? 'identical' : `${value.toFixed(1)} dB`;
      return `${seconds} s ${text}${value !== undefined && value < 40 ? ' (BELOW 40 dB)' : ''}`;
    });
    console.log(`${labels[codec]} export against the engine before (${before}), PSNR: ${figures.join(', ')}`);
  }
}
console.log(
  `load average after: ${loadavg()
    .map((x) => x.toFixed(2))
    .join(' ')}`,
);
