import { existsSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { findMatteProgram, matteOutputPath, personMatteEndpoints } from './person-matte.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

const STREET = '/usr/share/doc/opencv-doc/examples/data/vtest.avi';
const program = findMatteProgram({ ...process.env, KORVEL_BUILD_DIR: resolve(process.env.KORVEL_BUILD_DIR ?? 'build') });
const [start, read] = personMatteEndpoints({ HttpError, program });
type Job = { id: string; status: string; progress: number; outputPath: string; error?: string };
const startJob = (body: unknown) => start.handle({ body }) as Job;

async function finished(id: string): Promise<Job> {
  for (;;) {
    const job = read.handle({ params: { id } }) as Job;
    if (job.status !== 'running') return job;
    await new Promise((done) => setTimeout(done, 200));
  }
}

describe('person matte jobs', () => {
  let folder = '';
  beforeAll(() => {
    folder = mkdtempSync(join(tmpdir(), 'korvel-person-matte-'));
  });
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  it.each([
    ['a path that climbs out', '../x.mov'],
    ['a path with ".." inside', '/p/cache/mattes/../x.mov'],
    ['another folder', '/p/cache/other/x.mov'],
    ['another kind of file', '/p/cache/mattes/x.mp4'],
  ])('refuses %s as the output', (_name, outputPath) => {
    expect(() => matteOutputPath(HttpError, outputPath)).toThrow(expect.objectContaining({ status: 400 }));
  });

  it('refuses a mattes folder that is a link to somewhere else, and an existing matte file', () => {
    const elsewhere = join(folder, 'elsewhere');
    mkdirSync(elsewhere);
    mkdirSync(join(folder, 'linked'));
    symlinkSync(elsewhere, join(folder, 'linked', 'mattes'));
    expect(() => startJob({ path: STREET, outputPath: join(folder, 'linked', 'mattes', 'x.mov') })).toThrow(expect.objectContaining({ status: 400 }));
    mkdirSync(join(folder, 'taken', 'mattes'), { recursive: true });
    writeFileSync(join(folder, 'taken', 'mattes', 'x.mov'), 'mine');
    expect(() => startJob({ path: STREET, outputPath: join(folder, 'taken', 'mattes', 'x.mov') })).toThrow(expect.objectContaining({ status: 409 }));
  });

  it.runIf(existsSync(STREET) && existsSync(program))(
    'writes the matte of a stretch of street video into the mattes folder',
    async () => {
      const outputPath = join(folder, 'cache', 'mattes', 'cutout_street_20_40.mov');
      const job = startJob({ path: STREET, outputPath, start: 2, duration: 2, quality: 'balanced' });
      expect(job).toMatchObject({ status: 'running', outputPath });
      const done = await finished(job.id);
      expect(done).toMatchObject({ status: 'succeeded', progress: 1, outputPath });
      expect(existsSync(outputPath)).toBe(true);
    },
    120_000,
  );
});
