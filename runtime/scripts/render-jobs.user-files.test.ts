// Renders and still frames next to files that are not theirs, through the render endpoint table: a
// file at the output name is never replaced, and a render that fails or is cancelled deletes nothing.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ExportRequest, StillFrameRequest } from '../render/index.ts';
import { placeWithoutReplacing } from './output-paths.mjs';
import { renderEndpoints } from './render-jobs.mjs';
import type { RenderEngine } from './render-server.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

interface RunningExport {
  request: ExportRequest;
  fail(message: string): void;
}

let root: string;
let outputRoot: string;
let exports: RunningExport[];
let stills: StillFrameRequest[];
let call: (method: string, route: string, body?: unknown, params?: Record<string, string>) => Promise<Record<string, unknown>>;

/** An export engine whose exports run until the test ends them; still frames write at once. */
function testEngine(): RenderEngine {
  return {
    runExport: (request, hooks) =>
      new Promise((_resolve, reject) => {
        hooks.signal.addEventListener('abort', () => reject(Object.assign(new Error('aborted'), { name: 'AbortError' })));
        exports.push({ request, fail: (message) => reject(new Error(message)) });
      }),
    renderStillFrame: async (request) => {
      stills.push(request);
      fs.writeFileSync(String(request.outputPath), 'new picture');
      return { outputPath: request.outputPath, width: 320, height: 180, bytes: 11 };
    },
    findRenderTools: () => ({ nativeRender: process.execPath, overlayforge: process.execPath, ffmpeg: process.execPath, ffprobe: process.execPath }),
  };
}

async function until(done: () => boolean) {
  const deadline = Date.now() + 10_000;
  while (!done() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 10));
}

const project = { id: 'p1', name: '旅行', fps: 30, clips: [{ id: 'clip_1', trackId: 'v1', timelineStartFrame: 0 }] };

beforeEach(() => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-user-files-'));
  outputRoot = path.join(root, 'Videos', '柯維迅裁');
  exports = [];
  stills = [];
  const engine = testEngine();
  const endpoints = renderEndpoints({ HttpError, loadEngine: async () => engine, outputRoot, workRoot: path.join(root, 'temp') });
  call = async (method, route, body, params) =>
    (await endpoints.find((e) => e.method === method && e.path === route)!.handle({ body, params })) as Record<string, unknown>;
});
afterEach(() => fs.rmSync(root, { recursive: true, force: true }));

describe('a render that does not finish', () => {
  const statusOf = async (id: unknown) => (await call('GET', '/render/jobs/:id', undefined, { id: String(id) })).status;

  it.each(['failed', 'cancelled'])('leaves a file that appeared at its output name alone when it is %s', async (status) => {
    const job = await call('POST', '/render/full', { project, format: 'mp4' });
    await until(() => exports.length === 1);
    const outputPath = String(exports[0].request.outputPath);
    expect(outputPath).toBe(job.outputPath);
    // Another program writes a file under the same name while the render runs.
    fs.writeFileSync(outputPath, 'the user’s own movie');
    if (status === 'cancelled') await call('POST', '/render/jobs/:id/cancel', undefined, { id: String(job.id) });
    else exports[0].fail('FFmpeg 編碼失敗');
    for (let tries = 0; tries < 500 && (await statusOf(job.id)) !== status; tries += 1) await new Promise((resolve) => setTimeout(resolve, 10));
    expect(await statusOf(job.id)).toBe(status);
    expect(fs.readFileSync(outputPath, 'utf8')).toBe('the user’s own movie');
  });
});

describe('still frames', () => {
  it.each([
    { name: 'the export folder', folder: () => path.join(root, 'exports'), file: 'frame_000012.png', kept: true, written: 'frame_000012 2.png' },
    { name: 'the export folder, a JPEG', folder: () => path.join(root, 'exports'), file: 'frame_000012.jpg', kept: true, written: 'frame_000012 2.jpg' },
    { name: 'a folder that holds a scope-like name', folder: () => path.join(root, 'exports'), file: 'frame-1.png', kept: true, written: 'frame-1 2.png' },
    { name: 'the scopes’ own folder', folder: () => path.join(outputRoot, 'scopes'), file: 'frame-1.png', kept: false, written: 'frame-1.png' },
  ])('in $name: an existing $file is kept=$kept', async ({ folder, file, kept, written }) => {
    const existing = path.join(folder(), file);
    fs.mkdirSync(folder(), { recursive: true });
    fs.writeFileSync(existing, 'an earlier picture');
    const reply = await call('POST', '/render/still', { project, frame: 12, mode: 'program', outputPath: existing });
    expect(reply.outputPath).toBe(path.join(folder(), written));
    expect(stills[0]).toMatchObject({ outputPath: path.join(folder(), written), replace: !kept });
    expect(fs.readFileSync(existing, 'utf8')).toBe(kept ? 'an earlier picture' : 'new picture');
  });
});

describe('placing a finished file', () => {
  it.each([
    { name: 'a free name', taken: [], want: 'movie.mp4' },
    { name: 'a taken name', taken: ['movie.mp4'], want: 'movie 2.mp4' },
    { name: 'two taken names', taken: ['movie.mp4', 'movie 2.mp4'], want: 'movie 3.mp4' },
    { name: 'a name held by a dangling link', taken: ['@movie.mp4'], want: 'movie 2.mp4' },
  ])('takes $want for $name, never replacing', ({ taken, want }) => {
    const folder = path.join(root, 'place');
    fs.mkdirSync(folder);
    for (const name of taken) {
      if (name.startsWith('@')) fs.symlinkSync(path.join(folder, 'nowhere'), path.join(folder, name.slice(1)));
      else fs.writeFileSync(path.join(folder, name), `old ${name}`);
    }
    const temporary = path.join(folder, '.movie.mp4.1234.partial');
    fs.writeFileSync(temporary, 'finished');
    expect(placeWithoutReplacing(temporary, path.join(folder, 'movie.mp4'))).toBe(path.join(folder, want));
    expect(fs.readFileSync(path.join(folder, want), 'utf8')).toBe('finished');
    expect(fs.existsSync(temporary)).toBe(false);
    for (const name of taken.filter((entry) => !entry.startsWith('@'))) expect(fs.readFileSync(path.join(folder, name), 'utf8')).toBe(`old ${name}`);
    expect(fs.existsSync(path.join(folder, 'nowhere'))).toBe(false);
  });
});
