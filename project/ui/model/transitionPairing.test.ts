import { describe, expect, it } from 'vitest';
import type { Asset } from './assets.ts';
import type { Clip } from './clip.ts';
import type { ClipTransition } from './clipParts.ts';
import { newTrack } from './tracks.ts';
import {
  assetMediaFrames,
  clampTransitionFrames,
  pairTransitionWindow,
  resolveTransitions,
  resolveTransitionSettings,
  transitionClipLength,
  type TransitionProject,
} from './transitionPairing.ts';

const video: Asset = { id: 'asset_v', type: 'video', name: 'v', path: '/v.mp4', fps: 30, durationFrames: 1000 };
const image: Asset = { id: 'asset_i', type: 'image', name: 'i', path: '/i.png', fps: 30, durationFrames: 150 };
const card: Asset = { id: 'asset_t', type: 'generated', generatedKind: 'text', name: 't', path: '', fps: 30, durationFrames: 1 };
const sticker: Asset = { ...video, id: 'asset_s', objectLibrary: { type: 'sticker' } };

/** A clip at `start` showing source frames in..in+length. */
function clip(id: string, start: number, length: number, extra: Partial<Clip> = {}): Clip {
  const sourceInFrame = extra.sourceInFrame ?? 200;
  return { id, assetId: 'asset_v', trackId: 'v1', timelineStartFrame: start, sourceInFrame, sourceOutFrame: sourceInFrame + length, label: id, source: 'user', ...extra };
}

const dissolve = (durationFrames: number, more: Partial<ClipTransition> = {}): ClipTransition => ({ type: 'dissolve', durationFrames, ...more });

function project(clips: readonly Clip[]): TransitionProject {
  return { fps: 30, clips, tracks: [newTrack('v1'), newTrack('a1')], assets: [video, image, card, sticker] };
}

const mediaFramesOf = (clip: Clip) => (clip.assetId === 'asset_v' ? 1000 : undefined);
const resolve = (clips: readonly Clip[], withMedia = true) => resolveTransitions(project(clips), withMedia ? { mediaFramesOf } : {});

describe('cut windows', () => {
  const window = (a: Clip, b: Clip) => pairTransitionWindow(a, b, 30, { previous: 1000, incoming: 1000 });

  it.each([
    ['auto with media on both sides splits evenly', {}, 200, { beforeFrames: 15, afterFrames: 15, freezeFrames: 0 }],
    ['auto with no media before the in-point puts it all after the cut', {}, 0, { beforeFrames: 0, afterFrames: 30, freezeFrames: 0 }],
    ['center with no media before the in-point freezes 15 frames', { alignment: 'center' }, 0, { beforeFrames: 15, afterFrames: 15, freezeFrames: 15 }],
    ['custom before 40 of 30 frames lies wholly before the cut', { alignment: 'custom', beforeFrames: 40 }, 200, { beforeFrames: 30, afterFrames: 0, freezeFrames: 0 }],
    ['end lies before the cut', { alignment: 'end' }, 200, { beforeFrames: 30, afterFrames: 0, freezeFrames: 0 }],
    ['start lies after the cut', { alignment: 'start' }, 200, { beforeFrames: 0, afterFrames: 30, freezeFrames: 0 }],
  ] as const)('%s', (_name, settings, incomingIn, want) => {
    const a = clip('a', 0, 100);
    const b = clip('b', 100, 100, { sourceInFrame: incomingIn, transition: dissolve(30, settings) });
    expect(window(a, b)).toMatchObject({ cutFrame: 100, startFrame: 100 - want.beforeFrames, durationFrames: 30, ...want });
  });

  it('shortens a transition the clips cannot hold to half of each, whatever the alignment', () => {
    for (const alignment of ['auto', 'center', 'start', 'end'] as const) {
      const b = clip('b', 100, 40, { transition: dissolve(240, { alignment }) });
      const result = window(clip('a', 0, 100), b);
      expect(result?.durationFrames).toBeLessThanOrEqual(70);
    }
    const auto = window(clip('a', 0, 100), clip('b', 100, 40, { transition: dissolve(240) }));
    expect(auto).toMatchObject({ beforeFrames: 50, afterFrames: 20, durationFrames: 70 });
  });

  it('counts media after the out-point of the previous clip at its speed', () => {
    // Media of 1000 frames used up to 990: 10 source frames, 5 timeline frames at speed 2.
    const a = clip('a', 0, 100, { sourceInFrame: 890, speed: 2 });
    const b = clip('b', 50, 100, { sourceInFrame: 0, transition: dissolve(30, { alignment: 'start' }) });
    expect(pairTransitionWindow(a, b, 30, { previous: 1000 })).toMatchObject({ afterFrames: 30, freezeFrames: 25 });
  });

  it('needs the clips to touch exactly', () => {
    const b = clip('b', 101, 100, { transition: dissolve(30) });
    expect(window(clip('a', 0, 100), b)).toBeUndefined();
  });
});

describe('resolving a project', () => {
  it('places a pair between adjacent videos and an in edge after a one-frame gap', () => {
    const a = clip('a', 0, 100);
    const b = clip('b', 100, 100, { transition: dissolve(30) });
    const [pair] = resolve([a, b]);
    expect(pair).toMatchObject({ type: 'pair', trackId: 'v1', previous: a, incoming: b, previousKind: 'video', incomingKind: 'video' });

    const apart = clip('b', 101, 100, { transition: dissolve(30) });
    expect(resolve([a, apart])).toEqual([
      expect.objectContaining({
        type: 'in',
        clip: apart,
        window: expect.objectContaining({ startFrame: 101, cutFrame: 101, afterFrames: 30, edge: 'in', alignment: 'start' }),
      }),
    ]);
  });

  it('gives no placement at all when the previous clip is an image or a sticker', () => {
    for (const assetId of ['asset_i', 'asset_s']) {
      expect(resolve([clip('a', 0, 100, { assetId }), clip('b', 100, 100, { transition: dissolve(30) })])).toEqual([]);
    }
  });

  it('halves both edges of a lone 10-frame clip with an in and an out transition', () => {
    const lone = clip('a', 0, 10, { transition: dissolve(30), transitionOut: dissolve(30) });
    const placements = resolve([lone]);
    expect(placements.map((p) => [p.type, p.window.startFrame, p.window.durationFrames])).toEqual([
      ['in', 0, 5],
      ['out', 5, 5],
    ]);
  });

  it('ignores an out transition while another clip follows directly, and uses it again once apart', () => {
    const a = clip('a', 0, 100, { transitionOut: dissolve(20) });
    expect(resolve([a, clip('b', 100, 100)])).toEqual([]);
    expect(resolve([a, clip('b', 120, 100)]).map((p) => p.type)).toEqual(['out']);
  });

  it('skips a disabled clip: its neighbours do not pair through it and its transitions do nothing', () => {
    const a = clip('a', 0, 100);
    const off = clip('off', 100, 50, { disabled: true, transition: dissolve(10), transitionOut: dissolve(10) });
    const c = clip('c', 150, 100, { transition: dissolve(10) });
    expect(resolve([a, off, c]).map((p) => [p.type, p.type === 'in' ? p.clip.id : ''])).toEqual([['in', 'c']]);
  });

  it('places an invalid type nowhere, but a valid unknown plug-in id like any other', () => {
    const a = clip('a', 0, 100);
    expect(resolve([a, clip('b', 100, 100, { transition: dissolve(30, { type: 'bad type' }) })])).toEqual([]);
    const plugin = resolve([a, clip('b', 100, 100, { transition: dissolve(30, { type: 'korvel.not-installed' }) })]);
    expect(plugin[0]).toMatchObject({ type: 'pair', settings: { type: 'korvel.not-installed' } });
  });

  it('splits a cut between video and a text card and never freezes the card side', () => {
    const a = clip('a', 0, 30, { sourceInFrame: 970 });
    const title = clip('t', 30, 60, { assetId: 'asset_t', text: '標題', transition: dissolve(20, { alignment: 'start' }) });
    const [split] = resolve([a, title]);
    // The video has no media after its out-point, so it freezes for the 20 frames after the cut.
    expect(split).toMatchObject({ type: 'split', previousKind: 'video', incomingKind: 'text', window: { beforeFrames: 0, afterFrames: 20, freezeFrames: 20 } });
    const cardFirst = resolve([clip('t', 0, 60, { assetId: 'asset_t', text: 'x' }), clip('b', 60, 100, { transition: dissolve(20, { alignment: 'end' }) })]);
    expect(cardFirst[0]).toMatchObject({ type: 'split', window: { beforeFrames: 20, freezeFrames: 0 } });
  });

  it('never freezes without media lengths', () => {
    const b = clip('b', 100, 100, { sourceInFrame: 0, transition: dissolve(30, { alignment: 'center' }) });
    expect(resolve([clip('a', 0, 100, { sourceInFrame: 900, sourceOutFrame: 1000 }), b], false)[0].window.freezeFrames).toBe(15);
    // Frames before the in-point are still counted: they come from the source range itself.
    const withHandles = clip('b', 100, 100, { transition: dissolve(30, { alignment: 'center' }) });
    expect(resolve([clip('a', 0, 100), withHandles], false)[0].window.freezeFrames).toBe(0);
  });

  it('takes only video tracks and sorts placements by window start', () => {
    const onAudio = clip('x', 0, 100, { trackId: 'a1', transition: dissolve(10) });
    const later = clip('b', 300, 100, { transition: dissolve(10) });
    const earlier = clip('c', 50, 100, { trackId: 'v2', transition: dissolve(10) });
    const placements = resolveTransitions({ ...project([onAudio, later, earlier]), tracks: [newTrack('v2'), newTrack('v1'), newTrack('a1')] });
    expect(placements.map((p) => (p.type === 'in' ? p.clip.id : ''))).toEqual(['c', 'b']);
  });
});

describe('settings and lengths', () => {
  it.each([
    [30, 500, 120],
    [24, 500, 96],
    [60, 500, 240],
    [15, 500, 60],
    [30, Number.NaN, 15],
    [0, 0.4, 1],
    [30, 12.5, 13],
  ])('at %s fps a request of %s frames becomes %s', (fps, frames, want) => {
    expect(clampTransitionFrames(frames, fps)).toBe(want);
  });

  it('fills in defaults by kind and keeps a custom split point whole and non-negative', () => {
    expect(resolveTransitionSettings({ type: 'push', durationFrames: 10 })).toEqual({
      type: 'push',
      durationFrames: 10,
      alignment: 'auto',
      easing: 'ease_in_out',
      audioCrossfade: true,
      params: {},
    });
    expect(
      resolveTransitionSettings({ type: '!', durationFrames: 10, alignment: 'sideways' as never, easing: 'bouncy' as never, audioCrossfade: false, beforeFrames: -3.4 }),
    ).toEqual({
      type: 'dissolve',
      durationFrames: 10,
      alignment: 'auto',
      easing: 'linear',
      audioCrossfade: false,
      params: {},
      beforeFrames: 0,
    });
  });

  it('measures clips by their render range when they have one, else by source range and speed', () => {
    expect(transitionClipLength(clip('a', 0, 100, { renderPluginRange: { durationFrames: 42 } }))).toBe(42);
    expect(transitionClipLength(clip('a', 0, 100, { renderPluginRange: { durationFrames: 4.5 }, speed: 2 }))).toBe(50);
    expect(transitionClipLength(clip('a', 0, 100, { speed: 9 }))).toBe(25);
  });

  it('reads media frames from seconds, else from frames at the asset rate', () => {
    expect(assetMediaFrames({ ...video, durationSeconds: 2.5 }, 30)).toBe(75);
    expect(assetMediaFrames({ ...video, fps: 25, durationFrames: 100 }, 30)).toBe(120);
    expect(assetMediaFrames(image, 30)).toBeUndefined();
  });
});
