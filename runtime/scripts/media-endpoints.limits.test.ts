// The media probe of the local render service at the edges of what a file may claim: pictures too
// large for FFmpeg to decode and absurd frame rates are refused with a message, never answered as
// 0 × 0 or as a rate the timeline cannot use. Through the endpoint table, with picture files made here.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { assetFieldsFromProbe, mediaEndpoints } from './media-endpoints.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

/**
 * The head of a one-bit grey PNG with no picture data: ffprobe reads its size from it, however large
 * it says it is, and nothing large is ever decoded.
 */
function pngHead(file: string, width: number, height: number) {
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([1, 0, 0, 0, 0], 8); // one bit per pixel, grey
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  fs.writeFileSync(file, Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', Buffer.alloc(0)), chunk('IEND', Buffer.alloc(0))]));
}

let root: string;
let probe: (body: unknown) => Promise<Record<string, unknown>>;

beforeAll(() => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-probe-limits-'));
  const route = mediaEndpoints({ HttpError, cacheRoot: path.join(root, 'cache') }).find((endpoint) => endpoint.path === '/media/probe')!;
  probe = async (body) => (await route.handle({ body })) as Record<string, unknown>;
});
afterAll(() => fs.rmSync(root, { recursive: true, force: true }));

describe('POST /media/probe of large pictures', () => {
  it('answers the size of a 16000 × 16000 picture', { timeout: 60_000 }, async () => {
    const file = path.join(root, 'wide.png');
    pngHead(file, 16000, 16000);
    expect(await probe({ path: file, fps: 30 })).toMatchObject({ width: 16000, height: 16000, durationFrames: 150 });
  });

  it('refuses a 16384 × 16384 picture, which FFmpeg reads as 0 × 0, with the reason', { timeout: 60_000 }, async () => {
    const file = path.join(root, 'huge.png');
    pngHead(file, 16384, 16384);
    const refusal = await probe({ path: file, fps: 30 }).then(
      () => undefined,
      (error: HttpError) => error,
    );
    expect(refusal?.status).toBe(422);
    expect(refusal?.message).toMatch(/^讀不出素材的畫面大小：.*16384x16384/s);
  });
});

describe('frame rates a movie may claim', () => {
  const movie = (rate: string) => ({
    streams: [{ codec_type: 'video', codec_name: 'h264', width: 1920, height: 1080, avg_frame_rate: rate, duration: '2.0' }],
    format: { duration: '2.0', format_name: 'mov,mp4' },
  });

  it.each([
    { rate: '30000/1001', fps: 30000 / 1001 },
    { rate: '240/1', fps: 240 },
    { rate: '1000/1', fps: 1000 },
    { rate: '0/0', fps: 25 },
  ])('takes $rate', ({ rate, fps }) => {
    expect(assetFieldsFromProbe('/m/a.mp4', movie(rate), 25).fps).toBeCloseTo(fps, 6);
  });

  it.each(['1001/1', '1e308/1', '90000/1'])('refuses %s with a message instead of a rate the timeline cannot use', (rate) => {
    expect(() => assetFieldsFromProbe('/m/a.mp4', movie(rate), 25)).toThrow(/^素材的影格率不合理：.* fps（最多 1000 fps）$/);
  });

  it('refuses a movie whose picture size ffprobe answers as 0 × 0, saying so when ffprobe gave no reason', () => {
    const zero = { streams: [{ codec_type: 'video', codec_name: 'h264', width: 0, height: 0, avg_frame_rate: '25/1' }], format: {} };
    expect(() => assetFieldsFromProbe('/m/a.mp4', zero, 25)).toThrow('讀不出素材的畫面大小：ffprobe 回報 0 × 0');
  });
});
