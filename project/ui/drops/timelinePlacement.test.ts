import { describe, expect, it } from 'vitest';
import type { Asset } from '../model/assets';
import { assetsForDroppedPaths, placeDroppedAssets, type ClipRequest } from './timelinePlacement';

const asset = (id: string, fields: Partial<Asset>): Asset => ({ id, type: 'video', name: id, path: '', fps: 30, durationFrames: 30, ...fields });

describe('dropping files on the timeline', () => {
  it('finds the assets by path, else by file name, in path order without repeats', () => {
    const a = asset('a', { sourcePath: '/m/a.mp4' });
    const b = asset('b', { path: '/copied/b.mov', sourcePath: '/elsewhere/b.mov' });
    expect(assetsForDroppedPaths(['/drop/b.mov', '/m/a.mp4', '/m/a.mp4', '/m/none.mp4'], [a, b])).toEqual([b, a]);
  });

  it('places three clips back to back, skipping the refused second and naming it', () => {
    const requests: ClipRequest[] = [];
    const clips = [asset('one', { durationFrames: 30 }), asset('two', { name: 'Two.mov', durationFrames: 20 }), asset('three', { durationFrames: 0 })];
    const result = placeDroppedAssets(clips, { frame: 100, trackId: 'v1' }, 'insert', (request) => {
      requests.push(request);
      return request.assetId === 'two' ? { placed: false, reason: '軌道已鎖定' } : { placed: true, endFrame: request.timelineStartFrame + request.sourceOutFrame };
    });
    expect(requests.map((request) => [request.assetId, request.timelineStartFrame, request.sourceOutFrame])).toEqual([
      ['one', 100, 30],
      ['two', 130, 20],
      ['three', 130, 1],
    ]);
    expect(result).toEqual({ placed: 2, startFrame: 100, endFrame: 131, message: '已把 2 個素材放到時間軸，播放頭在素材開頭。（Two.mov：軌道已鎖定）' });
  });

  it('fails with the reasons when nothing could be placed, or when no asset matched', () => {
    expect(() => placeDroppedAssets([asset('a', {})], { frame: 0, trackId: 'v1' }, 'overwrite', () => ({ placed: false, reason: '沒有空間' }))).toThrow(
      '素材已匯入素材庫，但放不進時間軸：a：沒有空間',
    );
    expect(() => placeDroppedAssets([], { frame: 0, trackId: 'v1' }, 'insert', () => ({ placed: true, endFrame: 1 }))).toThrow('素材匯入後找不到對應的檔案。');
  });
});
