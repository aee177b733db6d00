import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { CANCELLED, STEMS_UNAVAILABLE, ENHANCE_UNAVAILABLE, audioStudioEndpoints, parseEbur128Summary, type AudioStudioEndpoint } from './audio-studio.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

interface Job {
  id: string;
  status: string;
  progress: number;
  result?: Record<string, unknown>;
  error?: string;
}

let folder = '';
let endpoints: AudioStudioEndpoint[] = [];
const file = (name: string) => join(folder, name);

function ffmpeg(args: readonly string[]): string {
  return execFileSync('ffmpeg', ['-hide_banner', '-nostdin', ...args], { stdio: ['ignore', 'pipe', 'pipe'] }).toString();
}

function ffmpegLog(args: readonly string[]): string {
  const run = spawnSync('ffmpeg', ['-hide_banner', '-nostdin', '-nostats', ...args], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(run.stderr);
  return run.stderr;
}

function call(route: string, method: string, body?: unknown, params: Record<string, string> = {}): Promise<unknown> {
  const endpoint = endpoints.find((entry) => entry.path === route && entry.method === method);
  if (!endpoint) throw new Error(`no ${method} ${route}`);
  return Promise.resolve().then(() => endpoint.handle({ body, params }));
}

async function finished(job: Job): Promise<Job> {
  for (let i = 0; i < 600; i += 1) {
    const now = (await call(SERVICE_ROUTES.audioStudioJob, 'GET', undefined, { id: job.id })) as Job;
    if (now.status !== 'running') return now;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  throw new Error('job did not finish');
}

/** RMS in dB of a stretch of a sound file, decoded to mono floats. */
function stretchDb(path: string, start: number, length: number): number {
  const bytes = execFileSync('ffmpeg', ['-v', 'error', '-ss', String(start), '-t', String(length), '-i', path, '-ac', '1', '-ar', '48000', '-f', 'f32le', 'pipe:1']);
  const samples = new Float32Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 4));
  let sum = 0;
  for (const sample of samples) sum += sample * sample;
  return samples.length > 0 && sum > 0 ? 10 * Math.log10(sum / samples.length) : -120;
}

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), 'korvel-audio-studio-'));
  endpoints = audioStudioEndpoints({ HttpError, cacheRoot: join(folder, 'cache'), loadEngine: () => import('../render/index.ts') });
  // A tone for 0.3 s, then silence.
  ffmpeg([
    '-v',
    'error',
    '-f',
    'lavfi',
    '-i',
    'sine=frequency=440:sample_rate=48000:duration=0.3',
    '-af',
    'apad=whole_dur=1.2',
    '-ac',
    '2',
    file('tone-then-silence.wav'),
  ]);
  ffmpeg(['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=330:sample_rate=48000:duration=2', '-ac', '2', file('a.wav')]);
  ffmpeg(['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=550:sample_rate=48000:duration=2', '-af', 'volume=2', '-ac', '2', file('b.wav')]);
  ffmpeg(['-v', 'error', '-f', 'lavfi', '-i', 'anullsrc=r=48000:cl=stereo', '-t', '1', file('silence.wav')]);
  ffmpeg(['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000:duration=30', '-ac', '2', file('long.wav')]);
  // 120 BPM clicks, every fourth one a low, loud accent.
  const click = 'if(lt(mod(t,0.5),0.05), exp(-60*mod(t,0.5))*if(lt(mod(t,2),0.05), 0.9*sin(2*PI*100*t), 0.5*sin(2*PI*1500*t)), 0)';
  ffmpeg(['-v', 'error', '-f', 'lavfi', '-i', `aevalsrc='${click}':s=44100:d=16`, '-ac', '1', file('clicks.wav')]);
}, 60_000);

afterAll(() => rmSync(folder, { recursive: true, force: true }));

describe('processing', () => {
  it('puts an echo of the tone into the silence after it, and makes one job of identical requests', async () => {
    const request = { path: file('tone-then-silence.wav'), config: { version: 1, fx: { kind: 'echo', params: { delay: 0.4, decay: 0.6 } } } };
    const first = (await call(SERVICE_ROUTES.audioStudioProcess, 'POST', request)) as Job;
    const second = (await call(SERVICE_ROUTES.audioStudioProcess, 'POST', structuredClone(request))) as Job;
    expect(second.id).toBe(first.id);
    const done = await finished(first);
    expect(done.status, done.error).toBe('completed');
    const output = String(done.result?.path);
    expect(output.startsWith(join(folder, 'cache'))).toBe(true);
    expect(stretchDb(file('tone-then-silence.wav'), 0.45, 0.2)).toBe(-120);
    expect(stretchDb(output, 0.45, 0.2)).toBeGreaterThan(-40);
    const probe = execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=sample_rate,channels', '-of', 'csv=p=0', output], { encoding: 'utf8' });
    expect(probe.trim()).toBe('48000,2');
  }, 30_000);

  it('runs the loudness effect, which needs its output channels set', async () => {
    const job = (await call(SERVICE_ROUTES.audioStudioProcess, 'POST', {
      path: file('a.wav'),
      config: { version: 1, fx: { kind: 'loudness' }, voice: { amount: 50, mix: 0.5 } },
    })) as Job;
    const done = await finished(job);
    expect(done.status, done.error).toBe('completed');
  }, 30_000);

  it('processes a replaced source again', async () => {
    const source = file('replaced.wav');
    const request = { path: source, config: { version: 1, tone: { low: 4, mid: 0, high: 0, compress: 0 } } };
    ffmpeg(['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=220:sample_rate=48000:duration=0.5', source]);
    const first = await finished((await call(SERVICE_ROUTES.audioStudioProcess, 'POST', request)) as Job);
    ffmpeg(['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=220:sample_rate=48000:duration=0.7', source]);
    const second = await finished((await call(SERVICE_ROUTES.audioStudioProcess, 'POST', request)) as Job);
    expect(second.status, second.error).toBe('completed');
    expect(second.result?.path).not.toBe(first.result?.path);
  }, 30_000);

  it('cancels a running job', async () => {
    const job = (await call(SERVICE_ROUTES.audioStudioProcess, 'POST', { path: file('long.wav'), config: { version: 1, fx: { kind: 'cathedral' } } })) as Job;
    const cancelled = (await call(SERVICE_ROUTES.audioStudioJobCancel, 'POST', {}, { id: job.id })) as Job;
    expect(cancelled).toMatchObject({ status: 'cancelled', error: CANCELLED });
    expect((await finished(job)).status).toBe('cancelled');
  });

  it('refuses what cannot be done here with the reason, and files that are not local regular files', async () => {
    const job = (await call(SERVICE_ROUTES.audioStudioProcess, 'POST', { path: file('a.wav'), config: { version: 1, stems: { vocalsDb: 0, musicDb: -60 } } })) as Job;
    expect(await finished(job)).toMatchObject({ status: 'failed', error: STEMS_UNAVAILABLE });
    await expect(call(SERVICE_ROUTES.audioStudioProcess, 'POST', { path: 'a.wav', config: {} })).rejects.toMatchObject({ status: 400 });
    await expect(call(SERVICE_ROUTES.audioStudioProcess, 'POST', { path: folder, config: {} })).rejects.toMatchObject({ status: 400 });
    await expect(call(SERVICE_ROUTES.enhanceStart, 'POST', { path: file('a.wav'), scale: 2 })).rejects.toMatchObject({ status: 503, message: ENHANCE_UNAVAILABLE });
  });
});

describe('the mix check', () => {
  const project = (clips: readonly { id: string; assetId: string; trackId: string; start: number }[]) => ({
    id: 'p',
    fps: 30,
    tracks: [
      { id: 'a1', type: 'audio', name: 'A1', solo: false },
      { id: 'a2', type: 'audio', name: 'A2', solo: false },
    ],
    assets: ['a', 'b', 'silence'].map((id) => ({ id, type: 'audio', name: id, path: file(`${id}.wav`), fps: 30, durationFrames: id === 'silence' ? 30 : 60 })),
    clips: clips.map((clip) => ({
      id: clip.id,
      assetId: clip.assetId,
      trackId: clip.trackId,
      timelineStartFrame: clip.start,
      sourceInFrame: 0,
      sourceOutFrame: clip.assetId === 'silence' ? 30 : 60,
      label: clip.id,
      source: 'user',
    })),
  });

  it('measures a two-clip timeline as FFmpeg measures the same mix', async () => {
    const job = (await call(SERVICE_ROUTES.audioStudioCheck, 'POST', {
      project: project([
        { id: 'c1', assetId: 'a', trackId: 'a1', start: 0 },
        { id: 'c2', assetId: 'b', trackId: 'a2', start: 30 },
      ]),
    })) as Job;
    const done = await finished(job);
    expect(done.status, done.error).toBe('completed');
    const reference = parseEbur128Summary(
      ffmpegLog([
        '-i',
        file('a.wav'),
        '-i',
        file('b.wav'),
        '-filter_complex',
        '[1:a]adelay=delays=1000:all=1[b];[0:a][b]amix=inputs=2:normalize=0,apad,atrim=duration=3,ebur128=peak=true',
        '-f',
        'null',
        '-',
      ]),
    );
    expect(done.result).toMatchObject({ clipCount: 2, durationSeconds: 3 });
    expect(Math.abs(Number(done.result?.integratedLufs) - Number(reference.integrated))).toBeLessThanOrEqual(0.1);
    expect(Math.abs(Number(done.result?.truePeakDbtp) - Number(reference.truePeak))).toBeLessThanOrEqual(0.1);
  }, 30_000);

  it('answers no figures for silence', async () => {
    const job = (await call(SERVICE_ROUTES.audioStudioCheck, 'POST', { project: project([{ id: 'c1', assetId: 'silence', trackId: 'a1', start: 0 }]) })) as Job;
    expect(await finished(job)).toMatchObject({ status: 'completed', result: { integratedLufs: null, truePeakDbtp: null, loudnessRangeLu: null, clipCount: 1 } });
  }, 30_000);
});

describe('beat detection', () => {
  it('finds 120 BPM beats with the downbeats on the accents', async () => {
    const reply = (await call(SERVICE_ROUTES.beatDetection, 'POST', { path: file('clicks.wav') })) as {
      beats: { time: number; downbeat: boolean; confidence: number }[];
      bpm: number;
    };
    expect(Math.abs(reply.bpm - 120)).toBeLessThanOrEqual(1);
    expect(reply.beats.length).toBeGreaterThanOrEqual(30);
    for (const beat of reply.beats) {
      const nearest = Math.round(beat.time / 0.5) * 0.5;
      expect(Math.abs(beat.time - nearest)).toBeLessThanOrEqual(0.02);
      expect(beat.downbeat).toBe(Math.round(nearest / 0.5) % 4 === 0);
      expect(beat.confidence, JSON.stringify(beat)).toBeGreaterThan(0);
      expect(beat.confidence).toBeLessThanOrEqual(1);
    }
  }, 30_000);
});
