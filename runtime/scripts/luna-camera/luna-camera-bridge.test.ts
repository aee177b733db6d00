// The camera bridge against the stand-in camera on 127.0.0.42: the list, a download that is then
// reused, a camera that refuses, and the byte ranges both serve.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createRequire } from 'node:module';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const require = createRequire(import.meta.url);
const { parseRange } = require('./http-range.cjs') as { parseRange: (header: string | undefined, size: number) => unknown };

const FOLDER = resolve('runtime/scripts/luna-camera');
const ADDRESS = '127.0.0.42';
const PORT = 20000 + (process.pid % 20000);

let root = '';
const cameras: ChildProcess[] = [];

async function startCamera(port: number, extra: string[] = []): Promise<void> {
  const camera = spawn(
    'node',
    [
      join(FOLDER, 'luna-camera-standin.cjs'),
      '--card',
      join(root, 'card'),
      '--address',
      ADDRESS,
      '--http-port',
      String(port),
      '--control-port',
      String(port + 1),
      ...extra,
    ],
    {
      stdio: ['pipe', 'pipe', 'inherit'],
    },
  );
  cameras.push(camera);
  await new Promise<void>((ready, fail) => {
    camera.stdout!.on('data', (chunk: Buffer) => chunk.toString().includes('ready') && ready());
    camera.on('exit', (code) => fail(new Error(`stand-in ended (${code})`)));
  });
}

function bridge(port: number, ...args: string[]) {
  const run = spawnSync('node', [join(FOLDER, 'luna-camera-bridge.cjs'), ...args], {
    env: { ...process.env, KORVEL_LUNA_HTTP_PORT: String(port) },
    encoding: 'utf8',
    timeout: 60_000,
  });
  const lines = run.stdout.trim().split('\n');
  return { status: run.status, reply: run.status === 0 ? JSON.parse(lines[lines.length - 1]) : null, stderr: run.stderr.trim() };
}

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), 'luna-bridge-'));
  await startCamera(PORT);
  await startCamera(PORT + 2, ['--fail', 'download', '--closed-control']);
}, 120_000);

afterAll(() => {
  for (const camera of cameras) camera.kill();
  rmSync(root, { recursive: true, force: true });
});

describe('the camera bridge', () => {
  it('lists a storage with proxies and capture times', () => {
    const { status, reply } = bridge(PORT, 'list', '--host', ADDRESS, '--storage', 'storage_internal');
    expect(status).toBe(0);
    const video = reply.items.find((item: { name: string }) => item.name === 'VID_20240131_153045_0001.MP4');
    expect(video).toMatchObject({ kind: 'video', extension: 'mp4', capturedAt: '2024-01-31T15:30:45', storageId: 'storage_internal' });
    expect(video.previewUrl).toMatch(/LRV_20240131_153045_0001\.LRV$/);
    expect(reply.items.filter((item: { kind: string }) => item.kind === 'image')).toHaveLength(2);
    expect(bridge(PORT, 'list', '--host', ADDRESS, '--storage', 'sdcard').reply.items).toHaveLength(2);
  });

  it('downloads a medium, then reuses the finished file', () => {
    const url = `http://${ADDRESS}:${PORT}/media/storage_internal/DCIM/Camera01/VID_20240131_153045_0001.MP4`;
    const destination = join(root, 'VID_20240131_153045_0001.MP4');
    const first = bridge(PORT, 'download', '--host', ADDRESS, '--url', url, '--destination', destination);
    expect(first.reply).toEqual({ path: destination, bytes: statSync(destination).size, reused: false });
    const again = bridge(PORT, 'download', '--host', ADDRESS, '--url', url, '--destination', destination);
    expect(again.reply.reused).toBe(true);
  });

  it('fails with the reason on stderr when the camera refuses', () => {
    const url = `http://${ADDRESS}:${PORT + 2}/media/storage_internal/DCIM/Camera01/VID_20240131_153045_0001.MP4`;
    const refused = bridge(PORT + 2, 'download', '--host', ADDRESS, '--url', url, '--destination', join(root, 'x.MP4'));
    expect(refused.status).toBe(1);
    expect(refused.stderr).toContain('Luna 相機');
    expect(bridge(PORT, 'download', '--host', ADDRESS, '--url', '--x', '--destination', join(root, 'y.MP4')).status).toBe(1);
    expect(bridge(PORT, 'nothing').stderr).toBe('不支援的 Luna 匯入模組指令：nothing');
  });
});

describe('a local preview', () => {
  it('serves only its token, with ranges, and ends when its standard input ends', async () => {
    const file = join(root, 'card', 'sdcard', 'DCIM', 'Camera01', 'LRV_20240202_120000_0003.LRV');
    const port = PORT + 4;
    const child = spawn('node', [join(FOLDER, 'luna-camera-bridge.cjs'), 'serve-local-preview', '--file', file, '--port', String(port), '--token', 'luna_t'], {
      stdio: ['pipe', 'ignore', 'inherit'],
    });
    const ended = new Promise<number | null>((done) => child.on('exit', (code) => done(code)));
    let answer: Response | undefined;
    for (let tries = 0; tries < 50 && !answer; tries += 1) {
      answer = await fetch(`http://127.0.0.1:${port}/luna_t`, { headers: { Range: 'bytes=0-9' } }).catch(() => undefined);
      if (!answer) await new Promise((done) => setTimeout(done, 100));
    }
    expect(answer?.status).toBe(206);
    expect((await answer!.arrayBuffer()).byteLength).toBe(10);
    expect((await fetch(`http://127.0.0.1:${port}/other`)).status).toBe(404);
    child.stdin!.end();
    expect(await ended).toBe(0);
  });
});

describe('byte ranges', () => {
  it.each([
    [undefined, null],
    ['bytes=0-99', { start: 0, end: 99 }],
    ['bytes=100-', { start: 100, end: 999 }],
    ['bytes=-10', { start: 990, end: 999 }],
    ['bytes=900-5000', { start: 900, end: 999 }],
    ['bytes=1000-', 'bad'],
    ['bytes=5-1', 'bad'],
    ['items=0-1', 'bad'],
  ])('%s of 1000 bytes', (header, want) => expect(parseRange(header, 1000)).toEqual(want));
});
