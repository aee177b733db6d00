import { createServer, type IncomingMessage, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ServiceAnswerError, isPassingServiceAnswer } from '../../ground/service/serviceMessages.ts';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import {
  cancelRenderJob,
  exportManifest,
  getPersonMatteJob,
  getRenderJob,
  importLut,
  listLuts,
  listTtsVoices,
  probeMedia,
  renderFull,
  renderRange,
  renderSelectedClip,
  renderStatus,
  renderStill,
  retryRenderJob,
  reverseMedia,
  startPersonMatte,
  syncAudio,
  synthesizeSpeech,
} from './index.ts';

interface Sent {
  readonly url: string;
  readonly method: string;
  readonly contentType: string | null;
  readonly body: unknown;
}

/** Replaces the page's fetch with one that records each request and answers the given replies in turn. */
function stubService(...replies: { status?: number; text: string }[]): Sent[] {
  const sent: Sent[] = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit = {}) => {
    const headers = new Headers(init.headers);
    sent.push({
      url,
      method: init.method ?? 'GET',
      contentType: headers.get('Content-Type'),
      body: typeof init.body === 'string' ? JSON.parse(init.body) : init.body,
    });
    const reply = replies.length > 1 ? replies.shift()! : replies[0];
    return new Response(reply.text, { status: reply.status ?? 200 });
  });
  return sent;
}

function stubUnreachable(error: Error): void {
  vi.stubGlobal('fetch', () => Promise.reject(error));
}

afterEach(() => {
  vi.unstubAllGlobals();
});

const ORIGIN = 'http://127.0.0.1:5174';
const JOB = { id: 'render_job_1', status: 'queued' };

/** A project with one title that is cached at export. */
function projectWithTitle(): ProjectDocument {
  const project = createNewProject(new Date(0));
  const title = {
    id: 'clip_title',
    assetId: 'text_1',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: '標題',
    text: '你好',
    source: 'user',
  } as Clip;
  return { ...project, clips: [title] };
}

function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const entry of Object.values(value)) deepFreeze(entry);
  }
  return value;
}

describe('request functions', () => {
  const project = { id: 'p', tracks: [], clips: [], assets: [] };

  it.each<[string, () => Promise<unknown>, string, string, unknown]>([
    [
      'renderSelectedClip',
      () => renderSelectedClip(project, 'clip_1', '/out/a.mp4', { quality: 'high' }),
      '/render/selected',
      'POST',
      { project, clipId: 'clip_1', outputPath: '/out/a.mp4', quality: 'high' },
    ],
    [
      'renderFull',
      () => renderFull(project, 'mov', { codec: 'prores', fileName: 'x' }),
      '/render/full',
      'POST',
      { project, format: 'mov', codec: 'prores', fileName: 'x' },
    ],
    ['renderRange', () => renderRange(project, 10, 130, 'mp4', {}), '/render/range', 'POST', { project, inFrame: 10, outFrame: 130, format: 'mp4' }],
    ['renderStatus', () => renderStatus(), '/render/status', 'GET', undefined],
    ['getRenderJob', () => getRenderJob('job/1 a'), '/render/jobs/job%2F1%20a', 'GET', undefined],
    ['cancelRenderJob', () => cancelRenderJob('job/1'), '/render/jobs/job%2F1/cancel', 'POST', undefined],
    ['exportManifest', () => exportManifest(project), '/remotion/manifest', 'POST', { project, target: 'full_timeline', manifestOnly: true }],
    [
      'exportManifest of a range',
      () => exportManifest(project, { target: 'timeline_range', inFrame: 5, outFrame: 9 }),
      '/remotion/manifest',
      'POST',
      { project, target: 'timeline_range', inFrame: 5, outFrame: 9, manifestOnly: true },
    ],
    ['startPersonMatte', () => startPersonMatte({ assetId: 'a' }), '/media/person-matte', 'POST', { assetId: 'a' }],
    ['getPersonMatteJob', () => getPersonMatteJob('m 1'), '/media/person-matte/m%201', 'GET', undefined],
    ['syncAudio', () => syncAudio(['/a.wav', '/b.mov']), '/media/audio-sync', 'POST', { paths: ['/a.wav', '/b.mov'] }],
    ['probeMedia', () => probeMedia('/m/a.mp4', 25), '/media/probe', 'POST', { path: '/m/a.mp4', fps: 25 }],
  ])('%s sends its request and answers the reply', async (_name, call, path, method, body) => {
    const sent = stubService({ text: JSON.stringify(JOB) });
    await expect(call()).resolves.toEqual(JOB);
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ url: `${ORIGIN}${path}`, method, body });
    if (method === 'POST' && body !== undefined) expect(sent[0].contentType).toBe('application/json');
  });

  it.each<[string, () => Promise<unknown>, string, unknown, unknown]>([
    ['renderStill', () => renderStill(project, { frame: 12, mode: 'program', outputPath: '/o/f.png' }), '/render/still', { outputPath: '/o/f.png' }, '/o/f.png'],
    ['listLuts', () => listLuts(), '/effects/luts', { luts: [{ name: 'Warm' }] }, [{ name: 'Warm' }]],
    ['importLut', () => importLut('/c/warm.cube', '/fx'), '/effects/luts/import', { name: 'warm' }, 'warm'],
    ['listTtsVoices', () => listTtsVoices(), '/media/tts/voices', { voices: ['zh'] }, ['zh']],
    ['synthesizeSpeech', () => synthesizeSpeech({ items: [], voice: 'zh' }), '/media/tts', { results: [{ path: '/v.wav' }] }, [{ path: '/v.wav' }]],
    ['reverseMedia', () => reverseMedia({ path: '/m.mp4' }), '/media/reverse', { outputPath: '/m.rev.mp4' }, '/m.rev.mp4'],
  ])('%s answers the field it reads from the reply', async (_name, call, path, reply, want) => {
    const sent = stubService({ text: JSON.stringify(reply) });
    await expect(call()).resolves.toEqual(want);
    expect(sent[0].url).toBe(`${ORIGIN}${path}`);
  });

  it('sends a still frame with the prepared project and the caller fields', async () => {
    const sent = stubService({ text: '{"outputPath":"/o/f.png"}' });
    await renderStill(projectWithTitle(), { frame: 3, outputPath: '/o/f.png' });
    const body = sent[0].body as { project: ProjectDocument; frame: number };
    expect(body.frame).toBe(3);
    expect(body.project.clips[0].textCardCache).toMatchObject({ width: 3840, height: 2160 });
  });
});

describe('failures', () => {
  const notReady = '輸出服務尚未就緒。請重新開啟剪輯器後再試。(fetch failed)';
  const noAnswer = '本機 FFmpeg render service 沒有回應。';

  it.each<[string, () => Promise<unknown>]>([
    ['renderFull', () => renderFull({ tracks: [], clips: [], assets: [] }, 'mp4')],
    ['renderStatus', () => renderStatus()],
    ['probeMedia', () => probeMedia('/a', 30)],
    ['renderStill', () => renderStill({}, {})],
    ['reverseMedia', () => reverseMedia({})],
  ])('%s reports a service that cannot be reached as not ready, with the network error', async (_name, call) => {
    stubUnreachable(new TypeError('fetch failed'));
    await expect(call()).rejects.toThrow(notReady);
  });

  it('cancel passes a network failure on unchanged', async () => {
    const refused = new TypeError('fetch failed');
    stubUnreachable(refused);
    await expect(cancelRenderJob('j')).rejects.toBe(refused);
  });

  it.each<[string, { status: number; text: string }, string]>([
    ['a 500 without error', { status: 500, text: '{}' }, noAnswer],
    ['a 500 whose body is not JSON', { status: 500, text: 'Internal Server Error' }, noAnswer],
    ['a 400 with its error', { status: 400, text: '{"error":"格式不支援"}' }, '格式不支援'],
  ])('a render request rejects on %s', async (_name, reply, message) => {
    stubService(reply);
    await expect(renderFull({ tracks: [], clips: [], assets: [] }, 'mp4')).rejects.toThrow(message);
    stubService(reply);
    await expect(cancelRenderJob('j')).rejects.toThrow(message);
  });

  // A poll answered busy or failing inside may be answered by the next one; a job the service does not
  // know will never be. The answer keeps its status so the export can tell the two apart.
  it.each<[string, { status: number; text: string }, boolean]>([
    ['a 503 with its error', { status: 503, text: '{"error":"服務忙碌中"}' }, true],
    ['a 500 whose body is not JSON', { status: 500, text: 'Internal Server Error' }, true],
    ['a 429', { status: 429, text: '{}' }, true],
    ['a 404 for a job it does not know', { status: 404, text: '{"error":"找不到這個輸出工作：j"}' }, false],
  ])('a job poll answered with %s rejects with a passing answer: %s', async (_name, reply, passing) => {
    stubService(reply);
    const reason = await getRenderJob('j').then(
      () => undefined,
      (error: unknown) => error,
    );
    expect(reason).toBeInstanceOf(ServiceAnswerError);
    expect((reason as ServiceAnswerError).status).toBe(reply.status);
    expect(isPassingServiceAnswer(reason)).toBe(passing);
  });

  it('a request that answers OK with a body that is not JSON resolves with null', async () => {
    stubService({ text: 'fine' });
    await expect(renderStatus()).resolves.toBeNull();
  });

  // The functions that read their own reply treat a body that is not JSON as an empty reply.
  it.each<[string, () => Promise<unknown>, { status?: number; text: string }, string | unknown[]]>([
    ['renderStill, OK without a path', () => renderStill({}, {}), { text: 'ok' }, '截圖失敗。'],
    ['renderStill, failed with its error', () => renderStill({}, {}), { status: 500, text: '{"error":"沒有畫面"}' }, '沒有畫面'],
    ['renderStill, failed without JSON', () => renderStill({}, {}), { status: 502, text: '<html>' }, '截圖失敗。'],
    ['importLut, OK without a name', () => importLut('/a.cube', '/fx'), { text: 'done' }, 'LUT 匯入失敗。'],
    ['importLut, failed with its error', () => importLut('/a.cube', '/fx'), { status: 400, text: '{"error":"不是 cube 檔"}' }, '不是 cube 檔'],
    ['synthesizeSpeech, no list', () => synthesizeSpeech({}), { text: '{"results":"x"}' }, '配音失敗。'],
    ['synthesizeSpeech, failed without JSON', () => synthesizeSpeech({}), { status: 500, text: 'x' }, '配音失敗。'],
    ['reverseMedia, failed without JSON', () => reverseMedia({}), { status: 500, text: 'x' }, '倒放失敗。'],
    ['reverseMedia, OK with an empty path', () => reverseMedia({}), { text: '{"outputPath":""}' }, '倒放失敗。'],
    ['listLuts, a failed reply', () => listLuts(), { status: 500, text: '{"luts":[{"name":"x"}]}' }, [{ name: 'x' }]],
    ['listLuts, not JSON', () => listLuts(), { text: 'x' }, []],
    ['listTtsVoices, not a list', () => listTtsVoices(), { text: '{"voices":{}}' }, []],
  ])('%s', async (_name, call, reply, want) => {
    stubService(reply);
    if (typeof want === 'string') await expect(call()).rejects.toThrow(want);
    else await expect(call()).resolves.toEqual(want);
  });
});

describe('retryRenderJob', () => {
  const project = projectWithTitle();

  it.each<[string, Record<string, unknown>, string]>([
    ['a selected-clip job without clipId', { target: 'selected_clip', renderFormat: 'mp4' }, '這個 render job 沒有 clipId，無法重試。'],
    ['a range job with a fractional in-frame', { target: 'timeline_range', inFrame: 10.5, outFrame: 40 }, '這個 In/Out render job 沒有 frame 範圍，無法重試。'],
    ['a range job without an out-frame', { target: 'timeline_range', inFrame: 10 }, '這個 In/Out render job 沒有 frame 範圍，無法重試。'],
  ])('fails for %s before any request', async (_name, job, message) => {
    const sent = stubService({ text: JSON.stringify(JOB) });
    await expect(retryRenderJob(project, job)).rejects.toThrow(message);
    expect(sent).toHaveLength(0);
  });

  it.each<[string, Record<string, unknown>, string, Record<string, unknown>]>([
    [
      'a selected-clip job',
      { target: 'selected_clip', clipId: 'clip_title', requestedOutputPath: '/o/c.mov', renderFormat: 'mov', renderOptions: { quality: 'fast' } },
      '/render/selected',
      { clipId: 'clip_title', outputPath: '/o/c.mov', quality: 'fast' },
    ],
    [
      'a range job',
      { target: 'timeline_range', inFrame: 10, outFrame: 40, renderFormat: 'gif', renderOptions: { fileName: 'a_1x1' } },
      '/render/range',
      { inFrame: 10, outFrame: 40, format: 'gif', fileName: 'a_1x1' },
    ],
    ['a full job', { target: 'full_timeline', renderFormat: 'wav' }, '/render/full', { format: 'wav' }],
    ['a job of an unknown target', { target: 'other', renderFormat: 'mp3' }, '/render/full', { format: 'mp3' }],
  ])('sends %s again', async (_name, job, path, fields) => {
    const sent = stubService({ text: JSON.stringify(JOB) });
    await expect(retryRenderJob(project, job)).resolves.toEqual(JOB);
    expect(sent[0].url).toBe(`${ORIGIN}${path}`);
    expect(sent[0].body).toMatchObject(fields);
  });

  it('retries a job of a format it does not know as a full render without format', async () => {
    const sent = stubService({ text: JSON.stringify(JOB) });
    await retryRenderJob(project, { target: 'full_timeline', renderFormat: 'webm', renderOptions: { quality: 'high' } });
    expect(sent[0].url).toBe(`${ORIGIN}/render/full`);
    expect(sent[0].body).not.toHaveProperty('format');
    expect(sent[0].body).toMatchObject({ quality: 'high' });
  });

  it('sends the current project, prepared again', async () => {
    const sent = stubService({ text: JSON.stringify(JOB) });
    const edited = { ...project, clips: [{ ...project.clips[0], text: '改過' }] };
    await retryRenderJob(edited, { target: 'full_timeline', renderFormat: 'mp4' });
    const sentClip = (sent[0].body as { project: ProjectDocument }).project.clips[0];
    expect(sentClip.text).toBe('改過');
    expect(sentClip.textCardCache).toBeDefined();
  });
});

describe('render requests and the editor document', () => {
  it('send a prepared copy and leave the editor document as it was', async () => {
    const sent = stubService({ text: JSON.stringify(JOB) });
    const project = projectWithTitle();
    const before = structuredClone(project);
    deepFreeze(project);
    await renderFull(project, 'mp4', { quality: 'high' });
    await renderRange(project, 0, 30, 'mp4');
    await renderSelectedClip(project, 'clip_title', '/o/a.mp4');
    expect(project).toEqual(before);
    expect(project.clips[0]).not.toHaveProperty('textCardCache');
    for (const request of sent) {
      expect((request.body as { project: ProjectDocument }).project.clips[0].textCardCache).toMatchObject({ width: 3840, height: 2160 });
    }
  });
});

describe('against a real HTTP server', () => {
  let server: Server | undefined;

  afterEach(async () => {
    await new Promise<void>((resolve) => (server ? server.close(() => resolve()) : resolve()));
    server = undefined;
  });

  /** Routes the service origin to a local port, through the real fetch. */
  function routeServiceTo(port: number): void {
    const realFetch = globalThis.fetch;
    vi.stubGlobal('fetch', (url: string, init?: RequestInit) => realFetch(url.replace(ORIGIN, `http://127.0.0.1:${port}`), init));
  }

  function readBody(request: IncomingMessage): Promise<string> {
    return new Promise((resolve) => {
      let text = '';
      request.setEncoding('utf8');
      request.on('data', (chunk: string) => (text += chunk));
      request.on('end', () => resolve(text));
    });
  }

  async function listen(handler: (request: IncomingMessage, body: string) => { status: number; body: string }): Promise<number> {
    server = createServer(async (request, response) => {
      const reply = handler(request, await readBody(request));
      response.writeHead(reply.status, { 'Content-Type': 'application/json' });
      response.end(reply.body);
    });
    await new Promise<void>((resolve) => server!.listen(0, '127.0.0.1', resolve));
    return (server!.address() as AddressInfo).port;
  }

  it('posts the prepared project as JSON and reads the job and the failure texts back', async () => {
    const seen: { method?: string; url?: string; type?: string; body?: unknown }[] = [];
    const port = await listen((request, body) => {
      seen.push({ method: request.method, url: request.url, type: request.headers['content-type'], body: body === '' ? undefined : JSON.parse(body) });
      if (request.url === '/render/full') return { status: 200, body: JSON.stringify(JOB) };
      if (request.url === '/render/jobs/missing') return { status: 404, body: '{"error":"找不到這個 render job。"}' };
      return { status: 500, body: '' };
    });
    routeServiceTo(port);
    await expect(renderFull(projectWithTitle(), 'mp4', { quality: 'high' })).resolves.toEqual(JOB);
    await expect(getRenderJob('missing')).rejects.toThrow('找不到這個 render job。');
    await expect(renderStatus()).rejects.toThrow('本機 FFmpeg render service 沒有回應。');
    expect(seen[0]).toMatchObject({ method: 'POST', url: '/render/full', type: 'application/json', body: { format: 'mp4', quality: 'high' } });
    expect((seen[0].body as { project: ProjectDocument }).project.clips[0].textCardCache).toBeDefined();
    expect(seen[1]).toMatchObject({ method: 'GET', url: '/render/jobs/missing' });
  });

  it('reports a closed port as the service not being ready', async () => {
    const port = await listen(() => ({ status: 200, body: '{}' }));
    await new Promise<void>((resolve) => server!.close(() => resolve()));
    server = undefined;
    routeServiceTo(port);
    const failure = renderFull(projectWithTitle(), 'mp4');
    await expect(failure).rejects.toThrow(/^輸出服務尚未就緒。請重新開啟剪輯器後再試。\(.+\)$/);
  });
});
