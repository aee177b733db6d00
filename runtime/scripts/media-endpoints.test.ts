// Media endpoints of the local render service through HTTP: local file bytes with ranges, and the
// probe of a tiny movie made with FFmpeg at test time.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { byteRange, channelStatsFromAstats } from './media-endpoints.mjs';
import { startRenderServer } from './render-server.mjs';
import { TEST_SERVICE_AUTH, TEST_SERVICE_TOKEN } from './serviceTestToken.ts';

let root: string;
let server: Server;
let base: string;
let bytesFile: string;
let movie: string;

beforeAll(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-media-'));
  bytesFile = path.join(root, 'bytes.mp4');
  fs.writeFileSync(bytesFile, Buffer.from(Array.from({ length: 256 }, (_, i) => i)));
  movie = path.join(root, '短片 -a.mp4');
  execFileSync('ffmpeg', [
    '-nostdin', '-hide_banner', '-loglevel', 'error', '-y',
    '-f', 'lavfi', '-i', 'testsrc2=size=160x120:rate=25',
    '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000',
    '-t', '2', '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-ac', '2', movie,
  ]); // prettier-ignore
  server = startRenderServer({ port: 0, log: () => undefined, dataRoot: path.join(root, 'data'), outputRoot: path.join(root, 'out'), token: TEST_SERVICE_TOKEN });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
  fs.rmSync(root, { recursive: true, force: true });
});

const mediaUrl = (file: string) => `${base}/media?path=${encodeURIComponent(file)}`;
// A request with the service's secret.
const fetch = (url: string, init: RequestInit = {}) => globalThis.fetch(url, { ...init, headers: { ...TEST_SERVICE_AUTH, ...(init.headers as Record<string, string>) } });

describe('GET /media', () => {
  it('serves the whole file with its type and range support to the editor page', async () => {
    const reply = await fetch(mediaUrl(bytesFile), { headers: { Origin: 'korvel://localhost' } });
    expect(reply.status).toBe(200);
    expect(reply.headers.get('content-type')).toBe('video/mp4');
    expect(reply.headers.get('accept-ranges')).toBe('bytes');
    expect(reply.headers.get('access-control-allow-origin')).toBe('korvel://localhost');
    expect(Buffer.from(await reply.arrayBuffer()).equals(fs.readFileSync(bytesFile))).toBe(true);
  });

  it.each([
    { range: 'bytes=10-19', first: 10, last: 19 },
    { range: 'bytes=250-', first: 250, last: 255 },
    { range: 'bytes=-4', first: 252, last: 255 },
    { range: 'bytes=0-0', first: 0, last: 0 },
    { range: 'bytes=200-999', first: 200, last: 255 },
  ])('answers $range with 206 and exactly those bytes', async ({ range, first, last }) => {
    const reply = await fetch(mediaUrl(bytesFile), { headers: { Range: range } });
    expect(reply.status).toBe(206);
    expect(reply.headers.get('content-range')).toBe(`bytes ${first}-${last}/256`);
    expect(reply.headers.get('content-length')).toBe(String(last - first + 1));
    expect([...new Uint8Array(await reply.arrayBuffer())]).toEqual(Array.from({ length: last - first + 1 }, (_, i) => first + i));
  });

  it('answers 416 for a range past the end', async () => {
    const reply = await fetch(mediaUrl(bytesFile), { headers: { Range: 'bytes=256-300' } });
    expect(reply.status).toBe(416);
    expect(reply.headers.get('content-range')).toBe('bytes */256');
  });

  it('follows a link to the file it names, and answers HEAD without a body', async () => {
    // The served file is the link's target, so its type follows the target's name.
    const link = path.join(root, 'link.png');
    fs.symlinkSync(bytesFile, link);
    const reply = await fetch(mediaUrl(link), { method: 'HEAD' });
    expect(reply.status).toBe(200);
    expect(reply.headers.get('content-length')).toBe('256');
    expect(reply.headers.get('content-type')).toBe('video/mp4');
    expect(await reply.text()).toBe('');
  });

  it.each([
    { name: 'a folder', wanted: () => root, status: 400, error: '這不是檔案：' },
    { name: 'a relative path', wanted: () => 'bytes.mp4', status: 400, error: '檔案路徑必須是完整路徑：' },
    { name: 'a path with ..', wanted: () => '../etc/passwd', status: 400, error: '檔案路徑必須是完整路徑：' },
    { name: 'a missing file', wanted: () => path.join(root, 'nothing.mp4'), status: 404, error: '找不到這個檔案：' },
    { name: 'no path', wanted: () => '', status: 400, error: '需要檔案路徑。' },
  ])('refuses $name with a JSON error', async ({ wanted, status, error }) => {
    const reply = await fetch(mediaUrl(wanted()));
    expect(reply.status).toBe(status);
    expect(String(((await reply.json()) as { error: string }).error).startsWith(error)).toBe(true);
  });

  it('refuses a page of a foreign origin', async () => {
    const reply = await fetch(mediaUrl(bytesFile), { headers: { Origin: 'https://attacker.example' } });
    expect(reply.status).toBe(403);
  });

  it.each([
    { header: undefined, size: 10, want: undefined },
    { header: 'bytes=0-1,4-5', size: 10, want: undefined },
    { header: 'items=0-1', size: 10, want: undefined },
    { header: 'bytes=5-2', size: 10, want: 'unsatisfiable' },
    { header: 'bytes=-0', size: 10, want: 'unsatisfiable' },
    { header: 'bytes=0-', size: 0, want: 'unsatisfiable' },
  ])('reads the Range header $header of a $size-byte file as $want', ({ header, size, want }) => {
    expect(byteRange(header, size)).toEqual(want);
  });
});

describe('POST /media/probe', () => {
  const probe = async (body: unknown) => {
    const reply = await fetch(`${base}/media/probe`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    return { status: reply.status, json: (await reply.json()) as Record<string, unknown> };
  };

  it('answers the asset fields of a movie at the project frame rate', async () => {
    const { status, json } = await probe({ path: movie, fps: 30 });
    expect(status).toBe(200);
    expect(json).toMatchObject({
      path: movie,
      sourcePath: movie,
      durationFrames: 60,
      fps: 25,
      width: 160,
      height: 120,
      videoCodec: 'h264',
      fileSizeBytes: fs.statSync(movie).size,
      waveformPath: null,
      audioStreams: [{ index: 1, codecName: 'aac', sampleRate: 48000, channels: 2, channelLayout: 'stereo' }],
    });
    expect(json.durationSeconds).toBeCloseTo(2, 1);
    expect(String(json.containerFormat)).toContain('mp4');
    const stats = json.audioChannelStats as Record<string, number>;
    expect(stats.channels).toBe(2);
    expect(stats.leftPeak).toBeGreaterThan(0.05);
    expect(stats.leftRms).toBeLessThan(stats.leftPeak);
    const thumbnail = String(json.thumbnailPath);
    expect(path.isAbsolute(thumbnail) && fs.statSync(thumbnail).size > 0).toBe(true);
  });

  it('answers a sound file as audio with its waveform picture', async () => {
    const sound = path.join(root, 'tone.wav');
    execFileSync('ffmpeg', ['-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=220:sample_rate=44100', '-t', '1', '-ac', '1', sound]);
    const { status, json } = await probe({ path: sound, fps: 24 });
    expect(status).toBe(200);
    expect(json).toMatchObject({ durationFrames: 24, fps: 24, width: null, height: null, videoCodec: null });
    expect(json.waveformPath).toBe(json.thumbnailPath);
    expect(fs.existsSync(String(json.waveformPath))).toBe(true);
  });

  it.each([
    {
      name: 'a text file',
      make: () => fs.writeFileSync(path.join(root, 'notes.mp4'), 'not a movie at all'),
      file: 'notes.mp4',
      status: 422,
      error: 'ffprobe 無法分析素材：',
    },
    { name: 'a missing file', make: () => undefined, file: 'gone.mov', status: 404, error: '找不到這個檔案：' },
    { name: 'a relative path', make: () => undefined, file: '', status: 400, error: '檔案路徑必須是完整路徑：' },
  ])('refuses $name with a clear error', async ({ make, file, status, error }) => {
    make();
    const reply = await probe({ path: file === '' ? 'relative/a.mp4' : path.join(root, file), fps: 30 });
    expect(reply.status).toBe(status);
    expect(String(reply.json.error).startsWith(error)).toBe(true);
  });

  it('reads the levels of one channel for both sides of a mono file', () => {
    const report = '[Parsed_astats_0] Channel: 1\n[Parsed_astats_0] Peak level dB: -6.020600\n[Parsed_astats_0] RMS level dB: -inf\n';
    expect(channelStatsFromAstats(report, 1)).toEqual({ channels: 1, leftPeak: expect.closeTo(0.5, 3), rightPeak: expect.closeTo(0.5, 3), leftRms: 0, rightRms: 0 });
  });
});
