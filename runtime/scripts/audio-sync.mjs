// Sound alignment of the local render service: POST /media/audio-sync {paths} answers {offsets},
// one {lagSeconds, confidence} per path in order, the first path being the reference. Each file's
// sound is decoded by FFmpeg to mono 8 kHz; the lag of a file against the reference is the peak of
// their cross-correlation (by FFT), positive when the same sound comes later in that file; the
// confidence is that peak normalised by both signals' energies. Paths must be absolute and name
// regular files once made canonical; FFmpeg runs with an argument list and reads them only as files.

import { spawn } from 'node:child_process';
import { localFile } from './media-endpoints.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

export const SYNC_RATE = 8000;
/** The most files one request compares. */
export const MAX_SYNC_PATHS = 16;
const DECODE_TIMEOUT_MS = 10 * 60_000;

/** The file's sound as mono float samples at the sync rate. */
export function decodeMono(file, { ffmpeg = 'ffmpeg', rate = SYNC_RATE } = {}) {
  return new Promise((resolve, reject) => {
    const args = ['-hide_banner', '-nostdin', '-v', 'error', '-i', `file:${file}`, '-vn', '-ac', '1', '-ar', String(rate), '-f', 'f32le', 'pipe:1'];
    const child = spawn(ffmpeg, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    const chunks = [];
    const errors = [];
    const timer = setTimeout(() => child.kill('SIGKILL'), DECODE_TIMEOUT_MS);
    child.stdout.on('data', (chunk) => chunks.push(chunk));
    child.stderr.on('data', (chunk) => errors.push(chunk));
    child.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on('close', (code) => {
      clearTimeout(timer);
      if (code !== 0) {
        reject(new Error(Buffer.concat(errors).toString('utf8').trim().split('\n').at(-1) || `ffmpeg 讀不出聲音（${code}）`));
        return;
      }
      const bytes = Buffer.concat(chunks);
      const samples = new Float32Array(Math.floor(bytes.length / 4));
      for (let index = 0; index < samples.length; index += 1) samples[index] = bytes.readFloatLE(index * 4);
      resolve(samples);
    });
  });
}

/** In-place iterative radix-2 FFT of (re, im), whose length is a power of two; `inverse` unscaled. */
function fft(re, im, inverse) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; i += 1) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let size = 2; size <= n; size <<= 1) {
    const angle = ((inverse ? 2 : -2) * Math.PI) / size;
    const stepRe = Math.cos(angle);
    const stepIm = Math.sin(angle);
    const half = size >> 1;
    for (let start = 0; start < n; start += size) {
      let wRe = 1;
      let wIm = 0;
      for (let k = 0; k < half; k += 1) {
        const a = start + k;
        const b = a + half;
        const tRe = re[b] * wRe - im[b] * wIm;
        const tIm = re[b] * wIm + im[b] * wRe;
        re[b] = re[a] - tRe;
        im[b] = im[a] - tIm;
        re[a] += tRe;
        im[a] += tIm;
        const next = wRe * stepRe - wIm * stepIm;
        wIm = wRe * stepIm + wIm * stepRe;
        wRe = next;
      }
    }
  }
}

function energy(samples) {
  let sum = 0;
  for (const value of samples) sum += value * value;
  return sum;
}

/**
 * The lag (in samples) at which `other` best matches `reference` — positive when the shared sound
 * comes later in `other` — and the normalised peak of the cross-correlation (0..1).
 */
export function crossCorrelationLag(reference, other) {
  const energies = energy(reference) * energy(other);
  if (!(energies > 0)) return { lag: 0, confidence: 0 };
  let n = 1;
  while (n < reference.length + other.length) n <<= 1;
  // Both real signals share one complex transform: the reference in the real part, the other in the imaginary part.
  const re = new Float64Array(n);
  const im = new Float64Array(n);
  re.set(reference);
  im.set(other);
  fft(re, im, false);
  // Spectrum of the correlation conj(X)·Y, with X = (Z[k] + conj Z[n-k]) / 2 and Y = (Z[k] - conj Z[n-k]) / 2i.
  const outRe = new Float64Array(n);
  const outIm = new Float64Array(n);
  for (let k = 0; k < n; k += 1) {
    const m = (n - k) & (n - 1);
    const xRe = (re[k] + re[m]) / 2;
    const xIm = (im[k] - im[m]) / 2;
    const yRe = (im[k] + im[m]) / 2;
    const yIm = -(re[k] - re[m]) / 2;
    outRe[k] = xRe * yRe + xIm * yIm;
    outIm[k] = xRe * yIm - xIm * yRe;
  }
  fft(outRe, outIm, true);
  let best = -Infinity;
  let bestIndex = 0;
  for (let k = 0; k < n; k += 1) {
    const lag = k < other.length ? k : k - n;
    if (lag <= -reference.length || lag >= other.length) continue;
    if (outRe[k] > best) {
      best = outRe[k];
      bestIndex = lag;
    }
  }
  const confidence = Math.max(0, Math.min(1, best / n / Math.sqrt(energies)));
  return { lag: bestIndex, confidence };
}

export function audioSyncEndpoints({ HttpError, tools = { ffmpeg: 'ffmpeg' } }) {
  async function sync(body) {
    const paths = body?.paths;
    if (!Array.isArray(paths) || paths.length === 0) throw new HttpError(400, '需要要比對的檔案（paths）。');
    if (paths.length > MAX_SYNC_PATHS) throw new HttpError(400, `一次最多比對 ${MAX_SYNC_PATHS} 個檔案。`);
    const files = paths.map((wanted) => localFile(HttpError, wanted).file);
    const sounds = [];
    for (const file of files) {
      try {
        sounds.push(await decodeMono(file, { ffmpeg: tools.ffmpeg }));
      } catch (error) {
        throw new HttpError(422, `讀不出「${file}」的聲音：${error instanceof Error ? error.message : String(error)}`);
      }
    }
    const [reference] = sounds;
    const offsets = sounds.map((sound, index) => {
      if (index === 0) return { lagSeconds: 0, confidence: 1 };
      const { lag, confidence } = crossCorrelationLag(reference, sound);
      return { lagSeconds: lag / SYNC_RATE, confidence };
    });
    return { offsets };
  }
  return [{ method: 'POST', path: SERVICE_ROUTES.mediaAudioSync, handle: ({ body }) => sync(body) }];
}
