import { describe, expect, it } from 'vitest';
import type { Asset } from '../../model/assets';
import { assetCategory, isDragMove, matchesFilter, matchesSearch, searchTerms, sortMediaAssets, timeFromName, UNFILED } from './binAssets';

const asset = (fields: Partial<Asset> & { id: string }): Asset => ({ type: 'video', name: fields.id, path: '', fps: 30, durationFrames: 30, ...fields });

describe('search', () => {
  it.each([
    ['幫我找海邊的畫面', asset({ id: 'a', tags: ['海邊'] }), true],
    ['海邊夕陽', asset({ id: 'b', aiDescription: '夕陽下的海邊' }), true],
    ['海邊夕陽', asset({ id: 'c', aiDescription: '夕陽下的山' }), false],
    ['訪談 空拍', asset({ id: 'd', tags: ['訪談'], binFolder: '空拍' }), true],
    ['訪談 空拍', asset({ id: 'e', tags: ['訪談'] }), false],
    ['#06185E', asset({ id: 'f', solidColor: '#06185e' }), true],
    ['   ', asset({ id: 'g' }), true],
    ['的', asset({ id: 'h', name: '我的旅行' }), true],
  ])('%s against %o matches: %s', (query, candidate, want) => {
    expect(matchesSearch(candidate, query)).toBe(want);
  });

  it('reduces a spoken request to its subject', () => {
    expect(searchTerms('幫我找海邊的畫面')).toEqual(['海邊']);
    expect(searchTerms('Beach, 夕陽／ok')).toEqual(['beach', '夕陽／ok']);
  });
});

describe('filter and sort', () => {
  it('filters by folder, tag in any case and minimum rating', () => {
    const filed = asset({ id: 'a', binFolder: 'B', tags: ['Drone'], rating: 4 });
    const loose = asset({ id: 'b' });
    expect([filed, loose].filter((each) => matchesFilter(each, { folder: UNFILED, tag: '', minRating: 0 }))).toEqual([loose]);
    expect(matchesFilter(filed, { folder: 'B', tag: 'drone', minRating: 3 })).toBe(true);
    expect(matchesFilter(filed, { folder: 'B', tag: '', minRating: 5 })).toBe(false);
  });

  it('sorts by the time in the name, real calendar times only, unknown times last both ways', () => {
    expect(timeFromName('IMG_20240102_030405.mov')).toBe(new Date(2024, 0, 2, 3, 4, 5).getTime());
    expect(timeFromName('20241301_000000')).toBeUndefined();
    const list = [
      asset({ id: 'x', name: '20241301_000000' }),
      asset({ id: 'late', name: 'IMG_20240102_030405.mov' }),
      asset({ id: 'early', name: 'IMG_20230102_030405.mov' }),
    ];
    expect(sortMediaAssets(list, { key: 'capturedAt', direction: 'asc' }, 30).map((each) => each.id)).toEqual(['early', 'late', 'x']);
    expect(sortMediaAssets(list, { key: 'capturedAt', direction: 'desc' }, 30).map((each) => each.id)).toEqual(['late', 'early', 'x']);
  });

  it('sorts names numerically and lengths by seconds or frames', () => {
    const list = [asset({ id: 'a', name: 'clip 10', durationFrames: 90 }), asset({ id: 'b', name: 'clip 9', durationSeconds: 1 })];
    expect(sortMediaAssets(list, { key: 'name', direction: 'asc' }, 30).map((each) => each.id)).toEqual(['b', 'a']);
    expect(sortMediaAssets(list, { key: 'duration', direction: 'desc' }, 30).map((each) => each.id)).toEqual(['a', 'b']);
  });
});

it('puts assets into tabs', () => {
  expect(assetCategory(asset({ id: 's', type: 'generated', generatedKind: 'image', solidColor: '#000000' }))).toBe('solid');
  expect(assetCategory(asset({ id: 't', type: 'subtitle' }))).toBe('text');
  expect(assetCategory(asset({ id: 'm', type: 'generated', generatedKind: 'music' }))).toBe('media');
  expect(assetCategory(asset({ id: 'g', type: 'generated', generatedKind: 'image' }))).toBe('solid');
});

it('treats a 4 px move as a click and a 5 px move as a drag', () => {
  expect(isDragMove({ x: 10, y: 10 }, { x: 14, y: 10 })).toBe(false);
  expect(isDragMove({ x: 10, y: 10 }, { x: 13, y: 14 })).toBe(true);
  expect(isDragMove({ x: 10, y: 10 }, { x: 10, y: 5 })).toBe(true);
});
