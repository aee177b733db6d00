// The render service with the real export pipeline, through HTTP: the service as the editor starts it
// (plain Node loading the bundled engine) renders a two-clip project to a file ffprobe reads, and a
// cancelled real render stops its programs and leaves no file behind.
import { spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import type { Server } from 'node:http';
import net, { type AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import * as engine from '../render/index.ts';
import { probe, twoClipProject } from '../render/testMedia.ts';
import { startRenderServer } from './render-server.mjs';
import { serviceAuthOf, TEST_SERVICE_AUTH, TEST_SERVICE_TOKEN } from './serviceTestToken.ts';

const script = path.join(import.meta.dirname, 'render-server.mjs');
const bundle = path.join(import.meta.dirname, 'generated', 'render-engine.mjs');
// The build folder whose render programs the service runs, as the pipeline's own tests find it.
const buildDir = process.env.KORVEL_BUILD_DIR ?? path.resolve(import.meta.dirname, '../../build');

let root: string;
let project: Record<string, unknown>;

beforeAll(() => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-render-pipeline-'));
  project = twoClipProject(root);
}, 60_000);
afterAll(() => fs.rmSync(root, { recursive: true, force: true }));

async function call(base: string, method: string, route: string, body?: unknown, auth: Record<string, string> = TEST_SERVICE_AUTH): Promise<Record<string, unknown>> {
  const headers = { ...auth, 'Content-Type': 'application/json' };
  const reply = await fetch(base + route, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const json = (await reply.json()) as Record<string, unknown>;
  if (!reply.ok) throw new Error(`${method} ${route}: ${reply.status} ${String(json.error)}`);
  return json;
}

async function until<T>(read: () => Promise<T>, done: (value: T) => boolean, timeoutMs: number): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (done(value) || Date.now() > deadline) return value;
    await new Promise((r) => setTimeout(r, 100));
  }
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const port = (server.address() as AddressInfo).port;
      server.close(() => resolve(port));
    });
  });
}

/** The render programs this process started that are still running. */
function runningRenderChildren(): string[] {
  const found: string[] = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === process.pid && fields[0] !== 'Z' && /ffmpeg|ffprobe|korvel-native|overlayforge/.test(name)) found.push(name);
    } catch {
      // The process ended while we looked.
    }
  }
  return found;
}

describe('render service with the real pipeline', () => {
  let service: ChildProcess | undefined;
  afterAll(() => service?.kill('SIGKILL'));

  it('renders a two-clip project as the editor-started service does, to a file ffprobe reads', async () => {
    expect(fs.existsSync(bundle), `${bundle} is made by the native build (cmake --build)`).toBe(true);
    const home = path.join(root, 'home');
    fs.mkdirSync(home);
    const port = await freePort();
    let output = '';
    // The service keeps its secret under this home (no runtime folder: the cache folder's "run").
    const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: '', XDG_CACHE_HOME: path.join(home, '.cache') };
    service = spawn(process.execPath, [script], {
      env: { ...env, KORVEL_PROJECT_ROOT: path.join(root, 'service'), KORVEL_RENDER_SERVER_PORT: String(port), KORVEL_BUILD_DIR: buildDir },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    service.stdout?.on('data', (chunk: Buffer) => (output += chunk.toString()));
    service.stderr?.on('data', (chunk: Buffer) => (output += chunk.toString()));
    const base = `http://127.0.0.1:${port}`;
    const status = await until(
      () => call(base, 'GET', '/render/status', undefined, serviceAuthOf(env)).catch(() => ({}) as Record<string, unknown>),
      (s) => 'ready' in s,
      15_000,
    );
    expect(status, output).toMatchObject({ ready: true, outputRoot: path.join(home, 'Videos', '柯維迅裁') });

    const auth = serviceAuthOf(env);
    const started = await call(base, 'POST', '/render/full', { project, format: 'mp4', quality: 'fast', codec: 'h264', fileName: '兩段' }, auth);
    expect(started.outputPath).toBe(path.join(home, 'Videos', '柯維迅裁', 'renders', '兩段.mp4'));
    const job = await until(
      () => call(base, 'GET', `/render/jobs/${String(started.id)}`, undefined, auth),
      (j) => j.status !== 'queued' && j.status !== 'running',
      240_000,
    );
    expect(job, output).toMatchObject({ status: 'succeeded', progress: 100, error: null });
    expect((job.verification as { level: string }).level).not.toBe('error');
    const file = probe(String(job.outputPath));
    expect(file.video).toMatchObject({ codec: 'h264', width: 320, height: 180 });
    expect(file.audio?.codec).toBe('aac');
    expect(file.duration).toBeGreaterThan(3.5);
    expect(fs.readdirSync(path.join(root, 'service', 'temp'))).toEqual([]); // the job's scratch folder is gone
  }, 300_000);

  it('cancels a running real render: its programs end and no file is left', async () => {
    let server: Server | undefined;
    try {
      server = startRenderServer({
        port: 0,
        log: () => undefined,
        engine,
        env: { ...process.env, KORVEL_BUILD_DIR: buildDir },
        dataRoot: path.join(root, 'in-process'),
        outputRoot: path.join(root, 'out'),
        token: TEST_SERVICE_TOKEN,
      });
      await new Promise<void>((resolve) => server!.once('listening', () => resolve()));
      const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
      // A longer, larger render, so it is still running when the cancel arrives.
      const long = twoClipProject(root, { width: 1280, height: 720 }, 8);
      const started = await call(base, 'POST', '/render/full', { project: long, format: 'mov', codec: 'prores', fileName: '取消' });
      await until(
        () => call(base, 'GET', `/render/jobs/${String(started.id)}`),
        (j) => j.status === 'running' && runningRenderChildren().length > 0,
        60_000,
      );
      const cancelled = await call(base, 'POST', `/render/jobs/${String(started.id)}/cancel`);
      expect(cancelled.status).toBe('cancelled');
      expect(fs.existsSync(String(cancelled.outputPath))).toBe(false);
      expect(fs.readdirSync(path.join(root, 'out', 'renders'))).toEqual([]);
      expect(
        await until(
          async () => runningRenderChildren(),
          (names) => names.length === 0,
          10_000,
        ),
      ).toEqual([]);
    } finally {
      await new Promise((resolve) => (server ? server.close(resolve) : resolve(undefined)));
    }
  }, 300_000);
});
