import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { TransitionPlacement } from '../../../project/ui/model/transitionPairing.ts';
import { audioCrossfadeEnvelopes, crossfadeGain } from './audioCrossfade.ts';
import type { PreviewPlanOptions } from './planOptions.ts';
import {
  alphaTransformRow,
  holdPlayHoldPieces,
  planEffectList,
  splitSegmentByPreviewChunks,
  substitutePreviewFile,
  textCardTransitionSegments,
  transitionUnitSides,
  transitionVideoSegments,
} from './planSegments.ts';
import type { PlanSegment } from './planValues.ts';

const clip = (fields: Partial<Clip> = {}): Clip => ({
  id: 'clip_a',
  assetId: 'asset_a',
  trackId: 'v1',
  timelineStartFrame: 100,
  sourceInFrame: 10,
  sourceOutFrame: 70,
  label: 'a',
  source: 'user',
  ...fields,
});
const asset = (fields: Partial<Asset> = {}): Asset => ({ id: 'asset_a', type: 'video', name: 'a', path: '/m/a.mp4', fps: 30, durationFrames: 300, ...fields });
const identity = () => ({ scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 });
const options = (fields: Partial<PreviewPlanOptions> = {}) => ({ canvasWidth: 1920, canvasHeight: 1080, resolveTransform: identity, ...fields });

describe('holdPlayHoldPieces', () => {
  it.each([
    {
      name: 'window reaching 15 frames before a clip whose in-point is 10 frames into its media holds 5 then plays',
      clip: { sourceInFrame: 10, timelineStartFrame: 100 },
      t: 85,
      n: 30,
      length: 300,
      want: [
        { timelineStartFrame: 85, timelineFrames: 5, sourceStartFrame: 0, hold: true },
        { timelineStartFrame: 90, timelineFrames: 25, sourceStartFrame: 0, hold: false },
      ],
    },
    {
      name: 'speed 2 with 20 media frames left plays 10 and holds 5 on the last frame',
      clip: { sourceInFrame: 0, timelineStartFrame: 0, speed: 2 },
      t: 40,
      n: 15,
      length: 100,
      want: [
        { timelineStartFrame: 40, timelineFrames: 10, sourceStartFrame: 80, hold: false },
        { timelineStartFrame: 50, timelineFrames: 5, sourceStartFrame: 99, hold: true },
      ],
    },
    {
      name: 'a window inside the media plays once',
      clip: { sourceInFrame: 50, timelineStartFrame: 0 },
      t: 10,
      n: 20,
      length: 300,
      want: [{ timelineStartFrame: 10, timelineFrames: 20, sourceStartFrame: 60, hold: false }],
    },
    {
      name: 'without a media length the end never holds',
      clip: { sourceInFrame: 0, timelineStartFrame: 0 },
      t: 0,
      n: 10,
      length: undefined,
      want: [{ timelineStartFrame: 0, timelineFrames: 10, sourceStartFrame: 0, hold: false }],
    },
    {
      name: 'a window wholly before the media is one hold',
      clip: { sourceInFrame: 0, timelineStartFrame: 100 },
      t: 80,
      n: 10,
      length: 300,
      want: [{ timelineStartFrame: 80, timelineFrames: 10, sourceStartFrame: 0, hold: true }],
    },
  ])('$name', ({ clip: fields, t, n, length, want }) => {
    expect(holdPlayHoldPieces(fields, t, n, length)).toEqual(want);
  });
});

describe('transition segments', () => {
  it('freezes a clip whose media runs out inside the window, with one row per frame', () => {
    const segments = transitionVideoSegments(clip({ sourceInFrame: 10 }), asset({ fps: 25 }), 85, 30, 30, options(), '/p');
    expect(segments).toHaveLength(2);
    const [hold, play] = segments;
    expect(hold).toMatchObject({ clipId: 'clip_a', path: '/m/a.mp4', sourceStart: 0, duration: 0.9 / 25, timelineStart: 85 / 30, transformStartFrame: 85 });
    expect(hold.speed).toBeCloseTo(0.9 / 25 / (5 / 30), 12);
    expect(play).toMatchObject({ sourceStart: 0, duration: 25 / 30, timelineStart: 90 / 30, speed: 1 });
    expect(hold.transforms).toHaveLength(31);
  });

  it('gives nothing for an asset without a local path, and a text card plays at rate 1', () => {
    expect(transitionVideoSegments(clip(), asset({ path: 'https://x/a.mp4' }), 0, 10, 30, options(), '/p')).toEqual([]);
    expect(textCardTransitionSegments(clip(), undefined, 0, 10, 30)).toEqual([]);
    const card = clip({ text: 'Hi', sourceInFrame: 0, sourceOutFrame: 60, timelineStartFrame: 100 });
    expect(textCardTransitionSegments(card, '/cards/a.mov', 110, 20, 30)).toEqual([
      {
        clipId: 'clip_a',
        path: '/cards/a.mov',
        transformStartFrame: 110,
        transforms: [[1, 0, 0, 0, 1]],
        alpha: 'straight',
        sourceStart: 10 / 30,
        duration: 20 / 30,
        timelineStart: 110 / 30,
        speed: 1,
      },
    ]);
  });

  it('lists the sides of a split video first and none of a pair', () => {
    const window = { cutFrame: 100, startFrame: 90, durationFrames: 20, beforeFrames: 10, afterFrames: 10, freezeFrames: 0, alignment: 'auto' as const };
    const settings = { type: 'dissolve', durationFrames: 20, alignment: 'auto' as const, easing: 'linear' as const, audioCrossfade: true, params: {} };
    const title = clip({ id: 'clip_t', text: 'T' });
    const video = clip({ id: 'clip_v' });
    const split: TransitionPlacement = { type: 'split', trackId: 'v1', previous: title, incoming: video, previousKind: 'text', incomingKind: 'video', window, settings };
    expect(transitionUnitSides(split).map((side) => [side.clip.id, side.side])).toEqual([
      ['clip_v', 'in'],
      ['clip_t', 'out'],
    ]);
    expect(transitionUnitSides({ ...split, type: 'pair', previousKind: 'video' })).toEqual([]);
  });
});

describe('effects and preview files', () => {
  const withEffects = clip({
    video: {
      effects: [
        { type: 'effect', id: 'korvel.blur', enabled: true, params: { radius: 3 } },
        { type: 'plugin', id: 'p1', pluginId: 'exec.grain', enabled: true, params: {} },
        { type: 'plugin', id: 'p2', pluginId: 'korvel.skin.brisktrim', enabled: true, params: { smooth: 0.5 } },
        { type: 'effect', id: 'korvel.off', enabled: false, params: {} },
      ],
    },
  });
  const info = (available: boolean, shader: boolean) => ({ manifest: null, dir: '/plugins/grain', available, error: null, revision: null, shader });

  it.each([
    { name: 'an empty registry sends exec plug-ins to the cache', registry: {}, needsCache: true, effects: [{ plugin: 'korvel.blur', params: { radius: 3 } }] },
    {
      name: 'an available plug-in without shader needs the cache',
      registry: { 'exec.grain': info(true, false) },
      needsCache: true,
      effects: [{ plugin: 'korvel.blur', params: { radius: 3 } }],
    },
    {
      name: 'a shader plug-in runs from its folder',
      registry: { 'exec.grain': info(true, true) },
      needsCache: false,
      effects: [
        { plugin: 'korvel.blur', params: { radius: 3 } },
        { dir: '/plugins/grain', params: {} },
        { skin: true, params: { smooth: 0.5 } },
      ],
    },
    {
      name: 'an unavailable plug-in is skipped',
      registry: { 'exec.grain': info(false, true) },
      needsCache: false,
      effects: [
        { plugin: 'korvel.blur', params: { radius: 3 } },
        { skin: true, params: { smooth: 0.5 } },
      ],
    },
  ])('$name', ({ registry, needsCache, effects }) => {
    expect(planEffectList(withEffects, registry, 30)).toEqual({ needsCache, effects });
  });

  const segment: PlanSegment = { clipId: 'clip_a', path: '/m/a.mp4', sourceStart: 0.5, duration: 2.5, timelineStart: 10, speed: 1 };
  const cacheClip = clip({ video: { effects: [{ type: 'plugin', id: 'p1', pluginId: 'exec.grain', enabled: true, params: {} }] } });

  it('cuts a segment where a ready chunk begins and ends, dropping slivers', () => {
    const chunks = [
      { status: 'ready', path: '/cache/c1.mov', rangeStart: 1, rangeEnd: 2 },
      { status: 'ready', path: '/cache/c2.mov', rangeStart: 2.9997, rangeEnd: 4 },
      { status: 'rendering', path: '/cache/c3.mov', rangeStart: 0, rangeEnd: 4 },
    ];
    const pieces = splitSegmentByPreviewChunks(
      segment,
      cacheClip,
      { canvasWidth: 1, canvasHeight: 1, pluginPreviewFiles: { clip_a: { status: 'none', rangeStart: 0, rangeEnd: 0, chunks } } },
      30,
    );
    expect(pieces.map((piece) => [piece.path, piece.sourceStart, piece.originSourceStart, piece.duration, piece.timelineStart])).toEqual([
      ['/m/a.mp4', 0.5, 0.5, 0.5, 10],
      ['/cache/c1.mov', 0, 1, 1, 10.5],
      ['/m/a.mp4', 2, 2, 1, 11.5],
    ]);
  });

  it('reads the whole-clip preview file only when it covers the segment', () => {
    const file = { status: 'ready', path: '/cache/whole.mov', rangeStart: 0.2, rangeEnd: 3.0004 };
    expect(substitutePreviewFile(segment, file)).toMatchObject({ path: '/cache/whole.mov', sourceStart: 0.3, originSourceStart: 0.5 });
    expect(substitutePreviewFile(segment, { ...file, rangeEnd: 2.9 })).toBe(segment);
    expect(substitutePreviewFile(segment, { ...file, status: 'failed' })).toBe(segment);
  });
});

describe('stickers', () => {
  it('converts a sticker row into the row of its picture fitted to the canvas', () => {
    expect(alphaTransformRow([0.5, 10, -20, 15, 0.8], { width: 500, height: 1000 }, { width: 1920, height: 1080 })).toEqual([0.463, 35.5556, -20, 15, 0.8]);
    expect(alphaTransformRow([2, 5, 5, 0, 1], undefined, { width: 1920, height: 1080 })).toEqual([2, 5, 5, 0, 1]);
  });
});

describe('audio crossfades', () => {
  const window = { cutFrame: 100, startFrame: 90, durationFrames: 20, beforeFrames: 10, afterFrames: 10, freezeFrames: 0, alignment: 'auto' as const };
  const settings = { type: 'dissolve', durationFrames: 20, alignment: 'auto' as const, easing: 'linear' as const, audioCrossfade: true, params: {} };
  const left = clip({ id: 'clip_l', linkGroupId: 'link_1' });
  const right = clip({ id: 'clip_r' });
  const pair: TransitionPlacement = { type: 'pair', trackId: 'v1', previous: left, incoming: right, previousKind: 'video', incomingKind: 'video', window, settings };

  it('fades the outgoing clip out and the incoming in, keyed by link group', () => {
    const entries = audioCrossfadeEnvelopes([pair]);
    expect(entries.get('group:link_1')).toMatchObject({ pre: 0, post: 10, fade: 'out', windowStart: 90, windowFrames: 20 });
    expect(entries.get('clip:clip_r')).toMatchObject({ pre: 10, post: 0, fade: 'in' });
    expect(audioCrossfadeEnvelopes([{ ...pair, settings: { ...settings, audioCrossfade: false } }]).size).toBe(0);
  });

  it.each([
    { fade: 'in' as const, frame: 100, want: Math.sin(Math.PI / 4) },
    { fade: 'out' as const, frame: 100, want: Math.cos(Math.PI / 4) },
    { fade: 'in' as const, frame: 89, want: 0 },
    { fade: 'out' as const, frame: 110, want: 0 },
    { fade: 'out' as const, frame: 80, want: 1 },
  ])('$fade fade at frame $frame', ({ fade, frame, want }) => {
    expect(crossfadeGain({ fades: [{ fade, windowStart: 90, windowFrames: 20 }] }, frame)).toBeCloseTo(want, 12);
  });

  it('is 1 without an entry', () => {
    expect(crossfadeGain(undefined, 5)).toBe(1);
  });
});
