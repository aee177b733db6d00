import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { audioEnvelopeEndpoints, envelopeBuilder } from './audio-envelope.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

const stereoFloats = (frames: readonly (readonly [number, number])[]) => {
  const buffer = Buffer.alloc(frames.length * 8);
  frames.forEach(([l, r], i) => {
    buffer.writeFloatLE(l, i * 8);
    buffer.writeFloatLE(r, i * 8 + 4);
  });
  return buffer;
};

describe('envelope arithmetic', () => {
  it('measures RMS and peak per slice, across chunks that split a sample, with a trailing part slice', () => {
    // 4 frames per slice; 6 frames: one whole slice and a part slice of 2.
    const builder = envelopeBuilder(40, 0.1);
    const bytes = stereoFloats([
      [0.5, -1],
      [-0.5, 0],
      [0.5, 0],
      [-0.5, 0],
      [0.25, 0],
      [0.25, 2],
    ]);
    builder.push(bytes.subarray(0, 13));
    builder.push(bytes.subarray(13));
    const envelope = builder.finish();
    expect(envelope.hop).toBe(0.1);
    expect(envelope.left).toEqual([0.5, 0.25]);
    expect(envelope.right).toEqual([0.5, 1]);
    expect(envelope.leftPeak).toEqual([0.5, 0.25]);
    // Over-range samples are held at full scale.
    expect(envelope.rightPeak).toEqual([1, 1]);
  });
});

describe('POST /audio/envelope', () => {
  let folder = '';
  let sound = '';
  const [endpoint] = audioEnvelopeEndpoints({ HttpError });
  beforeAll(() => {
    folder = mkdtempSync(join(tmpdir(), 'korvel-envelope-'));
    sound = join(folder, '-tone.wav');
    // One second of a half-scale tone on the left, silence on the right.
    const made = spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'aevalsrc=0.5*sin(2*PI*440*t)|0:s=16000:d=1', sound]);
    expect(made.status).toBe(0);
  });
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  it('answers the levels of a file, read through a link by its canonical path', async () => {
    const link = join(folder, 'link.wav');
    symlinkSync(sound, link);
    const envelope = await endpoint.handle({ body: { path: link } });
    expect(envelope.hop).toBe(0.05);
    expect(envelope.left).toHaveLength(20);
    // A sine of amplitude a has RMS a/√2.
    expect(envelope.left[10]).toBeCloseTo(0.5 / Math.SQRT2, 2);
    expect(envelope.leftPeak[10]).toBeCloseTo(0.5, 2);
    expect(Math.max(...envelope.right)).toBe(0);
  });

  it.each([
    ['no body', undefined, 400],
    ['a relative path', { path: 'tone.wav' }, 400],
    ['a missing file', { path: '/no/such/file.wav' }, 404],
    ['a folder', { path: '/tmp' }, 400],
  ])('refuses %s', async (_name, body, status) => {
    await expect(endpoint.handle({ body })).rejects.toMatchObject({ status });
  });

  it('answers why a file without sound cannot be measured, and measures it once it has sound', async () => {
    const file = join(folder, 'not-sound.wav');
    writeFileSync(file, 'not a sound file');
    await expect(endpoint.handle({ body: { path: file } })).rejects.toMatchObject({ status: 422, message: expect.stringContaining('讀不到這個檔案的聲音') });
    expect(spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=d=0.2', file]).status).toBe(0);
    const envelope = await endpoint.handle({ body: { path: file } });
    expect(envelope.left.length).toBeGreaterThan(0);
  });
});
