// The built-in text sounds of the real service stand-in, started in this process: each id gives a
// short WAV made once by FFmpeg; bad ids and a failing FFmpeg answer errors and leave nothing behind.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startRenderServer } from './render-server.mjs';
import { TEST_SERVICE_AUTH, TEST_SERVICE_TOKEN } from './serviceTestToken.ts';
import { TEXT_SOUND_IDS, TEXT_SOUNDS_DIR, textSoundEndpoints } from './text-sounds.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

let server: Server;
let base = '';
let dataRoot = '';

beforeAll(async () => {
  dataRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-text-sounds-'));
  server = startRenderServer({ port: 0, log: () => {}, token: TEST_SERVICE_TOKEN, dataRoot });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/text-sounds/ensure`;
});

afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
  fs.rmSync(dataRoot, { recursive: true, force: true });
});

async function ensure(id: string, headers: Record<string, string> = TEST_SERVICE_AUTH): Promise<{ status: number; body: Record<string, unknown> }> {
  const reply = await fetch(`${base}?id=${encodeURIComponent(id)}`, { headers });
  return { status: reply.status, body: (await reply.json()) as Record<string, unknown> };
}

const run = promisify(execFile);

/**
 * Duration and peak level in dB of a sound file, as FFmpeg reads it. Asynchronous: the service runs in
 * this process, and a blocking run longer than its keep-alive time would have it close the connection
 * just as the next ask goes out on it.
 */
async function measure(file: string): Promise<{ seconds: number; peak: number }> {
  const seconds = Number((await run('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', file])).stdout.trim());
  const { stderr } = await run('ffmpeg', ['-hide_banner', '-i', file, '-af', 'volumedetect', '-f', 'null', '-']);
  const match = /max_volume: (-?[\d.]+) dB/.exec(stderr);
  return { seconds, peak: match ? Number(match[1]) : Number.NaN };
}

describe('the built-in text sounds of the local service', () => {
  it('makes each of the six sounds once as an audible short WAV in the data folder', { timeout: 60_000 }, async () => {
    const paths = new Set<string>();
    for (const id of TEXT_SOUND_IDS) {
      const { status, body } = await ensure(id);
      expect(status, id).toBe(200);
      const file = body.path as string;
      expect(path.dirname(file)).toBe(path.join(dataRoot, TEXT_SOUNDS_DIR));
      const { seconds, peak } = await measure(file);
      expect(seconds, id).toBeGreaterThan(0.03);
      expect(seconds, id).toBeLessThan(1);
      expect(peak, id).toBeGreaterThan(-20);
      paths.add(file);
    }
    expect(paths.size).toBe(6);
    // A second ask answers the kept file without making it again.
    const ding = path.join(dataRoot, TEXT_SOUNDS_DIR, 'ding.wav');
    const before = fs.statSync(ding).mtimeMs;
    expect((await ensure('ding')).body).toEqual({ path: ding });
    expect(fs.statSync(ding).mtimeMs).toBe(before);
  });

  it.each([
    ['an unknown id', 'bell'],
    ['no id', ''],
    ['a path for an id', '../pop'],
  ])('refuses %s', async (_name, id) => {
    const { status, body } = await ensure(id);
    expect(status).toBe(400);
    expect(body.error).toMatch(/沒有這個內建音效/);
  });

  it('takes the per-launch secret', async () => {
    expect((await ensure('pop', {})).status).toBe(401);
  });

  it('shares one run between two asks, answers a failed run as an error, and tries again on the next ask', async () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-text-sounds-fail-'));
    try {
      // A stand-in FFmpeg that counts its runs and fails until a flag file exists.
      const counter = path.join(root, 'runs');
      const flag = path.join(root, 'works');
      const fake = path.join(root, 'ffmpeg');
      fs.writeFileSync(fake, `#!/bin/sh\necho run >> "${counter}"\nif [ -e "${flag}" ]; then exec ffmpeg "$@"; fi\necho "no encoder here" >&2\nexit 3\n`, {
        mode: 0o755,
      });
      const [route, ...rest] = textSoundEndpoints({ HttpError, dataRoot: root, tools: { ffmpeg: fake } });
      expect(rest).toEqual([]);
      const url = new URL('http://127.0.0.1/text-sounds/ensure?id=tick');
      const both = await Promise.allSettled([route.handle({ url }), route.handle({ url })]);
      expect(both.map((result) => result.status)).toEqual(['rejected', 'rejected']);
      expect((both[0] as PromiseRejectedResult).reason).toMatchObject({ status: 500, message: expect.stringContaining('no encoder here') });
      expect(fs.readFileSync(counter, 'utf8').trim().split('\n')).toHaveLength(1);
      expect(fs.readdirSync(path.join(root, TEXT_SOUNDS_DIR))).toEqual([]);

      fs.writeFileSync(flag, '');
      expect(await route.handle({ url })).toEqual({ path: path.join(root, TEXT_SOUNDS_DIR, 'tick.wav') });
      expect(fs.readFileSync(counter, 'utf8').trim().split('\n')).toHaveLength(2);
    } finally {
      fs.rmSync(root, { recursive: true, force: true });
    }
  });
});
