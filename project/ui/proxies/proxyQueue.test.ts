import { describe, expect, it } from 'vitest';
import type { Asset } from '../model/assets.ts';
import { createCacheLimit, CACHE_OUTSIDE_DESKTOP_MESSAGE, type CacheStatus } from './cacheLimit.ts';
import { applyProxyResult, isProxyCandidate, proxySourcePath } from './proxyModel.ts';
import { createProxyQueue, PROXY_READY_MESSAGE_MS, type ProxyQueueDocument } from './proxyQueue.ts';

const MIB = 1024 * 1024;
const video = (id: string, extra: Partial<Asset> = {}): Asset => ({
  id,
  type: 'video',
  name: `${id}.mp4`,
  path: `/m/${id}.mp4`,
  fps: 30,
  durationFrames: 300,
  width: 3840,
  height: 2160,
  videoCodec: 'h264',
  ...extra,
});

describe('proxy candidates', () => {
  it.each([
    { name: '4K H.264', extra: {}, want: true },
    { name: 'HEVC at 1080p', extra: { width: 1920, height: 1080, videoCodec: ' H.265 ' }, want: true },
    { name: 'portrait 1080 × 2400', extra: { width: 1080, height: 2400 }, want: true },
    { name: '1920 × 1080 H.264 of 800 MB', extra: { width: 1920, height: 1080, fileSizeBytes: 800 * 1000 * 1000 }, want: true },
    { name: '1920 × 1080 H.264 of 700 MB', extra: { width: 1920, height: 1080, fileSizeBytes: 700 * 1000 * 1000 }, want: false },
    { name: 'exactly 750 MiB', extra: { width: 1280, height: 720, fileSizeBytes: 750 * MIB }, want: true },
    { name: 'one that already has a proxy', extra: { videoProxyPath: '/p/proxies/a.mp4' }, want: false },
    { name: 'an image', extra: { type: 'image' }, want: false },
    { name: 'a source that does not resolve', extra: { path: 'media/a.mp4' }, want: false },
  ])('$name: $want', ({ extra, want }) => expect(isProxyCandidate(video('a', extra), undefined)).toBe(want));

  it("reads a copied asset's own copy, not the original", () => {
    expect(proxySourcePath(video('a', { storage: 'copied', path: 'media/a.mp4', sourcePath: '/Users/x/a.mp4' }), '/p')).toBe('/p/media/a.mp4');
    expect(proxySourcePath(video('a', { storage: 'referenced', path: 'media/a.mp4', sourcePath: '/Users/x/a.mp4' }), '/p')).toBe('/Users/x/a.mp4');
  });

  it.each([
    { name: 'records a fitting result', result: { projectId: 'p1', assetId: 'a', sourcePath: '/m/a.mp4', outputPath: '/p/proxies/a.mp4' }, applied: true },
    { name: 'ignores another project', result: { projectId: 'p2', assetId: 'a', sourcePath: '/m/a.mp4', outputPath: '/p/proxies/a.mp4' }, applied: false },
    { name: 'ignores a relative output', result: { projectId: 'p1', assetId: 'a', sourcePath: '/m/a.mp4', outputPath: 'proxies/a.mp4' }, applied: false },
    {
      name: 'ignores a source the asset no longer reads',
      result: { projectId: 'p1', assetId: 'a', sourcePath: '/m/old.mp4', outputPath: '/p/proxies/a.mp4' },
      applied: false,
    },
    { name: 'ignores an asset that is gone', result: { projectId: 'p1', assetId: 'zz', sourcePath: '/m/a.mp4', outputPath: '/p/proxies/a.mp4' }, applied: false },
  ])('$name', ({ result, applied }) => {
    const document = { id: 'p1', projectRootPath: '/p', assets: [video('a'), video('b')] };
    const next = applyProxyResult(document, result);
    expect(next !== document).toBe(applied);
    if (applied) expect(next.assets[0]!.videoProxyPath).toBe('/p/proxies/a.mp4');
  });
});

/** The page around the queue: a document, a fake core answering on demand, and a fake clock. */
function harness(initial: ProxyQueueDocument, desktop = true) {
  let document = initial;
  const calls: {
    args: { assetId: string; sourcePath: string; projectRootPath: string; projectFps: number };
    answer: (reply: unknown) => void;
    fail: (error: unknown) => void;
  }[] = [];
  const statuses: string[] = [];
  const timers: { run: () => void; at: number; cleared: boolean }[] = [];
  let now = 0;
  const queue = createProxyQueue({
    createVideoProxy: (args) => new Promise((answer, fail) => calls.push({ args, answer, fail })),
    desktop: () => desktop,
    currentDocument: () => document,
    applyResult: (result) => {
      document = applyProxyResult(document, result);
      queue.sync(document);
    },
    onStatus: (text) => statuses.push(text),
    setTimer: (run, ms) => {
      const timer = { run, at: now + ms, cleared: false };
      timers.push(timer);
      return timer;
    },
    clearTimer: (timer) => ((timer as { cleared: boolean }).cleared = true),
  });
  queue.sync(document);
  return {
    queue,
    calls,
    statuses,
    get document() {
      return document;
    },
    change(next: Partial<ProxyQueueDocument>) {
      document = { ...document, ...next };
      queue.sync(document);
    },
    advanceClock(ms: number) {
      now += ms;
      for (const timer of timers) {
        if (timer.cleared || timer.at > now) continue;
        timer.cleared = true;
        timer.run();
      }
    },
  };
}

const settle = () => new Promise((done) => setTimeout(done, 0));
const project = (assets: readonly Asset[], extra: Partial<ProxyQueueDocument> = {}): ProxyQueueDocument => ({
  id: 'p1',
  fps: 25,
  projectRootPath: '/p',
  assets,
  ...extra,
});

describe('automatic proxy queue', () => {
  it('opening a project full of 4K clips starts nothing; importing one more starts exactly one', () => {
    const page = harness(project([video('a'), video('b')]));
    expect(page.calls).toHaveLength(0);
    page.change({ assets: [...page.document.assets, video('c')] });
    expect(page.calls.map((call) => call.args)).toEqual([{ assetId: 'c', sourcePath: '/m/c.mp4', projectRootPath: '/p', projectFps: 25 }]);
    expect(page.statuses.at(-1)).toBe('正在建立流暢預覽：c.mp4');
  });

  it('runs one job at a time, in import order, and records each proxy', async () => {
    const page = harness(project([]));
    page.change({ assets: [video('a'), video('b', { width: 1280, height: 720 }), video('c')] });
    expect(page.calls).toHaveLength(1);
    expect(page.queue.queued).toEqual(['c']);
    page.calls[0]!.answer({ outputPath: '/p/proxies/a.mp4' });
    await settle();
    expect(page.document.assets[0]!.videoProxyPath).toBe('/p/proxies/a.mp4');
    expect(page.calls.map((call) => call.args.assetId)).toEqual(['a', 'c']);
    page.calls[1]!.answer({ outputPath: '/p/proxies/c.mp4', reused: true });
    await settle();
    expect(page.statuses.at(-1)).toBe('');
    expect(page.queue.inFlight).toBe(0);
  });

  it('a failure is shown, not retried, and the next queued asset starts', async () => {
    const page = harness(project([]));
    page.change({ assets: [video('a'), video('b')] });
    page.calls[0]!.fail('ffmpeg 結束代碼 1');
    await settle();
    expect(page.statuses).toContain('預覽代理檔建立失敗：ffmpeg 結束代碼 1');
    expect(page.calls.map((call) => call.args.assetId)).toEqual(['a', 'b']);
    page.calls[1]!.answer({ outputPath: '/p/proxies/b.mp4' });
    await settle();
    // The failed asset is seen already: later changes do not queue it again.
    page.change({ assets: [...page.document.assets, video('d', { width: 640, height: 360 })] });
    expect(page.calls).toHaveLength(2);
  });

  it('shows the ready message for 3.5 s', async () => {
    const page = harness(project([]));
    page.change({ assets: [video('a', { name: '' })] });
    expect(page.statuses.at(-1)).toBe('正在建立流暢預覽：a');
    page.calls[0]!.answer({ outputPath: '/p/proxies/a.mp4' });
    await settle();
    expect(page.queue.status).toBe('流暢預覽已就緒：a');
    page.advanceClock(PROXY_READY_MESSAGE_MS - 1);
    expect(page.queue.status).toBe('流暢預覽已就緒：a');
    page.advanceClock(1);
    expect(page.queue.status).toBe('');
  });

  it('ignores a proxy finished for a source the asset no longer points to', async () => {
    const page = harness(project([]));
    page.change({ assets: [video('a')] });
    page.change({ assets: [video('a', { path: '/m/replaced.mp4' })] });
    page.calls[0]!.answer({ outputPath: '/p/proxies/a.mp4' });
    await settle();
    expect(page.document.assets[0]!.videoProxyPath).toBeUndefined();
  });

  it('skips queued assets that are gone or got a proxy meanwhile', async () => {
    const page = harness(project([]));
    page.change({ assets: [video('a'), video('b'), video('c')] });
    page.change({ assets: [page.document.assets[0]!, video('c', { videoProxyPath: '/p/proxies/c.mp4' })] });
    page.calls[0]!.answer({ outputPath: '/p/proxies/a.mp4' });
    await settle();
    expect(page.calls).toHaveLength(1);
    expect(page.queue.queued).toEqual([]);
  });

  it('a newly opened project empties the queue', async () => {
    const page = harness(project([]));
    page.change({ assets: [video('a'), video('b')] });
    page.change({ id: 'p2', assets: [video('x')] });
    page.calls[0]!.answer({ outputPath: '/p/proxies/a.mp4' });
    await settle();
    expect(page.calls).toHaveLength(1);
  });

  it('does nothing outside the desktop shell or without a project folder', () => {
    const outside = harness(project([]), false);
    outside.change({ assets: [video('a')] });
    expect(outside.calls).toHaveLength(0);
    const unsaved = harness(project([], { projectRootPath: undefined }));
    unsaved.change({ assets: [video('a')] });
    expect(unsaved.calls).toHaveLength(0);
  });

  it('a proxy asked for by hand waits for nothing but blocks the queue while it runs', async () => {
    const page = harness(project([video('a')]));
    page.queue.buildProxy('a', page.queue.proxySourcePathFor('a')!);
    page.queue.buildProxy('a', '/m/a.mp4');
    page.change({ assets: [...page.document.assets, video('b')] });
    expect(page.calls.map((call) => call.args.assetId)).toEqual(['a']);
    page.calls[0]!.answer({ outputPath: '/p/proxies/a.mp4' });
    await settle();
    expect(page.calls.map((call) => call.args.assetId)).toEqual(['a', 'b']);
  });
});

describe('cache limit', () => {
  function limit(desktop = true) {
    const calls: { gb: number; answer: (reply: unknown) => void; fail: (error: unknown) => void }[] = [];
    const statuses: CacheStatus[] = [];
    const cache = createCacheLimit({
      enforceCacheLimit: (gb) => new Promise((answer, fail) => calls.push({ gb, answer, fail })),
      desktop: () => desktop,
      onStatus: (status) => statuses.push(status),
    });
    return { cache, calls, statuses };
  }

  it('prunes to every limit set and drops an answer overtaken by a newer limit', async () => {
    const { cache, calls } = limit();
    cache.setLimit(5);
    expect(cache.status).toEqual({ state: 'loading' });
    cache.setLimit(2);
    calls[1]!.answer({ sizeBytes: 10, maxSizeBytes: 2 * 1024 ** 3, maxSizeGb: 2, deletedFiles: 3, freedBytes: 900 });
    await settle();
    calls[0]!.answer({ sizeBytes: 99, maxSizeGb: 5 });
    await settle();
    expect(calls.map((call) => call.gb)).toEqual([5, 2]);
    expect(cache.status).toEqual({ state: 'ready', status: { sizeBytes: 10, maxSizeBytes: 2 * 1024 ** 3, maxSizeGb: 2, deletedFiles: 3, freedBytes: 900 } });
  });

  it('shows a failure as the error message', async () => {
    const { cache, calls } = limit();
    cache.setLimit(1);
    calls[0]!.fail('failed to read cache folder: Permission denied');
    await settle();
    expect(cache.status).toEqual({ state: 'error', message: 'failed to read cache folder: Permission denied' });
  });

  it('outside the desktop shell asks nothing and says where to manage the cache', () => {
    const { cache, calls, statuses } = limit(false);
    cache.setLimit(5);
    expect(calls).toHaveLength(0);
    expect(statuses).toEqual([{ state: 'error', message: CACHE_OUTSIDE_DESKTOP_MESSAGE }]);
  });
});
