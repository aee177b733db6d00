import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { reverseEndpoints, reverseSegments } from './media-reverse.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

let home = '';
let source = '';
let project = '';
beforeAll(() => {
  home = mkdtempSync(join(tmpdir(), 'korvel-reverse-'));
  project = join(home, 'Projects', 'trip');
  mkdirSync(join(project, 'media'), { recursive: true });
  source = join(project, 'media', 'count.mp4');
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-y',
    '-f',
    'lavfi',
    '-i',
    'testsrc2=size=96x64:rate=30:duration=3',
    '-f',
    'lavfi',
    '-i',
    'sine=frequency=440:duration=3',
    '-pix_fmt',
    'yuv420p',
    '-shortest',
    source,
  ]);
  expect(made.status).toBe(0);
});
afterAll(() => rmSync(home, { recursive: true, force: true }));

const env = () => ({ ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config') });
const reverse = (body: Record<string, unknown>) => reverseEndpoints({ HttpError, env: env() })[0].handle({ body });

/** Frame `n` (the first by default) as small grey bytes. */
function frame(file: string, n = 0): Buffer {
  const args = ['-v', 'error', '-i', file, '-vf', `select=eq(n\\,${n}),scale=32:24`, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'gray', '-'];
  const run = spawnSync('ffmpeg', args, { maxBuffer: 1 << 20 });
  expect(run.status).toBe(0);
  return run.stdout;
}
const difference = (a: Buffer, b: Buffer) => a.reduce((sum, value, index) => sum + Math.abs(value - b[index]!), 0) / a.length;

describe('reversed media', () => {
  it('cuts a range into bounded segments', () => {
    expect(reverseSegments(1, 5, 2)).toEqual([
      [1, 2],
      [3, 2],
      [5, 1],
    ]);
  });

  it("starts with the source's last frame, keeps its sound, and never replaces a file", { timeout: 60_000 }, async () => {
    const folder = join(project, 'media', '倒放');
    mkdirSync(folder, { recursive: true });
    const taken = join(folder, 'count_倒放.mp4');
    writeFileSync(taken, 'mine');
    const body = { sourcePath: source, startSeconds: 0, durationSeconds: 3, outputDirectory: folder, projectRoot: project, hasVideo: true, hasAudio: true };
    const { outputPath } = await reverse(body);
    expect(outputPath).toBe(join(folder, 'count_倒放 2.mp4'));
    expect(readFileSync(taken, 'utf8')).toBe('mine');
    const last = frame(source, 89);
    const first = frame(outputPath);
    expect(difference(first, last)).toBeLessThan(difference(first, frame(source)) / 4);
    const streams = spawnSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type', '-of', 'csv=p=0', outputPath], { encoding: 'utf8' })
      .stdout.trim()
      .split('\n');
    expect(streams.sort()).toEqual(['audio', 'video']);
  });

  it("writes outside the project and its own output root only into the service's folder", { timeout: 60_000 }, async () => {
    const elsewhere = join(home, 'elsewhere', '倒放');
    const { outputPath } = await reverse({
      sourcePath: source,
      startSeconds: 1,
      durationSeconds: 0.5,
      outputDirectory: elsewhere,
      projectRoot: project,
      hasVideo: true,
      hasAudio: false,
    });
    expect(dirname(outputPath)).toBe(join(home, 'Videos', '柯維迅裁', '倒放'));
    expect(existsSync(elsewhere)).toBe(false);
  });

  it.each([
    ['a relative source', { sourcePath: 'count.mp4', durationSeconds: 1 }],
    ['no length', { sourcePath: '__SOURCE__' }],
    ['neither picture nor sound', { sourcePath: '__SOURCE__', durationSeconds: 1, hasVideo: false }],
  ])('refuses %s', async (_name, body) => {
    const filled = { ...body, sourcePath: body.sourcePath === '__SOURCE__' ? source : body.sourcePath };
    await expect(reverse(filled)).rejects.toBeInstanceOf(HttpError);
  });
});
