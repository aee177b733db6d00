import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { audioSyncEndpoints, crossCorrelationLag } from './audio-sync.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

const [endpoint] = audioSyncEndpoints({ HttpError });
const sync = (paths: unknown) => endpoint.handle({ body: { paths } }) as Promise<{ offsets: { lagSeconds: number; confidence: number }[] }>;

function makeSound(file: string, source: string, filter?: string): void {
  const args = ['-v', 'error', '-y', '-f', 'lavfi', '-i', source, ...(filter ? ['-af', filter] : []), '-ac', '1', '-ar', '44100', file];
  expect(spawnSync('ffmpeg', args).status).toBe(0);
}

describe('sound alignment', () => {
  let folder = '';
  beforeAll(() => {
    folder = mkdtempSync(join(tmpdir(), 'korvel-audio-sync-'));
    makeSound(join(folder, 'camera.wav'), 'anoisesrc=d=3:c=pink:seed=7:a=0.5');
    // The same sound with 1.5 s of silence in front, as a recorder started earlier would hold it.
    makeSound(join(folder, 'recorder.wav'), 'anoisesrc=d=3:c=pink:seed=7:a=0.5', 'adelay=1500');
    makeSound(join(folder, 'other.wav'), 'anoisesrc=d=3:c=white:seed=99:a=0.5');
  });
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  it('finds the 1.5 s lag of the delayed copy with high confidence, and little likeness in unrelated noise', { timeout: 60_000 }, async () => {
    const { offsets } = await sync([join(folder, 'camera.wav'), join(folder, 'recorder.wav'), join(folder, 'other.wav')]);
    expect(offsets[0]).toEqual({ lagSeconds: 0, confidence: 1 });
    expect(offsets[1].lagSeconds).toBeCloseTo(1.5, 2);
    expect(offsets[1].confidence).toBeGreaterThanOrEqual(0.8);
    expect(offsets[2].confidence).toBeLessThan(0.3);
    // The other way round, the reference's sound comes earlier.
    const reverse = await sync([join(folder, 'recorder.wav'), join(folder, 'camera.wav')]);
    expect(reverse.offsets[1].lagSeconds).toBeCloseTo(-1.5, 2);
  });

  it('correlates small signals at the right shift, and answers no confidence for silence', () => {
    const reference = Float32Array.from([0, 1, -2, 3, 0, 0, 0, 0]);
    const shifted = Float32Array.from([0, 0, 0, 1, -2, 3, 0, 0]);
    expect(crossCorrelationLag(reference, shifted)).toEqual({ lag: 2, confidence: expect.closeTo(1, 6) });
    expect(crossCorrelationLag(reference, new Float32Array(8))).toEqual({ lag: 0, confidence: 0 });
  });

  it.each([
    ['no paths', undefined, 400],
    ['a relative path', ['camera.wav'], 400],
    ['a missing file', ['/nowhere/camera.wav'], 404],
  ])('refuses %s', async (_name, paths, status) => {
    await expect(sync(paths)).rejects.toMatchObject({ status });
  });
});
