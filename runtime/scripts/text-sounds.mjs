// The built-in text sounds of titles, as files: GET /text-sounds/ensure?id=<sound id> answers
// {path} of a short WAV for that sound, made once with FFmpeg's sine source and kept in the
// service's data folder. Concurrent asks for one id share one FFmpeg run; a failed run is not
// remembered, so the next ask tries again. FFmpeg gets an argument list (no shell) and a time limit.

import fs from 'node:fs';
import path from 'node:path';
import { runTool } from './media-endpoints.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

/** The folder of the made sounds, inside the service's data folder. */
export const TEXT_SOUNDS_DIR = path.join('cache', 'text-sounds');

/** Longest one FFmpeg run may take. */
export const TEXT_SOUND_TIMEOUT_MS = 15_000;

/**
 * How each built-in sound is made: one or more sine tones (frequency in Hz, start and length in
 * seconds) mixed, with a short fade in and a fade out over the tail so no sound clicks.
 */
export const TEXT_SOUND_RECIPES = Object.freeze({
  pop: { seconds: 0.12, tones: [{ frequency: 660, start: 0, seconds: 0.12 }] },
  ding: {
    seconds: 0.6,
    tones: [
      { frequency: 1320, start: 0, seconds: 0.6 },
      { frequency: 2640, start: 0, seconds: 0.3 },
    ],
  },
  whoosh: {
    seconds: 0.35,
    tones: [
      { frequency: 220, start: 0, seconds: 0.35 },
      { frequency: 330, start: 0.05, seconds: 0.3 },
    ],
  },
  tick: { seconds: 0.05, tones: [{ frequency: 2000, start: 0, seconds: 0.05 }] },
  boing: {
    seconds: 0.4,
    tones: [
      { frequency: 180, start: 0, seconds: 0.2 },
      { frequency: 260, start: 0.15, seconds: 0.25 },
    ],
  },
  sparkle: {
    seconds: 0.5,
    tones: [
      { frequency: 2400, start: 0, seconds: 0.2 },
      { frequency: 3000, start: 0.12, seconds: 0.2 },
      { frequency: 3600, start: 0.25, seconds: 0.25 },
    ],
  },
});

export const TEXT_SOUND_IDS = Object.freeze(Object.keys(TEXT_SOUND_RECIPES));

/** FFmpeg's arguments that write the sound `id` into `output` (48 kHz mono 16-bit WAV). */
export function textSoundArgs(id, output) {
  const recipe = TEXT_SOUND_RECIPES[id];
  const inputs = [];
  const chains = [];
  recipe.tones.forEach((tone, index) => {
    inputs.push('-f', 'lavfi', '-i', `sine=frequency=${tone.frequency}:sample_rate=48000:duration=${tone.seconds}`);
    const fadeOut = Math.max(0.01, tone.seconds * 0.6);
    const delay = Math.round(tone.start * 1000);
    chains.push(`[${index}:a]afade=t=in:d=0.005,afade=t=out:st=${(tone.seconds - fadeOut).toFixed(3)}:d=${fadeOut.toFixed(3)},adelay=${delay}:all=1[t${index}]`);
  });
  const labels = recipe.tones.map((_, index) => `[t${index}]`).join('');
  // The sine source plays at 1/8 of full scale; the tones together peak below half of full scale.
  const gain = (3.2 / recipe.tones.length).toFixed(2);
  const mix = `${labels}amix=inputs=${recipe.tones.length}:normalize=0,volume=${gain},apad,atrim=0:${recipe.seconds}[out]`;
  return ['-v', 'error', '-y', ...inputs, '-filter_complex', [...chains, mix].join(';'), '-map', '[out]', '-ac', '1', '-c:a', 'pcm_s16le', '-f', 'wav', output];
}

/**
 * The text-sound route over `dataRoot`. The returned list carries `ensure(id)` too, which answers
 * the path of the made sound (the render jobs use it to mix built-in text sounds into exports).
 */
export function textSoundEndpoints({ HttpError, dataRoot, tools = { ffmpeg: 'ffmpeg' }, timeoutMs = TEXT_SOUND_TIMEOUT_MS }) {
  const folder = path.join(dataRoot, TEXT_SOUNDS_DIR);
  const running = new Map();

  async function make(id) {
    const file = path.join(folder, `${id}.wav`);
    if (fs.existsSync(file)) return file;
    fs.mkdirSync(folder, { recursive: true });
    const partial = path.join(folder, `.${id}.${process.pid}.${Date.now()}.wav`);
    try {
      const run = await runTool(tools.ffmpeg, textSoundArgs(id, partial), { timeoutMs });
      if (run.code !== 0 || !fs.existsSync(partial) || fs.statSync(partial).size <= 44) {
        throw new Error(`做不出內建音效「${id}」：${run.stderr.trim().split('\n').slice(-2).join(' ') || `FFmpeg 結束碼 ${run.code}`}`);
      }
      fs.renameSync(partial, file);
      return file;
    } finally {
      fs.rmSync(partial, { force: true });
    }
  }

  function ensure(id) {
    if (!TEXT_SOUND_IDS.includes(id)) return Promise.reject(new HttpError(400, `沒有這個內建音效：${String(id)}`));
    let pending = running.get(id);
    if (!pending) {
      pending = make(id).finally(() => running.delete(id));
      running.set(id, pending);
    }
    return pending;
  }

  const endpoints = [
    {
      method: 'GET',
      path: SERVICE_ROUTES.textSoundsEnsure,
      handle: async ({ url }) => {
        const id = url.searchParams.get('id') ?? '';
        try {
          return { path: await ensure(id) };
        } catch (error) {
          if (error instanceof HttpError) throw error;
          throw new HttpError(500, error instanceof Error ? error.message : String(error));
        }
      },
    },
  ];
  endpoints.ensure = ensure;
  return endpoints;
}
