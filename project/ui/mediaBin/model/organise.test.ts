import { describe, expect, it } from 'vitest';
import type { Asset } from '../../model/assets';
import { folderNames, normalizeFolderName, normalizeRating, organiseAssets, parseTags, renameFolder, tagCounts } from './organise';

const asset = (id: string, fields: Partial<Asset> = {}): Asset => ({ id, type: 'video', name: id, path: '', fps: 30, durationFrames: 30, ...fields });

describe('organising the media bin', () => {
  it.each([
    ['訪談, 訪談 #空拍', ['訪談', '空拍']],
    ['Drone drone；海邊、', ['Drone', '海邊']],
    ['  ', []],
    ['a'.repeat(30), ['a'.repeat(24)]],
  ])('reads the tag text %s', (text, want) => {
    expect(parseTags(text)).toEqual(want);
  });

  it('normalises folder names and ratings', () => {
    expect(normalizeFolderName('  旅行   2024 \n 日本 ')).toBe('旅行 2024 日本');
    expect([...normalizeFolderName('夏'.repeat(50))]).toHaveLength(40);
    expect([normalizeRating(3.6), normalizeRating(9), normalizeRating(-1), normalizeRating('x')]).toEqual([4, 5, 0, 0]);
  });

  it('answers the same list when nothing changes and removes emptied fields', () => {
    const list = [asset('a', { binFolder: 'B', tags: ['x'], rating: 3 }), asset('b')];
    expect(organiseAssets(list, new Set(['a']), { folder: ' B ', tags: ['x'], rating: 3 })).toBe(list);
    const cleared = organiseAssets(list, new Set(['a']), { folder: '', tags: [], rating: 0 });
    expect(cleared[0]).toEqual(asset('a'));
    expect(cleared[1]).toBe(list[1]);
  });

  it('renames a folder to empty by taking it away from every asset', () => {
    const list = [asset('a', { binFolder: 'B' }), asset('b', { binFolder: 'B' }), asset('c', { binFolder: 'C' })];
    const renamed = renameFolder(list, 'B', '  ');
    expect(renamed.map((each) => each.binFolder)).toEqual([undefined, undefined, 'C']);
    expect(folderNames(renamed, ['新的']).sort()).toEqual(['C', '新的']);
  });

  it('counts tags by their first spelling, most used first', () => {
    expect(tagCounts([asset('a', { tags: ['Drone', '海邊'] }), asset('b', { tags: ['drone'] })])).toEqual([
      { tag: 'Drone', count: 2 },
      { tag: '海邊', count: 1 },
    ]);
  });
});
