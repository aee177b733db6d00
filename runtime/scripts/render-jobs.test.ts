// Render jobs of the local render service through HTTP, with an export engine the test drives: the
// queue, progress, cancel, retry, request checks and output names.
import fs from 'node:fs';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ExportRequest, StillFrameRequest } from '../render/index.ts';
import { ENGINE_MISSING } from './render-jobs.mjs';
import { startRenderServer, type RenderEngine, type RenderServerOptions } from './render-server.mjs';
import { TEST_SERVICE_AUTH, TEST_SERVICE_TOKEN } from './serviceTestToken.ts';
import { safeFileName, uniqueFilePath, userVideosFolder } from './output-paths.mjs';

interface ExportCall {
  request: ExportRequest;
  hooks: { onProgress(percent: number): void; signal: AbortSignal };
  /** Writes part of the movie to a temporary sibling of the output, as the engine does while it runs. */
  writePartial(text: string): void;
  /** Writes the output file and ends the export with success. */
  succeed(): void;
  fail(message: string): void;
}

/** An export engine whose exports end when the test says so; an abort rejects as the real one does. */
function drivenEngine(tools = process.execPath) {
  const calls: ExportCall[] = [];
  const stills: StillFrameRequest[] = [];
  const engine: RenderEngine = {
    runExport: (request, hooks) =>
      new Promise((resolve, reject) => {
        const outputPath = String(request.outputPath);
        const partial = path.join(path.dirname(outputPath), `.${path.basename(outputPath)}.partial`);
        hooks.signal.addEventListener('abort', () => {
          fs.rmSync(partial, { force: true });
          reject(Object.assign(new Error('aborted'), { name: 'AbortError' }));
        });
        calls.push({
          request,
          hooks,
          writePartial: (text) => fs.writeFileSync(partial, text),
          succeed: () => {
            fs.writeFileSync(outputPath, 'movie');
            resolve({ outputPath, verification: { level: 'ok', checks: [{ id: 'duration', ok: true, label: '長度' }] }, gpuFallback: false });
          },
          fail: (message) => reject(new Error(message)),
        });
      }),
    renderStillFrame: async (request) => {
      stills.push(request);
      fs.writeFileSync(String(request.outputPath), 'png');
      return { outputPath: request.outputPath, width: 1920, height: 1080, bytes: 3 };
    },
    findRenderTools: () => ({ nativeRender: tools, overlayforge: tools, ffmpeg: tools, ffprobe: tools }),
  };
  return { engine, calls, stills };
}

let root: string;
let server: ReturnType<typeof startRenderServer>;
let base: string;

async function start(options: RenderServerOptions) {
  server = startRenderServer({
    port: 0,
    log: () => undefined,
    dataRoot: path.join(root, 'data'),
    outputRoot: path.join(root, 'Videos', '柯維迅裁'),
    token: TEST_SERVICE_TOKEN,
    ...options,
  });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
}

async function call(method: string, route: string, body?: unknown): Promise<{ status: number; json: Record<string, unknown> }> {
  const reply = await fetch(base + route, {
    method,
    headers: body === undefined ? TEST_SERVICE_AUTH : { ...TEST_SERVICE_AUTH, 'Content-Type': 'application/json', Origin: 'korvel://localhost' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: reply.status, json: (await reply.json()) as Record<string, unknown> };
}

async function until<T>(read: () => Promise<T>, done: (value: T) => boolean, timeoutMs = 10_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (done(value) || Date.now() > deadline) return value;
    await new Promise((r) => setTimeout(r, 20));
  }
}

const job = async (id: unknown) => (await call('GET', `/render/jobs/${String(id)}`)).json;
const untilStatus = (id: unknown, status: string) =>
  until(
    () => job(id),
    (j) => j.status === status,
  );
const untilCalls = (calls: ExportCall[], n: number) =>
  until(
    async () => calls.length,
    (length) => length >= n,
  );

const project = { id: 'p1', name: '旅行', fps: 30, clips: [{ id: 'clip_1', trackId: 'v1', timelineStartFrame: 0 }] };

beforeEach(() => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-render-jobs-'));
});
afterEach(async () => {
  await new Promise((resolve) => server.close(resolve));
  fs.rmSync(root, { recursive: true, force: true });
});

describe('render status', () => {
  it('is ready with runnable tools and names the default output folder', async () => {
    await start({ engine: drivenEngine().engine });
    const { status, json } = await call('GET', '/render/status');
    expect(status).toBe(200);
    const outputRoot = path.join(root, 'Videos', '柯維迅裁');
    expect(json).toEqual({ ready: true, gpuAvailable: false, gpuEncoder: '', outputRoot });
  });

  it('is not ready when a render program cannot run, and says which', async () => {
    await start({ engine: drivenEngine('korvel-native-render').engine });
    const { json } = await call('GET', '/render/status');
    expect(json.ready).toBe(false);
    expect(json.reason).toContain('korvel-native-render');
  });

  it('answers render requests 503 while the engine bundle is missing', async () => {
    await start({
      loadEngine: async () => {
        throw new Error(ENGINE_MISSING);
      },
    });
    expect((await call('GET', '/render/status')).json).toMatchObject({ ready: false, reason: ENGINE_MISSING });
    for (const route of ['/render/full', '/render/still']) {
      const reply = await call('POST', route, { project, format: 'mp4', frame: 0, outputPath: path.join(root, 'a.png') });
      expect([reply.status, reply.json.error]).toEqual([503, ENGINE_MISSING]);
    }
  });
});

describe('render jobs', () => {
  it('runs jobs one at a time in arrival order, reporting progress, and lists them newest first', async () => {
    const { engine, calls } = drivenEngine();
    await start({ engine });
    const first = (await call('POST', '/render/full', { project, format: 'mp4', quality: 'high', codec: 'h264', fileName: '第一支' })).json;
    const second = (await call('POST', '/render/range', { project, inFrame: 10, outFrame: 40, format: 'gif', fileName: '第二支' })).json;
    const third = (await call('POST', '/render/selected', { project, clipId: 'clip_1', outputPath: path.join(root, 'out', 'clip.mov') })).json;
    expect(first).toMatchObject({ target: 'full_timeline', renderFormat: 'mp4', renderOptions: { quality: 'high', codec: 'h264', fileName: '第一支' } });
    expect(second).toMatchObject({ status: 'queued', target: 'timeline_range', inFrame: 10, outFrame: 40, renderFormat: 'gif' });
    expect(third).toMatchObject({
      status: 'queued',
      target: 'selected_clip',
      clipId: 'clip_1',
      renderFormat: 'mov',
      requestedOutputPath: path.join(root, 'out', 'clip.mov'),
    });

    await untilCalls(calls, 1);
    expect(calls[0].request).toMatchObject({ target: 'full_timeline', format: 'mp4', outputPath: path.join(root, 'Videos', '柯維迅裁', 'renders', '第一支.mp4') });
    const workDir = String(calls[0].request.workDir);
    expect(fs.statSync(workDir).isDirectory()).toBe(true);
    // Cleaning the temporary folder leaves the running render's scratch folder alone.
    fs.writeFileSync(path.join(path.dirname(workDir), 'left-over.mov'), 'x');
    expect((await call('POST', '/storage/temp/clean', { all: true })).json).toMatchObject({ removed: 1 });
    expect(fs.statSync(workDir).isDirectory()).toBe(true);
    calls[0].hooks.onProgress(42.5);
    expect(await job(first.id)).toMatchObject({ status: 'running', progress: 42.5 });
    expect(typeof (await job(first.id)).startedAt).toBe('string');
    expect((await job(second.id)).status).toBe('queued');

    calls[0].succeed();
    const done = await untilStatus(first.id, 'succeeded');
    expect(done).toMatchObject({ progress: 100, gpuFallback: false, verification: { level: 'ok' }, outputPath: calls[0].request.outputPath });
    expect(fs.existsSync(workDir)).toBe(false);

    await untilCalls(calls, 2);
    expect(calls[1].request).toMatchObject({ target: 'timeline_range', inFrame: 10, outFrame: 40, format: 'gif' });
    expect(calls).toHaveLength(2); // the third waits
    calls[1].succeed();
    await untilCalls(calls, 3);
    expect(calls[2].request).toMatchObject({ target: 'selected_clip', clipId: 'clip_1', outputPath: path.join(root, 'out', 'clip.mov') });
    calls[2].succeed();
    await untilStatus(third.id, 'succeeded');

    const listed = (await call('GET', '/render/jobs')).json.jobs as { id: string }[];
    expect(listed.map((j) => j.id)).toEqual([third.id, second.id, first.id]);
  });

  it('cancels a running job through its signal and leaves no file, and a queued one before it runs', async () => {
    const { engine, calls } = drivenEngine();
    await start({ engine });
    const running = (await call('POST', '/render/full', { project, format: 'mp4' })).json;
    const waiting = (await call('POST', '/render/full', { project, format: 'mp4' })).json;
    const after = (await call('POST', '/render/full', { project, format: 'mov' })).json;
    await untilCalls(calls, 1);
    calls[0].writePartial('half a movie');

    const cancelledQueued = await call('POST', `/render/jobs/${String(waiting.id)}/cancel`);
    expect(cancelledQueued.json).toMatchObject({ status: 'cancelled' });
    const cancelled = await call('POST', `/render/jobs/${String(running.id)}/cancel`);
    expect(cancelled.json).toMatchObject({ status: 'cancelled' });
    expect(calls[0].hooks.signal.aborted).toBe(true);
    expect(fs.existsSync(String(calls[0].request.outputPath))).toBe(false);

    // The queue moves on to the job after the cancelled ones; the cancelled queued job never ran.
    await untilCalls(calls, 2);
    expect(calls[1].request.format).toBe('mov');
    calls[1].succeed();
    await untilStatus(after.id, 'succeeded');
    expect(calls).toHaveLength(2);
    // A finished job answers a cancel as it is.
    expect((await call('POST', `/render/jobs/${String(after.id)}/cancel`)).json).toMatchObject({ status: 'succeeded' });
  });

  it('ends every render when the service stops: the running one aborted, the queued ones cancelled', async () => {
    const { engine, calls } = drivenEngine();
    await start({ engine });
    const running = (await call('POST', '/render/full', { project })).json;
    const waiting = (await call('POST', '/render/full', { project })).json;
    await untilCalls(calls, 1);
    await server.cancelRenders();
    expect(calls[0].hooks.signal.aborted).toBe(true);
    expect((await job(running.id)).status).toBe('cancelled');
    expect((await job(waiting.id)).status).toBe('cancelled');
    expect(calls).toHaveLength(1);
  });

  it('keeps the engine failure text, and a retry of the failed job is a new job that succeeds', async () => {
    const { engine, calls } = drivenEngine();
    await start({ engine });
    const failing = (await call('POST', '/render/range', { project, inFrame: 0, outFrame: 30, format: 'mp3', loudnorm: true, fileName: '訪談' })).json;
    await untilCalls(calls, 1);
    calls[0].fail('FFmpeg 編碼失敗：找不到聲音');
    const failed = await untilStatus(failing.id, 'failed');
    expect(failed.error).toBe('FFmpeg 編碼失敗：找不到聲音');
    expect(fs.existsSync(String(calls[0].request.outputPath))).toBe(false);

    const retried = await call('POST', `/render/jobs/${String(failing.id)}/retry`);
    expect(retried.status).toBe(200);
    expect(retried.json.id).not.toBe(failing.id);
    expect(retried.json).toMatchObject({ target: 'timeline_range', inFrame: 0, outFrame: 30, renderFormat: 'mp3', renderOptions: { loudnorm: true, fileName: '訪談' } });
    await untilCalls(calls, 2);
    expect(calls[1].request).toMatchObject({ project, format: 'mp3', options: { loudnorm: true, fileName: '訪談' } });
    calls[1].succeed();
    await untilStatus(retried.json.id, 'succeeded');

    const again = await call('POST', `/render/jobs/${String(retried.json.id)}/retry`);
    expect([again.status, again.json.error]).toEqual([409, '只有失敗或已取消的輸出可以重試。']);
    const unknown = await call('GET', '/render/jobs/render_nothing');
    expect(unknown.status).toBe(404);
    expect(unknown.json.error).toContain('render_nothing');
  });

  it('fails a job whose engine reports success without writing the file', async () => {
    const { engine } = drivenEngine();
    engine.runExport = async (request) => ({ outputPath: request.outputPath, verification: { level: 'ok', checks: [] }, gpuFallback: false });
    await start({ engine });
    const started = (await call('POST', '/render/full', { project })).json;
    expect(await untilStatus(started.id, 'failed')).toMatchObject({ error: '輸出沒有產生檔案。' });
  });

  it('never replaces a file: a taken name and a name promised to a queued job get " 2", " 3"', async () => {
    const { engine, calls } = drivenEngine();
    await start({ engine });
    const folder = path.join(root, 'Videos', '柯維迅裁', 'renders');
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, '旅行_完整時間軸.mp4'), 'an earlier export');
    const a = (await call('POST', '/render/full', { project, format: 'mp4' })).json;
    const b = (await call('POST', '/render/full', { project, format: 'mp4', fileName: '  ' })).json;
    expect(a.outputPath).toBe(path.join(folder, '旅行_完整時間軸 2.mp4'));
    expect(b.outputPath).toBe(path.join(folder, '旅行_完整時間軸 3.mp4'));
    await untilCalls(calls, 1);
    calls[0].succeed();
    await untilCalls(calls, 2);
    calls[1].succeed();
    await untilStatus(b.id, 'succeeded');
    expect(fs.readFileSync(path.join(folder, '旅行_完整時間軸.mp4'), 'utf8')).toBe('an earlier export');
  });

  it('writes into a chosen folder, creating it, and keeps an unsafe file name inside it', async () => {
    const { engine } = drivenEngine();
    await start({ engine });
    const chosen = path.join(root, 'chosen', 'new');
    const reply = await call('POST', '/render/full', { project, format: 'wav', fileName: '../../.hidden/逃走', outputDirectory: chosen });
    expect(reply.status).toBe(200);
    expect(path.dirname(String(reply.json.outputPath))).toBe(chosen);
    expect(path.basename(String(reply.json.outputPath))).toBe('_.._.hidden_逃走.wav');
    expect(reply.json.renderOptions).toMatchObject({ outputDirectory: chosen });
    // Without a folder or path, a selected clip goes to the default clips folder.
    const clip = await call('POST', '/render/selected', { project, clipId: 'clip_1', format: 'mp4' });
    expect(clip.json.outputPath).toBe(path.join(root, 'Videos', '柯維迅裁', 'clips', '旅行_選取片段.mp4'));
  });

  it('writes a still exactly where it is asked, as the rotating scope frames need, and keeps a failed one from touching the old file', async () => {
    const { engine, stills } = drivenEngine();
    await start({ engine });
    const target = path.join(root, 'Videos', '柯維迅裁', 'scopes', 'frame-1.png');
    const reply = await call('POST', '/render/still', { project, frame: 12, mode: 'program', outputPath: target });
    expect(reply).toEqual({ status: 200, json: { outputPath: target, width: 1920, height: 1080, bytes: 3 } });
    expect(stills[0]).toMatchObject({ frame: 12, mode: 'program', outputPath: target });
    expect((await call('POST', '/render/still', { project, frame: 13, outputPath: target })).json.outputPath).toBe(target);

    engine.renderStillFrame = async () => {
      throw new Error('畫面讀不到');
    };
    const failed = await call('POST', '/render/still', { project, frame: 14, outputPath: target });
    expect([failed.status, failed.json.error]).toEqual([500, '畫面讀不到']);
    expect(fs.readFileSync(target, 'utf8')).toBe('png');
  });

  interface BadCase {
    name: string;
    route: string;
    body: unknown;
    error: string;
  }
  const inAFile = () => path.join(root, 'a-file', 'inside');
  it.each<BadCase>([
    { name: 'no body', route: '/render/full', body: null, error: 'a render request needs a JSON object body' },
    { name: 'no project', route: '/render/full', body: { format: 'mp4' }, error: 'a render request needs the project' },
    { name: 'an unknown format', route: '/render/full', body: { project, format: 'webm' }, error: 'format must be one of mp4, mov, wav, mp3, gif' },
    { name: 'an unknown quality', route: '/render/full', body: { project, quality: 'ultra' }, error: 'quality must be one of extreme, high, standard, fast' },
    { name: 'a non-boolean switch', route: '/render/full', body: { project, loudnorm: 'yes' }, error: 'loudnorm must be true or false' },
    { name: 'fractional frames', route: '/render/range', body: { project, inFrame: 10.5, outFrame: 40 }, error: 'inFrame and outFrame must be whole numbers' },
    { name: 'missing frames', route: '/render/range', body: { project, inFrame: 10 }, error: 'inFrame and outFrame must be whole numbers' },
    { name: 'in after out', route: '/render/range', body: { project, inFrame: 40, outFrame: 40 }, error: 'inFrame must be before outFrame' },
    { name: 'a negative in', route: '/render/range', body: { project, inFrame: -1, outFrame: 4 }, error: 'inFrame must not be negative' },
    { name: 'no clip id', route: '/render/selected', body: { project }, error: 'a selected-clip render needs clipId' },
    { name: 'an unknown clip', route: '/render/selected', body: { project, clipId: 'clip_9' }, error: '找不到要輸出的片段：clip_9' },
    {
      name: 'a relative output path',
      route: '/render/selected',
      body: { project, clipId: 'clip_1', outputPath: 'out/a.mp4' },
      error: 'outputPath must be an absolute path',
    },
    { name: 'a relative folder', route: '/render/full', body: { project, outputDirectory: 'exports' }, error: '輸出位置必須是完整的資料夾路徑。' },
    { name: 'a folder under a file', route: '/render/full', body: { project, outputDirectory: '<file>' }, error: '無法使用這個輸出位置：' },
    { name: 'a still without frame', route: '/render/still', body: { project, outputPath: '/tmp/a.png' }, error: 'frame must be a whole number of at least 0' },
    {
      name: 'a still of another type',
      route: '/render/still',
      body: { project, frame: 1, outputPath: '/tmp/a.exe' },
      error: 'outputPath must end in .png, .jpg or .jpeg',
    },
  ])('refuses $name with a 400 and its reason', async ({ route, body, error }) => {
    const { engine, calls } = drivenEngine();
    await start({ engine });
    fs.writeFileSync(path.join(root, 'a-file'), 'x');
    const sent = body && typeof body === 'object' && (body as { outputDirectory?: string }).outputDirectory === '<file>' ? { ...body, outputDirectory: inAFile() } : body;
    const reply = await call('POST', route, sent);
    expect(reply.status).toBe(400);
    expect(String(reply.json.error).startsWith(error)).toBe(true);
    expect(calls).toHaveLength(0);
    expect((await call('GET', '/render/jobs')).json.jobs).toEqual([]);
  });
});

describe('output names', () => {
  it.each([
    ['旅行_完整時間軸', '旅行_完整時間軸'],
    ['a/b\\c', 'a_b_c'],
    ['..', 'fallback'],
    ['  .env  ', 'env'],
    ['line\nbreak', 'line_break'],
    ['', 'fallback'],
  ])('makes %j safe as %j', (name, want) => {
    expect(safeFileName(name, 'fallback')).toBe(want);
  });

  it('cuts a long name to whole characters that fit a file name with room for its suffixes', () => {
    const cut = safeFileName('影'.repeat(100) + '.mp4');
    expect(cut).toBe('影'.repeat(60));
    expect(Buffer.byteLength(`.${cut} 12.mp4.0123abcd.partial`)).toBeLessThanOrEqual(255);
  });

  it('skips names taken on disk or promised, up to the first free one', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-names-'));
    try {
      fs.writeFileSync(path.join(dir, 'a.mp4'), '');
      fs.symlinkSync(path.join(dir, 'nowhere'), path.join(dir, 'a 2.mp4'));
      expect(uniqueFilePath(path.join(dir, 'a.mp4'), new Set([path.join(dir, 'a 3.mp4')]))).toBe(path.join(dir, 'a 4.mp4'));
      expect(uniqueFilePath(path.join(dir, 'b.mp4'))).toBe(path.join(dir, 'b.mp4'));
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  it('takes the videos folder from xdg-user-dir, and ~/Videos when it names only the home folder', () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-home-'));
    try {
      const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config') };
      expect(userVideosFolder(env)).toBe(path.join(home, 'Videos'));
      fs.mkdirSync(path.join(home, '.config'));
      fs.writeFileSync(path.join(home, '.config', 'user-dirs.dirs'), 'XDG_VIDEOS_DIR="$HOME/影片"\n');
      expect(userVideosFolder(env)).toBe(path.join(home, '影片'));
    } finally {
      fs.rmSync(home, { recursive: true, force: true });
    }
  });
});
