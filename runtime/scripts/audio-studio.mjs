// Sound processing of the local render service: the audio studio's jobs (POST /audio-studio/process
// and /audio-studio/check, polled at /audio-studio/jobs/:id, cancelled at .../cancel), beat detection
// (POST /beat-detection) and video enhance (/enhance/*).
//
// Processing runs FFmpeg on the clip's source file with the chain its stored settings describe: voice
// clean-up, the older noise reduction, tone and the sound effects; vocal separation and speech
// denoise need models this machine does not have, so they fail with the reason, as does video
// enhance. The check measures the timeline's mix with FFmpeg's EBU R128 meter. Beats come from
// `aubio beat`, regularised to the tracker's tempo and refined against the onsets.
//
// Sources are taken only as absolute paths of regular files (made canonical), read by FFmpeg only as
// files; outputs are written only in the service's own cache folder, named by the source's identity
// (path, size, modification time) and the settings, so a replaced source is processed again.

import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { localFile } from './media-endpoints.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

export const CANCELLED = '已取消聲音處理。';
export const STEMS_UNAVAILABLE = '人聲分離需要模型 spleeter-vocals 與 spleeter-accompaniment，這台電腦沒有可用的模型，無法處理。';
export const DENOISE_UNAVAILABLE = '說話降噪需要模型 dfn3-enc、dfn3-erb-dec 與 dfn3-df-dec，這台電腦沒有可用的模型，無法處理。';
export const ENHANCE_UNAVAILABLE = '畫質增強需要模型 realesrgan-general-x4v3，這台電腦沒有可用的模型，無法處理。';
/** The beat tracker the dialog names. */
export const BEAT_TRACKER = 'aubio';

const SAMPLE_RATE = 48000;
const ANALYSIS_RATE = 11025;
// How long finished jobs stay to be polled.
const JOB_KEEP_MS = 10 * 60_000;

const clampNumber = (value, min, max, fallback) => (typeof value === 'number' && Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : fallback);
const dec = (value, places = 3) => String(Number(value.toFixed(places)) + 0);

/** Voice clean-up: low rumble off, steady noise floor reduced by the amount, mixed with the dry sound by `mix`. */
export function voiceChain(voice) {
  const amount = clampNumber(voice?.amount, 0, 100, 40) / 100;
  const outdoor = voice?.profile === 'outdoor';
  return [
    `highpass=f=${outdoor ? 120 : 80}`,
    `afftdn=nf=${dec(-25 - amount * 25, 1)}:nr=${dec(6 + amount * (outdoor ? 30 : 22), 1)}`,
    ...(outdoor ? ['lowpass=f=12000'] : []),
  ];
}

/** The older noise reduction: the same band the preview's filter keeps. */
export function legacyChain(amount) {
  const a = clampNumber(amount, 0, 100, 45);
  return [`highpass=f=${Math.round(55 + 0.45 * a)}`, `lowpass=f=${Math.round(19000 - 45 * a)}`];
}

/** Tone: three bands and a compressor whose threshold falls and ratio rises with `compress`. */
export function toneChain(tone) {
  const low = clampNumber(tone?.low, -12, 12, 0);
  const mid = clampNumber(tone?.mid, -12, 12, 0);
  const high = clampNumber(tone?.high, -12, 12, 0);
  const compress = clampNumber(tone?.compress, 0, 100, 0) / 100;
  const chain = [];
  if (low !== 0) chain.push(`bass=g=${dec(low, 1)}:f=120:w=0.7`);
  if (mid !== 0) chain.push(`equalizer=f=1000:t=q:w=1:g=${dec(mid, 1)}`);
  if (high !== 0) chain.push(`treble=g=${dec(high, 1)}:f=5000:w=0.7`);
  if (compress > 0) chain.push(`acompressor=threshold=${dec(10 ** ((-10 - 20 * compress) / 20), 4)}:ratio=${dec(1 + 5 * compress, 2)}:attack=10:release=150`);
  if (chain.length > 0) chain.push('alimiter=limit=0.95');
  return chain;
}

/**
 * The filter graph of a processing request (input [0:a], output [out]), or the reason it cannot be
 * made here. `fxFilterChain` is the pages' effect catalogue.
 */
export function processingGraph(config, fxFilterChain) {
  if (config?.stems) return { error: STEMS_UNAVAILABLE };
  if (config?.denoise) return { error: DENOISE_UNAVAILABLE };
  const parts = [];
  let wet = [];
  let mix = 1;
  if (config?.voice) {
    wet = voiceChain(config.voice);
    mix = clampNumber(config.voice.mix, 0, 1, 1);
  } else if (config?.legacyAmount !== undefined) wet = legacyChain(config.legacyAmount);
  const after = [...(config?.tone ? toneChain(config.tone) : []), ...(config?.fx ? fxFilterChain(config.fx) : [])];
  const format = `aformat=sample_fmts=fltp:sample_rates=${SAMPLE_RATE}:channel_layouts=stereo`;
  if (wet.length > 0 && mix < 1) {
    parts.push(`[0:a]${format},asplit=2[dry][w]`, `[w]${wet.join(',')}[wet]`, `[dry][wet]amix=inputs=2:weights=${dec(1 - mix)} ${dec(mix)}:normalize=0[mixed]`);
  } else parts.push(`[0:a]${[format, ...wet].join(',')}[mixed]`);
  parts.push(`[mixed]${[...after, `aresample=${SAMPLE_RATE}`, format].join(',')}[out]`);
  if (wet.length === 0 && after.length === 0) return { error: '這個片段沒有需要處理的聲音設定。' };
  return { graph: parts.join(';') };
}

/** Reads the summary of FFmpeg's EBU R128 meter: integrated loudness, loudness range, true peak. */
export function parseEbur128Summary(log) {
  const text = String(log);
  const at = text.lastIndexOf('Summary:');
  const summary = at >= 0 ? text.slice(at) : '';
  const read = (pattern) => {
    const match = pattern.exec(summary);
    const value = match ? Number(match[1]) : Number.NaN;
    return Number.isFinite(value) ? value : null;
  };
  return { integrated: read(/I:\s*(-?[\d.]+|-inf)\s*LUFS/), range: read(/LRA:\s*(-?[\d.]+)\s*LU\b/), truePeak: read(/Peak:\s*(-?[\d.]+|-inf)\s*dBFS/) };
}

function run(program, args, { onChild, binary = false } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    onChild?.(child);
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', reject);
    child.on('close', (code, signal) => {
      const stdout = Buffer.concat(out);
      resolve({ code: code ?? (signal ? 128 : 1), signal, stdout: binary ? stdout : stdout.toString('utf8'), stderr: Buffer.concat(err).toString('utf8') });
    });
  });
}

const lastLine = (text) => String(text).trim().split('\n').pop()?.trim().slice(0, 240) || 'FFmpeg 沒有回傳可讀錯誤';

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  if (sorted.length === 0) return Number.NaN;
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** Times of a tool's output, one number (seconds) at the start of each line. */
export function parseTimes(text) {
  return String(text)
    .split('\n')
    .map((line) => Number.parseFloat(line.trim()))
    .filter((value) => Number.isFinite(value) && value >= 0);
}

/**
 * The beat grid: the tracker's beats fitted to one tempo (least squares over their beat numbers at the
 * median beat interval), extended over the whole sound where onsets carry it, and each grid beat
 * moved to an onset within a fifth of a beat.
 */
export function beatGrid(trackerBeats, onsets, durationSeconds) {
  const beats = [...trackerBeats].sort((a, b) => a - b);
  if (beats.length < 2) return beats;
  // A tracker skips beats now and then: each interval counts as the whole number of beats it spans,
  // measured against the shorter intervals.
  const intervals = beats.slice(1).map((time, index) => time - beats[index]);
  const shortest = [...intervals].sort((a, b) => a - b)[Math.floor((intervals.length - 1) / 4)];
  if (!(shortest > 0)) return beats;
  const period = median(intervals.map((interval) => interval / Math.max(1, Math.round(interval / shortest))));
  if (!(period > 0)) return beats;
  const numbers = beats.map((time) => Math.round((time - beats[0]) / period));
  const n = numbers.length;
  const sumX = numbers.reduce((sum, x) => sum + x, 0);
  const sumY = beats.reduce((sum, y) => sum + y, 0);
  const sumXX = numbers.reduce((sum, x) => sum + x * x, 0);
  const sumXY = numbers.reduce((sum, x, index) => sum + x * beats[index], 0);
  const denominator = n * sumXX - sumX * sumX;
  const step = denominator > 0 ? (n * sumXY - sumX * sumY) / denominator : period;
  const offset = denominator > 0 ? (sumY - step * sumX) / n : beats[0];
  if (!(step > 0)) return beats;
  const first = offset - Math.floor(offset / step) * step;
  const grid = [];
  const window = step / 5;
  for (let time = first; time < durationSeconds; time += step) {
    let nearest;
    for (const onset of onsets) if (Math.abs(onset - time) <= window && (nearest === undefined || Math.abs(onset - time) < Math.abs(nearest - time))) nearest = onset;
    // Beyond the stretch the tracker followed, a grid beat counts only where the sound has an onset.
    if (nearest !== undefined) grid.push(nearest);
    else if (time >= beats[0] - window && time <= beats[beats.length - 1] + window) grid.push(time);
  }
  return grid;
}

/** RMS of the samples in [time, time + length) of a mono float signal at `rate`. */
function rmsAfter(samples, rate, time, length) {
  const start = Math.max(0, Math.floor(time * rate));
  const end = Math.min(samples.length, Math.floor((time + length) * rate));
  let sum = 0;
  for (let i = start; i < end; i += 1) sum += samples[i] * samples[i];
  return end > start ? Math.sqrt(sum / (end - start)) : 0;
}

/**
 * Downbeats and confidences of a 4/4 grid: of the four phases, the one whose beats carry the most
 * low-band energy starts the bar; a beat's confidence is its onset energy over the 90th percentile of
 * the clip's, at most 1; the tempo comes from the median interval.
 */
export function describeBeats(grid, fullBand, lowBand, rate) {
  const energy = grid.map((time) => rmsAfter(fullBand, rate, time, 0.05));
  const low = grid.map((time) => rmsAfter(lowBand, rate, time, 0.1));
  const phaseEnergy = [0, 1, 2, 3].map((phase) => low.reduce((sum, value, index) => sum + (index % 4 === phase ? value : 0), 0));
  const downPhase = phaseEnergy.indexOf(Math.max(...phaseEnergy));
  const sorted = [...energy].sort((a, b) => a - b);
  const p90 = sorted.length > 0 ? sorted[Math.min(sorted.length - 1, Math.floor(0.9 * (sorted.length - 1)))] : 0;
  const beats = grid.map((time, index) => ({
    time: Math.round(time * 10000) / 10000,
    confidence: p90 > 0 ? Math.min(1, Math.round((energy[index] / p90) * 1000) / 1000) : 0,
    downbeat: index % 4 === downPhase,
  }));
  const interval = median(grid.slice(1).map((time, index) => time - grid[index]));
  return { beats, ...(interval > 0 ? { bpm: Math.round((60 / interval) * 100) / 100 } : {}) };
}

/** Endpoints of the sound work. `cacheRoot` holds the processed files; `loadEngine` answers the export engine. */
export function audioStudioEndpoints({ HttpError, cacheRoot, loadEngine, tools = { ffmpeg: 'ffmpeg', aubio: 'aubio' } }) {
  const jobs = new Map();
  const jobsByKey = new Map();
  let counter = 0;

  function sourceFile(wanted) {
    const { file } = localFile(HttpError, wanted);
    const stat = fs.statSync(file);
    return { file, identity: [file, stat.size, stat.mtimeMs] };
  }

  function publicJob(job) {
    return { id: job.id, status: job.status, progress: job.progress, ...(job.result ? { result: job.result } : {}), ...(job.error ? { error: job.error } : {}) };
  }

  function forget(job) {
    setTimeout(() => {
      jobs.delete(job.id);
      if (jobsByKey.get(job.key) === job) jobsByKey.delete(job.key);
    }, JOB_KEEP_MS).unref?.();
  }

  // One job per distinct request: a request equal to a running or finished one gets that job back
  // (a failed or cancelled one is tried again).
  function startJob(key, work) {
    const existing = jobsByKey.get(key);
    if (existing && (existing.status === 'running' || existing.status === 'completed')) return existing;
    counter += 1;
    const job = { id: `audio_${Date.now().toString(36)}_${counter}`, key, status: 'running', progress: 0, children: new Set() };
    jobs.set(job.id, job);
    jobsByKey.set(key, job);
    const watch = (child) => {
      if (job.status !== 'running') child.kill('SIGKILL');
      job.children.add(child);
      child.on('close', () => job.children.delete(child));
    };
    Promise.resolve()
      .then(() => work(watch, job))
      .then(
        (result) => {
          if (job.status !== 'running') return;
          Object.assign(job, { status: 'completed', progress: 1, result });
        },
        (error) => {
          if (job.status !== 'running') return;
          Object.assign(job, { status: 'failed', error: error instanceof Error ? error.message : String(error) });
        },
      )
      .finally(() => forget(job));
    return job;
  }

  async function processFile(body, watch) {
    const { file, identity } = sourceFile(body?.path);
    const config = body?.config && typeof body.config === 'object' ? body.config : {};
    const engine = await loadEngine();
    const built = processingGraph(config, engine.fxFilterChain);
    if (built.error) throw new Error(built.error);
    const folder = path.join(cacheRoot, 'audio-studio');
    fs.mkdirSync(folder, { recursive: true });
    const name = createHash('sha256')
      .update(JSON.stringify([identity, config]))
      .digest('hex')
      .slice(0, 32);
    const output = path.join(folder, `${name}.wav`);
    if (fs.existsSync(output)) return { path: output, reused: true };
    const temporary = path.join(folder, `${name}.${process.pid}.${Date.now()}.part.wav`);
    const args = ['-hide_banner', '-nostdin', '-v', 'error', '-y', '-i', `file:${file}`, '-filter_complex', built.graph, '-map', '[out]', '-vn', '-sn', '-dn'];
    args.push('-ac', '2', '-ar', String(SAMPLE_RATE), '-c:a', 'pcm_s16le', '-f', 'wav', temporary);
    const result = await run(tools.ffmpeg, args, { onChild: watch });
    if (result.code !== 0) {
      fs.rmSync(temporary, { force: true });
      throw new Error(`聲音處理失敗：${lastLine(result.stderr)}`);
    }
    fs.renameSync(temporary, output);
    return { path: output, reused: false };
  }

  async function checkMix(body, watch) {
    const project = body?.project;
    if (!project || typeof project !== 'object' || !Array.isArray(project.clips)) throw new HttpError(400, '需要專案。');
    const engine = await loadEngine();
    const processed = body.processedFiles && typeof body.processedFiles === 'object' ? body.processedFiles : {};
    const mix = engine.projectMixOf(project, processed);
    const empty = { integratedLufs: null, truePeakDbtp: null, loudnessRangeLu: null, clipCount: mix.clipCount, durationSeconds: mix.durationSeconds };
    if (mix.clipCount === 0 || !(mix.durationSeconds > 0)) return empty;
    for (let index = 1; index < mix.inputArgs.length; index += 1) {
      if (mix.inputArgs[index - 1] === '-i') sourceFile(String(mix.inputArgs[index]).replace(/^file:/, ''));
    }
    const args = [
      '-hide_banner',
      '-nostdin',
      '-nostats',
      ...mix.inputArgs,
      '-filter_complex',
      `${mix.filter};[aout]ebur128=peak=true[m]`,
      '-map',
      '[m]',
      '-f',
      'null',
      '-',
    ];
    const result = await run(tools.ffmpeg, args, { onChild: watch });
    if (result.code !== 0) throw new Error(`混音量測失敗：${lastLine(result.stderr)}`);
    const summary = parseEbur128Summary(result.stderr);
    // Below the meter's absolute gate (−70 LUFS) there is no signal to speak of.
    if (summary.integrated === null || summary.integrated <= -70) return empty;
    return {
      integratedLufs: summary.integrated,
      truePeakDbtp: summary.truePeak,
      loudnessRangeLu: summary.range,
      clipCount: mix.clipCount,
      durationSeconds: mix.durationSeconds,
    };
  }

  async function decodeMono(file, rate, filter) {
    const args = [
      '-hide_banner',
      '-nostdin',
      '-v',
      'error',
      '-i',
      `file:${file}`,
      '-map',
      '0:a:0',
      '-vn',
      ...(filter ? ['-af', filter] : []),
      '-ac',
      '1',
      '-ar',
      String(rate),
      '-f',
      'f32le',
      'pipe:1',
    ];
    const result = await run(tools.ffmpeg, args, { binary: true });
    if (result.code !== 0) throw new HttpError(422, `素材沒有可分析的音軌：${lastLine(result.stderr)}`);
    const bytes = result.stdout;
    return new Float32Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 4));
  }

  async function detectBeats(body) {
    const { file } = sourceFile(body?.path);
    const fullBand = await decodeMono(file, ANALYSIS_RATE);
    const lowBand = await decodeMono(file, ANALYSIS_RATE, 'lowpass=f=150,lowpass=f=150');
    const duration = fullBand.length / ANALYSIS_RATE;
    const folder = path.join(cacheRoot, 'beats');
    fs.mkdirSync(folder, { recursive: true });
    // aubio reads WAV through its own reader: it gets a decoded copy in the cache, never the source.
    const wav = path.join(folder, `${process.pid}-${Date.now()}-${counter++}.wav`);
    try {
      const decoded = await run(tools.ffmpeg, [
        '-hide_banner',
        '-nostdin',
        '-v',
        'error',
        '-y',
        '-i',
        `file:${file}`,
        '-map',
        '0:a:0',
        '-vn',
        '-ac',
        '1',
        '-ar',
        '44100',
        '-c:a',
        'pcm_s16le',
        wav,
      ]);
      if (decoded.code !== 0) throw new HttpError(422, `素材沒有可分析的音軌：${lastLine(decoded.stderr)}`);
      const tracked = await run(tools.aubio, ['beat', wav]);
      if (tracked.code !== 0) throw new HttpError(500, `節拍偵測失敗：${lastLine(tracked.stderr)}`);
      const onsets = await run(tools.aubio, ['onset', wav]);
      const grid = beatGrid(parseTimes(tracked.stdout), onsets.code === 0 ? parseTimes(onsets.stdout) : [], duration);
      return { ...describeBeats(grid, fullBand, lowBand, ANALYSIS_RATE), tracker: BEAT_TRACKER };
    } finally {
      fs.rmSync(wav, { force: true });
    }
  }

  function jobOf(id) {
    const job = jobs.get(id);
    if (!job) throw new HttpError(404, '找不到這個聲音處理工作。');
    return job;
  }

  const unavailable = () => {
    throw new HttpError(503, ENHANCE_UNAVAILABLE);
  };

  const endpoints = [
    {
      method: 'POST',
      path: SERVICE_ROUTES.audioStudioProcess,
      handle: ({ body }) => {
        const { identity } = sourceFile(body?.path);
        const key = JSON.stringify(['process', identity, body?.config ?? null]);
        return publicJob(startJob(key, (watch) => processFile(body, watch)));
      },
    },
    {
      method: 'POST',
      path: SERVICE_ROUTES.audioStudioCheck,
      handle: ({ body }) => publicJob(startJob(JSON.stringify(['check', body ?? null, Date.now()]), (watch) => checkMix(body, watch))),
    },
    { method: 'GET', path: SERVICE_ROUTES.audioStudioJob, handle: ({ params }) => publicJob(jobOf(params.id)) },
    {
      method: 'POST',
      path: SERVICE_ROUTES.audioStudioJobCancel,
      handle: ({ params }) => {
        const job = jobOf(params.id);
        if (job.status === 'running') {
          Object.assign(job, { status: 'cancelled', error: CANCELLED });
          for (const child of job.children) child.kill('SIGKILL');
        }
        return publicJob(job);
      },
    },
    { method: 'POST', path: SERVICE_ROUTES.beatDetection, handle: ({ body }) => detectBeats(body) },
    { method: 'POST', path: SERVICE_ROUTES.enhanceProbe, handle: unavailable },
    { method: 'POST', path: SERVICE_ROUTES.enhanceStart, handle: unavailable },
    { method: 'GET', path: SERVICE_ROUTES.enhanceJob, handle: unavailable },
    { method: 'POST', path: SERVICE_ROUTES.enhanceJobCancel, handle: unavailable },
  ];
  // Exports make the processed sound of their clips here too: the file, cached as the studio's.
  endpoints.processAudio = async (request, signal) => {
    const stopWith = (child) => {
      if (signal?.aborted) child.kill('SIGKILL');
      else signal?.addEventListener('abort', () => child.kill('SIGKILL'), { once: true });
    };
    return (await processFile(request, stopWith)).path;
  };
  return endpoints;
}
