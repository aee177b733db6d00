// The render service mixes built-in text sounds into an export with the sound files it makes
// itself: a title with 叮 rendered to WAV through the service's own jobs is heard at its hit only.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { normalizeProjectDocument } from '../../project/ui/model/document.ts';
import { prepareRenderProject } from '../../pages/ui/render/index.ts';
import * as engine from '../render/index.ts';
import { makeMovie } from '../render/testMedia.ts';
import { startRenderServer } from './render-server.mjs';
import { TEST_SERVICE_AUTH, TEST_SERVICE_TOKEN } from './serviceTestToken.ts';

const buildDir = process.env.KORVEL_BUILD_DIR ?? path.resolve(import.meta.dirname, '../../build');
let root = '';
let server: Server | undefined;
let base = '';

beforeAll(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-text-sound-export-'));
  server = startRenderServer({
    port: 0,
    log: () => undefined,
    engine,
    env: { ...process.env, KORVEL_BUILD_DIR: buildDir },
    dataRoot: path.join(root, 'service'),
    outputRoot: path.join(root, 'out'),
    token: TEST_SERVICE_TOKEN,
  });
  await new Promise<void>((resolve) => server!.once('listening', () => resolve()));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(async () => {
  await new Promise((resolve) => (server ? server.close(resolve) : resolve(undefined)));
  fs.rmSync(root, { recursive: true, force: true });
});

async function call(method: string, route: string, body?: unknown): Promise<Record<string, unknown>> {
  const reply = await fetch(base + route, {
    method,
    headers: { ...TEST_SERVICE_AUTH, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = (await reply.json()) as Record<string, unknown>;
  if (!reply.ok) throw new Error(`${method} ${route}: ${reply.status} ${String(json.error)}`);
  return json;
}

it('renders a title with 叮 to sound only after its hit', { timeout: 180_000 }, async () => {
  const mute = makeMovie(path.join(root, 'mute.mp4'), { audio: false, seconds: 3 });
  const project = prepareRenderProject(
    normalizeProjectDocument({
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 320, height: 180 } },
      tracks: [
        { id: 'v2', type: 'video', name: 'v2' },
        { id: 'v1', type: 'video', name: 'v1' },
      ],
      assets: [{ id: 'm', type: 'video', name: 'm', path: mute, fps: 30, durationFrames: 90, width: 320, height: 180 }],
      clips: [
        { id: 'c', assetId: 'm', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90 },
        {
          id: 't',
          assetId: 'm',
          trackId: 'v2',
          timelineStartFrame: 45,
          sourceInFrame: 0,
          sourceOutFrame: 30,
          text: '叮',
          textSound: { enabled: true, soundId: 'ding', volume: 1 },
        },
      ],
    }),
  );
  const started = await call('POST', '/render/full', { project, format: 'wav', fileName: 'ding' });
  let job: Record<string, unknown> = started;
  for (const until = Date.now() + 150_000; (job.status === 'queued' || job.status === 'running') && Date.now() < until;) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    job = await call('GET', `/render/jobs/${String(started.id)}`);
  }
  expect(job).toMatchObject({ status: 'succeeded' });
  expect((job.verification as { level: string }).level).toBe('ok');
  const { stderr } = spawnSync('ffmpeg', ['-hide_banner', '-i', String(job.outputPath), '-af', 'silencedetect=noise=-50dB:d=0.1', '-f', 'null', '-'], {
    encoding: 'utf8',
  });
  const ends = [...stderr.matchAll(/silence_end: ([\d.]+)/g)].map((match) => Number(match[1]));
  const starts = [...stderr.matchAll(/silence_start: ([\d.]+)/g)].map((match) => Number(match[1]));
  // Silent up to the hit at 1.5 s, the ding, then silent to the end.
  expect(starts[0]).toBe(0);
  expect(ends[0]).toBeCloseTo(1.5, 1);
  expect(starts[1]).toBeCloseTo(2.1, 1);
  expect(ends).toHaveLength(2);
});
