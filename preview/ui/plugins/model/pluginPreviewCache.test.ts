import { describe, expect, it } from 'vitest';
import type { EffectPluginInfo } from '../../plan/planOptions.ts';
import {
  ANALYSIS_ORDER_ERROR,
  pluginPreviewCacheItems,
  pluginPreviewToast,
  summarizePluginPreviewChunks,
  type CacheDocument,
  type PluginPreviewEntry,
} from './pluginPreviewCache.ts';

const info = (id: string, extra: Record<string, unknown> = {}, shader = false): EffectPluginInfo => ({
  manifest: { id, ...extra },
  dir: `/p/${id}`,
  available: true,
  error: null,
  revision: '0000000000000000',
  shader,
});

function project(effects: unknown[], clip: Record<string, unknown> = {}): CacheDocument {
  return {
    fps: 30,
    tracks: [{ id: 'v1', type: 'video', name: 'V1', solo: false }],
    assets: [{ id: 'a', type: 'video', name: 'a', path: '/m/a.mp4', fps: 30, durationFrames: 1800, durationSeconds: 60, width: 64, height: 36 }],
    clips: [{ id: 'c', assetId: 'a', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 120, sourceOutFrame: 870, video: { effects }, ...clip }],
  } as unknown as CacheDocument;
}

const plugin = (pluginId: string) => ({ id: `plugin-${pluginId}`, type: 'plugin', pluginId, enabled: true, params: {} });
const ranges = (items: readonly { rangeStart: number; rangeEnd: number }[]) => items.map((item) => [item.rangeStart, item.rangeEnd]);

describe('pluginPreviewCacheItems', () => {
  it('a 25 s clip on source 4–29 s of 60 s is cut into padded 10 s chunks', () => {
    const items = pluginPreviewCacheItems(project([plugin('x')]), 0, [info('x')]);
    expect(ranges(items)).toEqual([
      [2.5, 10],
      [10, 20],
      [20, 30],
      [30, 30.5],
    ]);
    expect(items[0]).toMatchObject({ clipId: 'c#chunk0', assetPath: '/m/a.mp4', width: 64, height: 36, fps: 30, effects: [{ pluginId: 'x', params: {} }] });
  });

  it('an analysis plug-in takes the whole range in one chunk, and must come first', () => {
    const analysis = info('s', { analysis: { schema: 1, mode: 'whole-source', maxDimension: 640, fps: 30 } });
    expect(ranges(pluginPreviewCacheItems(project([plugin('s')]), 0, [analysis]))).toEqual([[2.5, 30.5]]);
    const late = pluginPreviewCacheItems(project([plugin('x'), plugin('s')]), 0, [info('x'), analysis]);
    expect(late[0].analysisError).toBe(ANALYSIS_ORDER_ERROR);
  });

  it('orders chunks by their distance from the playhead, those behind counting double', () => {
    // Chunk 1 covers timeline frames 180–480 and holds the playhead at 470; chunk 2 starts 10 frames
    // after it, chunk 3 310 frames after, and chunk 0 ended 290 frames before it (distance 581).
    const items = pluginPreviewCacheItems(project([plugin('x')]), 470, [info('x')]);
    expect(items.map((item) => item.clipId)).toEqual(['c#chunk1', 'c#chunk2', 'c#chunk3', 'c#chunk0']);
  });

  it('leaves out clips whose plug-ins the compositor runs', () => {
    expect(pluginPreviewCacheItems(project([plugin('x')]), 0, [info('x', {}, true)])).toEqual([]);
  });
});

describe('summaries', () => {
  const entry = (key: string, status: PluginPreviewEntry['status'], progress: number, rangeStart: number): PluginPreviewEntry => ({
    key,
    status,
    progress,
    rangeStart,
    rangeEnd: rangeStart + 10,
  });

  it('three chunks, one ready, one half and one queued: running at one half', () => {
    const summary = summarizePluginPreviewChunks({
      'c#chunk0': entry('k0', 'ready', 1, 0),
      'c#chunk1': entry('k1', 'running', 0.5, 10),
      'c#chunk2': entry('k2', 'queued', 0, 20),
    });
    expect(summary.c).toMatchObject({ key: 'k0+k1+k2', status: 'running', progress: 0.5, rangeStart: 0, rangeEnd: 30 });
    expect(pluginPreviewToast(summary)).toEqual({ text: '外掛效果背景計算中… 50%（播放頭附近先算，算好的部分預覽就看得到；輸出不用等）', tone: 'working' });
  });

  it('the toast says done or names the first failure', () => {
    expect(pluginPreviewToast(summarizePluginPreviewChunks({ 'c#chunk0': entry('k', 'ready', 1, 0) }))?.text).toBe('外掛效果算好了，預覽可以看到完整效果。');
    const failed = summarizePluginPreviewChunks({ 'c#chunk0': { ...entry('k', 'error', 0, 0), error: '壞了' } });
    expect(pluginPreviewToast(failed)).toEqual({ text: '外掛效果計算失敗：壞了', tone: 'error' });
  });
});
