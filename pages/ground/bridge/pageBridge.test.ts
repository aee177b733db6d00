import { describe, expect, it, vi } from 'vitest';
import { installPageBridge, type PageBridgeScope, type PageBridgeSettings } from './pageBridge';

const settings: PageBridgeSettings = {
  origin: 'korvel://localhost',
  windowLabel: 'main',
  mediaBaseUrl: 'http://127.0.0.1:4000/media/s3cret',
  commandBaseUrl: 'http://127.0.0.1:4000/ipc/s3cret/',
  version: '0.3.630',
  automation: false,
};

interface Posted {
  readonly url: string;
  readonly body: unknown;
  readonly headers: Record<string, string>;
}

// A page scope whose fetch records each request and answers with `reply`.
function pageScope(reply: (posted: Posted) => Response | Promise<Response> = () => Response.json(null)) {
  const posted: Posted[] = [];
  const scope: PageBridgeScope = {
    fetch: vi.fn(async (url: string, init: { body: unknown; headers: Record<string, string> }) => {
      const request = { url, body: init.body, headers: init.headers };
      posted.push(request);
      return reply(request);
    }),
  };
  installPageBridge(scope, settings);
  const internals = scope.__KORVEL_INTERNALS__!;
  const desktop = scope.__KORVEL__!;
  return { scope, posted, internals, desktop };
}

describe('page bridge transport', () => {
  it.each<[string, (page: ReturnType<typeof pageScope>) => Promise<unknown>, Posted]>([
    [
      'a JSON command goes to the page scheme with its arguments',
      ({ internals }) => internals.invoke('load_project_file_path', { path: '/p/a b.kvcut' }),
      { url: 'korvel://localhost/ipc/load_project_file_path', body: '{"path":"/p/a b.kvcut"}', headers: { 'Content-Type': 'application/json' } },
    ],
    [
      'a command without arguments sends an empty object, with the caller headers',
      ({ desktop }) => desktop.core.invoke('open_project_file', undefined, { headers: { 'x-a': '1' } }),
      { url: 'korvel://localhost/ipc/open_project_file', body: '{}', headers: { 'x-a': '1', 'Content-Type': 'application/json' } },
    ],
    [
      'an event without payload sends null',
      ({ internals }) => internals.emit('editor ready'),
      { url: 'korvel://localhost/event/editor%20ready', body: 'null', headers: { 'Content-Type': 'application/json' } },
    ],
    [
      'a window operation is a built-in of the window module',
      ({ desktop }) => desktop.window.getCurrentWindow().setFullscreen(1 as unknown as boolean),
      { url: 'korvel://localhost/builtin/window/set_fullscreen', body: '{"value":true}', headers: { 'Content-Type': 'application/json' } },
    ],
    [
      'a message dialog takes a title string as its options',
      ({ desktop }) => desktop.dialog.message(42 as unknown as string, '標題'),
      { url: 'korvel://localhost/builtin/dialog/message', body: '{"title":"標題","message":"42"}', headers: { 'Content-Type': 'application/json' } },
    ],
    [
      'a message with buttons sends their three labels',
      ({ desktop }) => desktop.dialog.message('存嗎？', { title: '新增專案', kind: 'warning', buttons: { yes: '儲存再新增', no: '不儲存', cancel: '取消' } }),
      {
        url: 'korvel://localhost/builtin/dialog/message',
        body: '{"title":"新增專案","kind":"warning","buttons":{"yes":"儲存再新增","no":"不儲存","cancel":"取消"},"message":"存嗎？"}',
        headers: { 'Content-Type': 'application/json' },
      },
    ],
  ])('%s', async (_name, call, want) => {
    const page = pageScope();
    await call(page);
    expect(page.posted).toEqual([want]);
  });

  it('raw bytes go to the loopback command address with the window label and the given Headers', async () => {
    const frame = new Uint8Array([1, 2, 3]);
    const answer = new Uint8Array([9, 8]).buffer;
    const page = pageScope(() => new Response(answer, { headers: { 'content-type': 'application/octet-stream' } }));
    const reply = await page.internals.invoke('run_native_effect_frame', frame, { headers: new Headers({ 'x-width': '1' }) });
    expect(page.posted).toEqual([
      {
        url: 'http://127.0.0.1:4000/ipc/s3cret/run_native_effect_frame',
        body: frame,
        headers: { 'x-width': '1', 'Content-Type': 'application/octet-stream', 'x-korvel-window': 'main' },
      },
    ]);
    expect(new Uint8Array(reply as ArrayBuffer)).toEqual(new Uint8Array([9, 8]));
  });

  it('answers resolve with their JSON value; failures reject with the message string itself', async () => {
    const page = pageScope(({ url }) => {
      if (url.endsWith('/ok')) return Response.json({ saved: true });
      if (url.endsWith('/refused')) return new Response('專案檔不存在：/p/b.kvcut', { status: 500 });
      throw new TypeError('Load failed');
    });
    await expect(page.internals.invoke('ok')).resolves.toEqual({ saved: true });
    await expect(page.internals.invoke('refused')).rejects.toBe('專案檔不存在：/p/b.kvcut');
    await expect(page.internals.invoke('offline')).rejects.toBe('Load failed');
  });

  it('file URLs go through the media address with the path encoded but its slashes kept', () => {
    const { internals } = pageScope();
    expect(internals.convertFileSrc('/home/u/影片 1.mp4')).toBe('http://127.0.0.1:4000/media/s3cret?path=/home/u/%E5%BD%B1%E7%89%87%201.mp4');
  });
});

describe('page bridge events', () => {
  it('dispatch reaches every listener with its id, past one that throws, until it stops listening', async () => {
    const { internals } = pageScope();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: unknown[] = [];
    await internals.listen('tick', () => {
      throw new Error('listener fault');
    });
    const stop = await internals.listen('tick', (message) => seen.push(message));
    internals.dispatchEvent('tick', { n: 1 });
    stop();
    internals.dispatchEvent('tick', { n: 2 });
    internals.dispatchEvent('other', { n: 3 });
    expect(seen).toEqual([{ event: 'tick', id: 2, payload: { n: 1 } }]);
    expect(error).toHaveBeenCalledTimes(2);
    error.mockRestore();
  });

  it('a once listener hears one event only, even when two arrive before its promise settles', async () => {
    const { internals } = pageScope();
    const seen: unknown[] = [];
    const started = internals.once('done', (message) => seen.push(message.payload));
    internals.dispatchEvent('done', 1);
    internals.dispatchEvent('done', 2);
    await started;
    internals.dispatchEvent('done', 3);
    expect(seen).toEqual([1]);
  });
});

describe('installing the globals', () => {
  it('defines both globals frozen and hidden from enumeration, and a second install changes nothing', () => {
    const { scope, internals } = pageScope();
    expect(Object.keys(scope)).toEqual(['fetch']);
    expect(Object.isFrozen(internals) && Object.isFrozen(scope.__KORVEL__)).toBe(true);
    expect(internals).toMatchObject({ origin: 'korvel://localhost', windowLabel: 'main', version: '0.3.630', automation: false });
    installPageBridge(scope, { ...settings, windowLabel: 'other' });
    expect(scope.__KORVEL_INTERNALS__).toBe(internals);
  });
});
