import { describe, expect, it } from 'vitest';
import type { Asset } from '../../model/assets';
import { autoTagCandidates, mergeAutoTags, runAutoTag } from './autoTag';

const asset = (id: string, fields: Partial<Asset> = {}): Asset => ({ id, type: 'video', name: id, path: `/m/${id}.mp4`, fps: 30, durationFrames: 30, ...fields });

describe('AI tagging', () => {
  it('takes untagged videos and pictures of the media tab only', () => {
    const list = [
      asset('v'),
      asset('i', { type: 'image' }),
      asset('a', { type: 'audio' }),
      asset('d', { aiDescription: '海邊' }),
      asset('s', { type: 'generated', generatedKind: 'image' }),
    ];
    expect(autoTagCandidates(list).map((each) => each.id)).toEqual(['v', 'i']);
  });

  it('appends new tags without repeats up to 20 and keeps the old description when none comes', () => {
    const old = asset('a', { tags: ['海邊', ...Array.from({ length: 18 }, (_, n) => `t${n}`)], aiDescription: '舊的' });
    const merged = mergeAutoTags(old, { tags: ['海邊', '夕陽', '人物'], description: '  ' });
    expect(merged.tags).toHaveLength(20);
    expect((merged.tags as string[]).slice(-1)).toEqual(['夕陽']);
    expect(merged.aiDescription).toBe('舊的');
  });

  it('counts failures without stopping, and a stopped run reports nothing', async () => {
    const merged: string[] = [];
    const progress: number[] = [];
    const message = await runAutoTag([asset('a'), asset('b', { path: 'generated://x' }), asset('c')], {
      filePath: (each) => (each.path.startsWith('/') ? each.path : undefined),
      tag: async (path) => (path.endsWith('c.mp4') ? Promise.reject(new Error('服務忙碌')) : { tags: ['x'], description: 'd' }),
      merge: (id) => merged.push(id),
      stopped: () => false,
      progress: (done) => progress.push(done),
    });
    expect(merged).toEqual(['a']);
    expect(progress).toEqual([1, 2, 3]);
    expect(message).toBe('有 2 個素材沒標成功：服務忙碌');

    let stop = false;
    const stopped = await runAutoTag([asset('a'), asset('b')], {
      filePath: (each) => each.path,
      tag: async () => {
        stop = true;
        return { tags: ['x'], description: '' };
      },
      merge: () => merged.push('late'),
      stopped: () => stop,
      progress: () => undefined,
    });
    expect(stopped).toBeUndefined();
    expect(merged).toEqual(['a']);
  });
});
