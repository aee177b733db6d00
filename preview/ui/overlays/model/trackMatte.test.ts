import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import {
  activeTrackMatteAt,
  applyTrackMatte,
  formsMatteCycle,
  matteSourceCandidates,
  matteTextLayout,
  matteWorkSize,
  previewMattePair,
  setTrackMatteSource,
  trackMatteStatus,
} from './trackMatte.ts';

const clip = (id: string, trackId: string, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId: 'asset_v',
  trackId,
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: id,
  source: 'user',
  ...extra,
});

const videoAsset = { id: 'asset_v', type: 'video', name: 'v', path: '/v.mp4' } as Asset;

describe('the track-matte composite', () => {
  it('finds the active matte under the playhead whose source exists', () => {
    const tracks = ['v3', 'v2', 'v1'].map(newTrack);
    const target = clip('t', 'v1', { trackMatte: { sourceClipId: 'm', enabled: true, channel: 'alpha' } });
    const document = { tracks, assets: [videoAsset], clips: [target, clip('m', 'v2')] };
    expect(activeTrackMatteAt(document, 10)).toMatchObject({ target: { id: 't' }, source: { id: 'm' }, sourceAbove: true });
    expect(activeTrackMatteAt(document, 30)).toBeUndefined();
    expect(activeTrackMatteAt({ ...document, clips: [target] }, 10)).toBeUndefined();
    expect(
      activeTrackMatteAt({ ...document, clips: [{ ...target, trackMatte: { sourceClipId: 'm', enabled: false, channel: 'alpha' } }, clip('m', 'v2')] }, 10),
    ).toBeUndefined();
  });

  it('reports the state of a matte, cycles first of the clip-level faults', () => {
    const tracks = ['v3', 'v2', 'v1'].map(newTrack);
    const matte = (source: string) => ({ sourceClipId: source, enabled: true, channel: 'alpha' as const });
    const a = clip('a', 'v1', { trackMatte: matte('b') });
    const b = clip('b', 'v2', { trackMatte: matte('a') });
    const document = { tracks, assets: [videoAsset], clips: [a, b] };
    expect(trackMatteStatus(document, a)).toBe('cycle');
    expect(formsMatteCycle(document, 'a', 'a')).toBe(true);
    expect(formsMatteCycle({ ...document, clips: [a, clip('b', 'v2')] }, 'a', 'b')).toBe(false);
    const muted = tracks.map((track) => (track.id === 'v2' ? { ...track, muted: true } : track));
    expect(trackMatteStatus({ ...document, tracks: muted, clips: [a, clip('b', 'v2')] }, a)).toBe('source-track-muted');
    expect(trackMatteStatus({ ...document, clips: [a, clip('b', 'v2', { timelineStartFrame: 100 })] }, a)).toBe('no-overlap');
  });

  it('finds no matte pair for the preview under an untracked clip, and the picture below as background', () => {
    const tracks = ['v3', 'v2', 'v1'].map(newTrack);
    const target = clip('t', 'v2', { trackMatte: { sourceClipId: 'm', enabled: true, channel: 'luma' } });
    const clips = [target, clip('m', 'v3'), clip('bg', 'v1')];
    expect(previewMattePair({ tracks, assets: [videoAsset], clips }, 10)).toEqual({ targetClipId: 't', sourceClipId: 'm', backgroundClipId: 'bg' });
    const covered = [clip('t', 'v1', { trackMatte: { sourceClipId: 'm', enabled: true, channel: 'luma' } }), clip('m', 'v2'), clip('top', 'v3')];
    expect(previewMattePair({ tracks, assets: [videoAsset], clips: covered }, 10)).toBeUndefined();
  });

  it('offers the other pictures as sources, overlapping ones first and none that closes a loop', () => {
    const tracks = ['v3', 'v2', 'v1'].map(newTrack);
    const target = clip('t', 'v1');
    const clips = [
      target,
      clip('late', 'v3', { timelineStartFrame: 100 }),
      clip('m', 'v2'),
      clip('loop', 'v3', { trackMatte: { sourceClipId: 't', enabled: true, channel: 'alpha' } }),
    ];
    expect(matteSourceCandidates({ tracks, assets: [videoAsset], clips }, 't').map((c) => [c.clipId, c.overlapsTarget])).toEqual([
      ['m', true],
      ['late', false],
    ]);
    const withMatte = setTrackMatteSource(target, 'm');
    expect(withMatte.trackMatte).toEqual({ enabled: true, sourceClipId: 'm', channel: 'alpha', inverted: false, showSource: false });
    expect(setTrackMatteSource(withMatte, '').trackMatte).toBeUndefined();
  });

  it.each([
    ['scales a 4K canvas down to the maximum', { width: 3840, height: 2160 }, 1280, undefined, { width: 1280, height: 720 }],
    ['never enlarges', { width: 640, height: 360 }, 1280, undefined, { width: 640, height: 360 }],
    ['a maximum under 320 reads as 320', { width: 1920, height: 1080 }, 100, undefined, { width: 320, height: 180 }],
    ['a 9:16 project without a canvas size', undefined, 960, '9:16', { width: 540, height: 960 }],
  ])('work canvas: %s', (_name, canvas, maximum, aspect, want) => {
    expect(matteWorkSize(canvas, maximum, aspect)).toEqual(want);
  });

  it.each([
    ['alpha keeps the source alpha', 'alpha', false, [0, 0, 0, 128], 128],
    ['alpha inverted', 'alpha', true, [0, 0, 0, 255], 0],
    ['luma of white at full alpha keeps all', 'luma', false, [255, 255, 255, 255], 255],
    ['luma of pure green', 'luma', false, [0, 255, 0, 255], 182],
    ['luma times a half alpha', 'luma', false, [255, 255, 255, 128], 128],
    ['luma inverted on black', 'luma', true, [0, 0, 0, 255], 255],
  ] as const)('per pixel: %s', (_name, channel, inverted, source, alpha) => {
    const target = new Uint8ClampedArray([10, 20, 30, 255]);
    applyTrackMatte(target, new Uint8ClampedArray(source), channel, inverted);
    expect(Array.from(target)).toEqual([10, 20, 30, alpha]);
  });

  it('lays a text source out wrapped, scaled and capped at 12 lines', () => {
    const measure = (text: string, size: number) => [...text].length * size;
    const layout = matteTextLayout(clip('x', 'v2', { text: '一二三四五六七八九十' }), { width: 960, height: 540 }, measure);
    expect(layout.fontSize).toBe(32);
    expect(layout.lines).toEqual(['一二三四五六七八九十']);
    expect([layout.centerX, layout.centerY, layout.lineHeight]).toEqual([480, 421.2, 38.4]);
    const long = matteTextLayout(clip('y', 'v2', { text: '字'.repeat(400), textStyle: { fontSize: 200 } as never }), { width: 960, height: 540 }, measure);
    expect(long.fontSize).toBe(100);
    expect(long.lines).toHaveLength(12);
    expect(long.lines[0]).toBe('字'.repeat(8));
    expect(matteTextLayout(clip('z', 'v2', { text: '字' }), { width: 96, height: 54 }, measure).fontSize).toBe(8);
  });
});
