import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { TextTracking } from '../../../project/ui/model/textTracking.ts';
import {
  canSampleCanvas,
  clearClipTracking,
  clipBlendMode,
  clipNeedsAlpha,
  engineDrawsTrackMatte,
  isHeavySource,
  moveTrackedClip,
  setClipBlendMode,
  trackingCoverage,
  transitionEasing,
} from './previewRules.ts';

const asset = (fields: Partial<Asset>): Asset => ({ id: 'a', type: 'video', name: 'a', path: '/m/a.mp4', fps: 30, durationFrames: 30, ...fields });
const clip = (fields: Partial<Clip>): Clip => ({
  id: 'c',
  assetId: 'a',
  trackId: 'v1',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: 'c',
  source: 'user',
  ...fields,
});

describe('blend modes', () => {
  it('reads unknown modes as normal, and setting normal drops the key and an empty video record', () => {
    expect(clipBlendMode(clip({ video: { effects: [], blendMode: 'glow' as never } }))).toBe('normal');
    const screened = setClipBlendMode(clip({}), 'screen');
    expect(screened.video).toEqual({ effects: [], blendMode: 'screen' });
    expect(setClipBlendMode(screened, 'normal')).not.toHaveProperty('video');
    const withEffect = clip({ video: { effects: [{ type: 'effect', id: 'x', enabled: true, params: {} }], blendMode: 'add' } });
    expect(setClipBlendMode(withEffect, 'normal').video).toEqual({ effects: withEffect.video?.effects });
  });
});

describe('sources', () => {
  it.each([
    { name: '4K H.264', fields: { width: 3840, height: 2160, codec: 'h264' }, heavy: true },
    { name: '720p HEVC', fields: { width: 1280, height: 720, codec: ' HEVC ' }, heavy: true },
    { name: '4K proxy', fields: { width: 3840, height: 2160, path: '/p/cache/video-proxies/a.mp4' }, heavy: false },
    { name: 'encoded proxy folder', fields: { codec: 'hevc', path: '/p/video%2Dproxies/a.mp4' }, heavy: false },
    { name: '1080p H.264', fields: { width: 1920, height: 1080, codec: 'h264' }, heavy: false },
    { name: 'image', fields: { type: 'image', width: 8000, height: 8000 }, heavy: false },
    { name: 'no source', fields: { path: '', codec: 'hevc' }, heavy: false },
  ])('$name heavy: $heavy', ({ fields, heavy }) => {
    expect(isHeavySource(asset(fields))).toBe(heavy);
  });

  it('samples the canvas only for SDR, light sources', () => {
    expect(canSampleCanvas({ transfer: 'rec709' }, asset({}))).toBe(true);
    expect(canSampleCanvas({ transfer: 'pq' }, asset({}))).toBe(false);
    expect(canSampleCanvas({ transfer: 'rec709' }, asset({ colorTransfer: 'ARIB-STD-B67' }))).toBe(false);
    expect(canSampleCanvas(undefined, asset({ codec: 'hvc1' }))).toBe(false);
  });
});

describe('mattes and keys', () => {
  const assets = new Map([
    ['a', asset({})],
    ['img', asset({ id: 'img', type: 'image' })],
  ]);
  const assetOf = (c: Clip) => assets.get(c.assetId);
  const matted = clip({ trackMatte: { sourceClipId: 's', enabled: true, channel: 'luma' } });

  it.each([
    { name: 'two videos', source: clip({ id: 's' }), target: matted, want: true },
    { name: 'image source', source: clip({ id: 's', assetId: 'img' }), target: matted, want: false },
    { name: 'text source', source: clip({ id: 's', text: 'T' }), target: matted, want: false },
    { name: 'switched off', source: clip({ id: 's' }), target: clip({ trackMatte: { sourceClipId: 's', enabled: false, channel: 'luma' } }), want: false },
    { name: 'missing source', source: clip({ id: 'other' }), target: matted, want: false },
  ])('$name', ({ source, target, want }) => {
    expect(engineDrawsTrackMatte(target, [target, source], assetOf)).toBe(want);
  });

  it('needs alpha only for switched-on keys and crops', () => {
    expect(clipNeedsAlpha(clip({ video: { effects: [{ type: 'effect', id: 'korvel.crop', enabled: true, params: {} }] } }))).toBe(true);
    expect(clipNeedsAlpha(clip({ video: { effects: [{ type: 'effect', id: 'korvel.luma-key', enabled: false, params: {} }] } }))).toBe(false);
    expect(clipNeedsAlpha(clip({ video: { effects: [{ type: 'effect', id: 'korvel.blur', enabled: true, params: {} }] } }))).toBe(false);
  });
});

describe('tracking', () => {
  const point = (frameOffset: number) => ({ frameOffset, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 });
  const tracking = (points: number[]) =>
    ({ targetClipId: 't', enabled: true, mode: 'pixel', points: points.map(point), corrections: [point(3)] }) as unknown as TextTracking;
  const target = clip({ id: 't', timelineStartFrame: 100 });

  it.each([
    { name: 'in place', start: 110, length: 20, want: undefined },
    { name: 'moved start', start: 113, length: 20, want: { trackedStartFrame: 110, currentStartFrame: 113, startMoved: true, endUncovered: false } },
    { name: 'end past the samples', start: 110, length: 60, want: { trackedStartFrame: 110, currentStartFrame: 110, startMoved: false, endUncovered: true } },
  ])('$name', ({ start, length, want }) => {
    const tracked = clip({ timelineStartFrame: start, sourceOutFrame: length, textTracking: tracking([10, 30, 40]) });
    expect(trackingCoverage(tracked, target)).toEqual(want);
  });

  it('clears samples but keeps the settings, and moves keyframes with the clip', () => {
    const cleared = clearClipTracking(clip({ textTracking: tracking([1, 2]) }));
    expect(cleared.textTracking).toMatchObject({ targetClipId: 't', mode: 'pixel', points: [], corrections: [] });
    const moved = moveTrackedClip(
      clip({
        transform: { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 },
        motion: [{ id: 'k', frameOffset: 0, easing: 'linear', transform: { xPercent: 5, scale: 2, rotation: 10 } }],
      }),
      { scale: 1.5, xPercent: 10, yPercent: -5, rotation: 20 },
    );
    expect(moved.transform).toMatchObject({ scale: 1.5, xPercent: 10, yPercent: -5, rotation: 20 });
    expect(moved.motion?.[0].transform).toEqual({ xPercent: 15, scale: 3, rotation: 30 });
  });
});

describe('easings', () => {
  it.each([
    ['linear', 0.25, 0.25],
    ['ease_in', 0.5, 0.25],
    ['ease_out', 0.5, 0.75],
    ['ease_in_out', 0.25, 0.125],
    ['ease_in_out', 0.75, 0.875],
    ['bounce', 0.3, 0.3],
    ['hold', 0.3, 0.3],
    ['ease_in', 2, 1],
  ] as const)('%s at %d', (name, t, want) => {
    expect(transitionEasing(name, t)).toBeCloseTo(want, 12);
  });
});
