// Level envelopes of the local render service for the monitor's meter: POST /audio/envelope {path}
// answers {hop, left, right, leftPeak, rightPeak}, one value per `hop` seconds and channel: the RMS
// level and the largest absolute sample of that slice, linear 0..1. FFmpeg decodes the file's first
// sound stream to 32-bit float stereo at a low rate and the slices are measured as the bytes stream
// in, so a long file never sits in memory. The path must be absolute and names a regular file once
// made canonical; FFmpeg runs with an argument list and reads the file only as a file. Envelopes are
// kept per canonical path, size and change time, so asking again after an edit measures again.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { localFile } from './media-endpoints.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

/** Seconds per envelope value. */
export const ENVELOPE_HOP_SECONDS = 0.05;
/** The decode rate: enough for levels and peaks of a meter. */
export const ENVELOPE_SAMPLE_RATE = 16000;
const DECODE_TIMEOUT_MS = 120_000;
const CACHE_LIMIT = 64;
const round4 = (value) => Math.round(value * 10000) / 10000;

/**
 * The envelope of interleaved stereo float samples, fed in chunks of any size (a chunk may split a
 * sample). `push(buffer)` adds bytes; `finish()` answers the envelope, a trailing part slice included.
 */
export function envelopeBuilder(sampleRate = ENVELOPE_SAMPLE_RATE, hop = ENVELOPE_HOP_SECONDS) {
  const framesPerHop = Math.max(1, Math.round(sampleRate * hop));
  const left = [];
  const right = [];
  const leftPeak = [];
  const rightPeak = [];
  let carry = Buffer.alloc(0);
  let frames = 0;
  let sumLeft = 0;
  let sumRight = 0;
  let peakLeft = 0;
  let peakRight = 0;
  const flush = () => {
    if (frames === 0) return;
    left.push(round4(Math.min(1, Math.sqrt(sumLeft / frames))));
    right.push(round4(Math.min(1, Math.sqrt(sumRight / frames))));
    leftPeak.push(round4(Math.min(1, peakLeft)));
    rightPeak.push(round4(Math.min(1, peakRight)));
    frames = 0;
    sumLeft = sumRight = peakLeft = peakRight = 0;
  };
  return {
    push(chunk) {
      const bytes = carry.length ? Buffer.concat([carry, chunk]) : chunk;
      const whole = bytes.length - (bytes.length % 8);
      for (let offset = 0; offset < whole; offset += 8) {
        const l = bytes.readFloatLE(offset);
        const r = bytes.readFloatLE(offset + 4);
        const a = Number.isFinite(l) ? l : 0;
        const b = Number.isFinite(r) ? r : 0;
        sumLeft += a * a;
        sumRight += b * b;
        peakLeft = Math.max(peakLeft, Math.abs(a));
        peakRight = Math.max(peakRight, Math.abs(b));
        frames += 1;
        if (frames === framesPerHop) flush();
      }
      carry = Buffer.from(bytes.subarray(whole));
    },
    finish() {
      flush();
      return { hop, left, right, leftPeak, rightPeak };
    },
  };
}

function decodeEnvelope(ffmpeg, file) {
  return new Promise((resolve, reject) => {
    const args = ['-hide_banner', '-nostdin', '-v', 'error', '-i', `file:${file}`, '-map', '0:a:0', '-vn', '-sn', '-dn'];
    args.push('-ac', '2', '-ar', String(ENVELOPE_SAMPLE_RATE), '-f', 'f32le', '-');
    const child = spawn(ffmpeg, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    const builder = envelopeBuilder();
    const errors = [];
    const timer = setTimeout(() => child.kill('SIGKILL'), DECODE_TIMEOUT_MS);
    child.stdout.on('data', (chunk) => builder.push(chunk));
    child.stderr.on('data', (chunk) => errors.push(chunk));
    child.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on('close', (code) => {
      clearTimeout(timer);
      resolve({ code: code ?? 1, envelope: builder.finish(), stderr: Buffer.concat(errors).toString('utf8') });
    });
  });
}

export function audioEnvelopeEndpoints({ HttpError, tools = { ffmpeg: 'ffmpeg' } }) {
  // Finished envelopes and the ones being measured, by canonical path, size and change time.
  const cache = new Map();

  async function measure(file) {
    const run = await decodeEnvelope(tools.ffmpeg, file);
    if (run.code !== 0) {
      const detail = run.stderr.trim().split('\n').pop()?.trim().slice(0, 240) || 'FFmpeg 沒有回傳可讀錯誤';
      throw new HttpError(422, `讀不到這個檔案的聲音：${detail}`);
    }
    return run.envelope;
  }

  async function envelope(body) {
    const wanted = typeof body === 'object' && body !== null ? body.path : undefined;
    const { file } = localFile(HttpError, wanted);
    const stat = fs.statSync(file);
    const key = `${file}\0${stat.size}\0${stat.mtimeMs}`;
    let entry = cache.get(key);
    if (!entry) {
      entry = measure(file);
      cache.set(key, entry);
      // A failed measurement is forgotten, so the next request tries again.
      entry.catch(() => cache.delete(key));
      if (cache.size > CACHE_LIMIT) cache.delete(cache.keys().next().value);
    }
    return entry;
  }

  return [{ method: 'POST', path: SERVICE_ROUTES.audioEnvelope, handle: ({ body }) => envelope(body) }];
}
