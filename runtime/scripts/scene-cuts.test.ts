import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { parseSceneCutLog, sceneCutEndpoints } from './scene-cuts.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

const [endpoint] = sceneCutEndpoints({ HttpError });
const cutsOf = (query: Record<string, string>) => endpoint.handle({ url: new URL(`http://127.0.0.1/media/scene-cuts?${new URLSearchParams(query).toString()}`) });

describe('scene cuts', () => {
  let folder = '';
  let video = '';
  beforeAll(() => {
    folder = mkdtempSync(join(tmpdir(), 'korvel-scene-cuts-'));
    video = join(folder, 'two shots.mp4');
    // Two shots: a test pattern for 1.5 s, then a plain blue picture for 1.5 s.
    const made = spawnSync('ffmpeg', [
      '-v',
      'error',
      '-y',
      '-f',
      'lavfi',
      '-i',
      'testsrc2=s=320x180:r=10:d=1.5',
      '-f',
      'lavfi',
      '-i',
      'color=c=0x2060c0:s=320x180:r=10:d=1.5',
      '-filter_complex',
      '[0:v][1:v]concat=n=2:v=1[v]',
      '-map',
      '[v]',
      '-pix_fmt',
      'yuv420p',
      video,
    ]);
    expect(made.status, made.stderr.toString()).toBe(0);
  }, 30_000);
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  it('finds the change of shot in source seconds, also from a later start', { timeout: 30_000 }, async () => {
    const whole = await cutsOf({ path: video, start: '0', end: '3' });
    expect(whole.cuts).toHaveLength(1);
    expect(whole.cuts[0]).toBeCloseTo(1.5, 1);
    const later = await cutsOf({ path: video, start: '0.5', end: '3' });
    expect(later.cuts[0]).toBeCloseTo(1.5, 1);
    expect((await cutsOf({ path: video, start: '2', end: '3' })).cuts).toEqual([]);
  });

  it.each([
    ['a relative path', { path: 'two shots.mp4', start: '0', end: '1' }, 400],
    ['a folder', { path: '/tmp', start: '0', end: '1' }, 400],
    ['nothing there', { path: '/nowhere/x.mp4', start: '0', end: '1' }, 404],
    ['an end before the start', { path: '', start: '2', end: '1' }, 400],
    ['a start that is no number', { path: '', start: 'soon', end: '1' }, 400],
  ])('refuses %s', async (_name, query, status) => {
    const wanted = { ...query, path: query.path === '' ? video : query.path };
    await expect(cutsOf(wanted)).rejects.toMatchObject({ status });
  });

  it('reads a file that FFmpeg cannot decode as a failure with its reason', async () => {
    const text = join(folder, 'notes.mp4');
    writeFileSync(text, 'not a video\n');
    await expect(cutsOf({ path: text, start: '0', end: '1' })).rejects.toMatchObject({ status: 422, message: expect.stringMatching(/^影片剪接點分析失敗：.+/) });
  });

  it('reads only the detector lines of the log', () => {
    const log = 'frame=1\n[Parsed_scdet_3] lavfi.scd.score: 14.215, lavfi.scd.time: 3.4\nlavfi.scd.time=9.9\n lavfi.scd.time: 0.5 \n';
    expect(parseSceneCutLog(log)).toEqual([3.4, 0.5]);
  });
});
