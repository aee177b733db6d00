import { describe, expect, it } from 'vitest';
import { normalizeClip, normalizeClips, type ClipContext } from './clip.ts';
import { normalizeAssets } from './assets.ts';
import { normalizeTracks } from './tracks.ts';
import { applyCurves, evaluateCurve } from './clipVideo.ts';
import { trackingCorrectionAt } from './textTracking.ts';

const context: ClipContext = {
  assets: normalizeAssets(
    [
      { id: 'video100', type: 'video', name: 'Video', durationFrames: 100 },
      { id: 'text1', type: 'generated', generatedKind: 'text', name: 'Text', durationFrames: 1 },
      { id: 'song', type: 'audio', name: 'Song', durationFrames: 500 },
      { id: 'music', type: 'generated', generatedKind: 'music', durationFrames: 50 },
      { id: 'subs', type: 'subtitle', durationFrames: 10 },
    ],
    30,
  ),
  tracks: normalizeTracks([{ id: 'v2', type: 'video', targeted: true }]),
};

const clip = (stored: Record<string, unknown>, position = 1) => normalizeClip(stored, position, context);

describe('clip source range and placement', () => {
  it.each([
    ['in after out on a media clip', { assetId: 'video100', sourceInFrame: 10, sourceOutFrame: 5 }, [10, 11]],
    ['out past the asset', { assetId: 'video100', sourceInFrame: 20, sourceOutFrame: 500 }, [20, 100]],
    ['in past the asset', { assetId: 'video100', sourceInFrame: 400 }, [99, 100]],
    ['NaN and text in a media clip', { assetId: 'video100', sourceInFrame: Number.NaN, sourceOutFrame: '30' }, [0, 100]],
    ['a title past its 1-frame asset', { assetId: 'text1', text: '標題', sourceOutFrame: 5000 }, [0, 5000]],
    ['a title with a negative in', { assetId: 'text1', text: '標題', sourceInFrame: -4.6, sourceOutFrame: 10 }, [-5, 10]],
    ['a subtitle asset without range', { assetId: 'subs' }, [0, 10]],
  ])('%s', (_name, stored, [sourceIn, sourceOut]) => {
    const normal = clip(stored);
    expect([normal.sourceInFrame, normal.sourceOutFrame]).toEqual([sourceIn, sourceOut]);
  });

  it.each([
    ['an existing track', { assetId: 'video100', trackId: 'v2' }, 'v2'],
    ['a missing track for video', { assetId: 'video100', trackId: 'v5' }, 'v1'],
    ['a title goes to the targeted picture track', { assetId: 'video100', text: 'Hi' }, 'v2'],
    ['a subtitle asset goes to the targeted picture track', { assetId: 'subs' }, 'v2'],
    ['an audio asset', { assetId: 'song' }, 'a1'],
    ['generated music', { assetId: 'music', trackId: 'a9' }, 'a1'],
  ])('track: %s', (_name, stored, trackId) => {
    expect(clip(stored).trackId).toBe(trackId);
  });

  it('a title skips a locked targeted track while a free picture track exists', () => {
    const tracks = normalizeTracks([
      { id: 'v2', type: 'video', targeted: true, locked: true },
      { id: 'v3', type: 'video', targeted: true },
    ]);
    expect(normalizeClip({ assetId: 'video100', text: 'Hi' }, 1, { ...context, tracks }).trackId).toBe('v3');
    const onlyTargetLocked = normalizeTracks([{ id: 'v2', type: 'video', targeted: true, locked: true }]);
    expect(normalizeClip({ assetId: 'video100', text: 'Hi' }, 1, { ...context, tracks: onlyTargetLocked }).trackId).toBe('v1');
  });

  it.each([
    [{ assetId: 'gone' }, 'gone'],
    [{ assetId: '  ' }, 'video100'],
    [{}, 'video100'],
  ])('asset id of %j is %s', (stored, assetId) => {
    expect(clip(stored).assetId).toBe(assetId);
  });

  it('names an asset-less clip missing_asset_n and "Clip n"', () => {
    const normal = normalizeClip({ id: ' ' }, 3, { assets: [], tracks: context.tracks });
    expect(normal).toMatchObject({ id: 'clip_3', assetId: 'missing_asset_3', label: 'Clip 3', sourceInFrame: 0, sourceOutFrame: 1 });
  });

  it.each([
    [{ label: ' ', text: 'Hello', assetId: 'video100' }, 'Hello'],
    [{ label: 'Mine', text: 'Hello' }, 'Mine'],
    [{ assetId: 'song' }, 'Song'],
  ])('label of %j is %s', (stored, label) => {
    expect(clip(stored).label).toBe(label);
  });

  it.each([
    [1.0004, undefined],
    [7, 4],
    [0.333, 0.33],
    [0.1, 0.25],
    [Number.NaN, undefined],
    ['2', undefined],
    [1.5, 1.5],
    [0.998, undefined],
    [1.004, undefined],
    [1.006, 1.01],
  ])('speed %s is stored as %s', (speed, expected) => {
    const normal = clip({ assetId: 'video100', speed });
    expect(normal.speed).toBe(expected);
    expect('speed' in normal).toBe(expected !== undefined);
    expect(clip(JSON.parse(JSON.stringify(normal))).speed).toBe(expected);
  });

  it.each([
    [{ timelineDurationFrames: 40, sourceInFrame: 0, sourceOutFrame: 40 }, 40],
    [{ timelineDurationFrames: 39.6, sourceInFrame: 0, sourceOutFrame: 40 }, 39.6],
    [{ timelineDurationFrames: 20, sourceInFrame: 0, sourceOutFrame: 40 }, undefined],
    [{ timelineDurationFrames: -1, sourceInFrame: 0, sourceOutFrame: 40 }, undefined],
  ])('placed length %j keeps %s', (stored, expected) => {
    expect(clip({ assetId: 'video100', ...stored }).timelineDurationFrames).toBe(expected);
  });

  it('replaces NaN start and source with defaults and keeps an unknown source', () => {
    expect(clip({ assetId: 'video100', timelineStartFrame: Number.NaN, source: 'robot' })).toMatchObject({ timelineStartFrame: 0, source: 'user' });
    expect(clip({ assetId: 'video100', timelineStartFrame: 12.5, source: 'ai' })).toMatchObject({ timelineStartFrame: 13, source: 'ai' });
  });
});

describe('clip sub-records', () => {
  it.each([
    ['stretch 1 is not stored', { stretchX: 1 }, { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 }],
    ['rotation 270 is limited', { rotation: 270 }, { scale: 1, xPercent: 0, yPercent: 0, rotation: 180, opacity: 1 }],
    [
      'values limited and text converted',
      { scale: 30, xPercent: '-200', opacity: Number.NaN, stretchY: 0 },
      { scale: 20, xPercent: -150, yPercent: 0, rotation: 0, opacity: 1, stretchY: 0.1 },
    ],
    ['a scale below the resize handles is raised', { scale: 0.001 }, { scale: 0.01, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 }],
  ])('transform: %s', (_name, transform, expected) => {
    expect(clip({ assetId: 'video100', transform }).transform).toEqual(expected);
  });

  // Every size and turn the monitor's handles can give a clip is kept by the next load, so a small sticker
  // is not enlarged (nor a large title shrunk) between the monitor and the export.
  it.each([
    ['smallest resize', { scale: 0.01 }],
    ['small sticker', { scale: 0.12 }],
    ['large title', { scale: 14.5 }],
    ['largest resize', { scale: 20 }],
    ['turned back', { scale: 1, rotation: -179.9 }],
  ])('a gesture transform survives a load: %s', (_name, gesture) => {
    const reloaded = clip(JSON.parse(JSON.stringify(clip({ assetId: 'video100', transform: gesture }))));
    expect(reloaded.transform).toMatchObject(gesture);
    const keyed = clip({ assetId: 'video100', motion: [{ frameOffset: 0, transform: gesture }] });
    expect(keyed.motion?.[0]?.transform).toEqual(gesture);
  });

  it.each([
    ['500 frames', { type: 'dissolve', durationFrames: 500 }, { type: 'dissolve', durationFrames: 240 }],
    ['a type with a space', { type: 'cross fade', durationFrames: 10 }, undefined],
    ['no length', { type: 'push' }, undefined],
    [
      'custom with negative before',
      { type: 'wipe', durationFrames: 12.4, alignment: 'custom', beforeFrames: -3 },
      { type: 'wipe', durationFrames: 12, alignment: 'custom', beforeFrames: 0 },
    ],
    ['before frames without custom', { type: 'wipe', durationFrames: 0, alignment: 'start', beforeFrames: 4 }, { type: 'wipe', durationFrames: 1, alignment: 'start' }],
    [
      'parameters',
      { type: 'plugin.x', durationFrames: 8, easing: 'bounce', audioCrossfade: true, params: { '2x': 1, ok: 2, flag: true, text: 'y'.repeat(65), obj: {} } },
      { type: 'plugin.x', durationFrames: 8, params: { ok: 2, flag: true } },
    ],
    [
      'crossfade off',
      { type: 'dissolve', durationFrames: 5, audioCrossfade: false, params: { '2x': 1 } },
      { type: 'dissolve', durationFrames: 5, audioCrossfade: false },
    ],
  ])('transition: %s', (_name, transition, expected) => {
    const normal = clip({ assetId: 'video100', transition, transitionOut: transition });
    expect(normal.transition).toEqual(expected);
    expect(normal.transitionOut).toEqual(expected);
  });

  it.each([
    ['a 200-character source keeps 160', { sourceClipId: 'x'.repeat(200) }, { sourceClipId: 'x'.repeat(160), enabled: true, channel: 'alpha' }],
    ['a blank source is dropped', { sourceClipId: '  ' }, undefined],
    [
      'flags read as booleans',
      { sourceClipId: ' c ', enabled: 0, channel: 'luma', inverted: 'yes' },
      { sourceClipId: 'c', enabled: false, channel: 'luma', inverted: false },
    ],
  ])('track matte: %s', (_name, trackMatte, expected) => {
    expect(clip({ assetId: 'video100', trackMatte }).trackMatte).toEqual(expected);
  });

  it('reads motion keyframes', () => {
    const normal = clip({
      assetId: 'video100',
      motion: [
        { easing: 'bounce', frameOffset: 4.6, transform: { scale: 30, foo: 1 }, trackingConfidence: 3 },
        { id: 'k', easing: 'hold', frameOffset: -2, transform: {}, note: 'reframe', matte: { kind: 'shape', widthPercent: 2 } },
      ],
    });
    expect(normal.motion).toEqual([
      { id: 'keyframe_1', easing: 'linear', frameOffset: 5, transform: { scale: 20 }, trackingConfidence: 1 },
      { id: 'k', easing: 'hold', frameOffset: 0, note: 'reframe', matte: expect.objectContaining({ kind: 'shape', widthPercent: 5 }) },
    ]);
    expect('motion' in clip({ assetId: 'video100', motion: 'x' })).toBe(false);
  });

  it('rebuilds video effects by type and drops the rest', () => {
    const normal = clip({
      assetId: 'video100',
      video: {
        blendMode: 'normal',
        effects: [
          {
            type: 'curves',
            enabled: 'yes',
            channels: {
              rgb: [
                { x: 0.5, y: 2 },
                { x: 0.50005, y: 0.2 },
              ],
              r: [],
            },
          },
          { type: 'plugin', pluginId: ' ' },
          { type: 'plugin', pluginId: 'glow', enabled: true, params: { a: 1, b: [1, 2, 3, 4], c: [1, 2], d: 'x' } },
          {
            type: 'effect',
            id: 'sharpen',
            version: '2',
            params: { a: 'x', b: [1, 2], c: [1, 2, 3] },
            regionTrack: {
              key: 'k',
              points: [
                [1, 2, 0],
                [0, 0.5, -3],
                [1, 0, 0],
              ],
              confidence: 150.4,
            },
          },
          { type: 'effect', id: '' },
          { type: 'personCutout', background: 'green' },
          { type: 'personCutout', background: 'transparent', inverted: false, matte: { path: '', sourceInFrame: 0, sourceOutFrame: 4 } },
          { type: 'lut' },
        ],
      },
    });
    expect(normal.video).toEqual({
      effects: [
        {
          type: 'curves',
          id: 'curves',
          enabled: false,
          channels: {
            rgb: [
              { x: 0, y: 0 },
              { x: 0.5, y: 0.2 },
              { x: 1, y: 1 },
            ],
            r: [
              { x: 0, y: 0 },
              { x: 1, y: 1 },
            ],
            g: [
              { x: 0, y: 0 },
              { x: 1, y: 1 },
            ],
            b: [
              { x: 0, y: 0 },
              { x: 1, y: 1 },
            ],
            a: [
              { x: 0, y: 0 },
              { x: 1, y: 1 },
            ],
          },
        },
        { type: 'plugin', pluginId: 'glow', id: 'plugin-glow', enabled: true, params: { a: 1, b: [1, 2, 3] } },
        {
          type: 'effect',
          id: 'sharpen',
          enabled: true,
          params: { a: 'x', b: [1, 2] },
          regionTrack: {
            key: 'k',
            points: [
              [0, 0.5, -1],
              [1, 1, 0],
            ],
            confidence: 100,
          },
        },
        { type: 'personCutout', background: 'transparent', id: 'person-cutout', enabled: true },
      ],
    });
    expect('video' in clip({ assetId: 'video100', video: { blendMode: 'normal', effects: [{ type: 'lut' }] } })).toBe(false);
    expect(clip({ assetId: 'video100', video: { blendMode: 'screen' } }).video).toEqual({ effects: [], blendMode: 'screen' });
  });

  it.each([
    [
      'both names present',
      { packId: ' p ', packName: 'Pack', editableDomains: ['content', 'x', 'content', 'motion'] },
      { packId: 'p', packName: 'Pack', packVersion: '1.0.0', editableDomains: ['content', 'motion'] },
    ],
    ['no name', { packId: 'p', packName: ' ' }, undefined],
  ])('text pack binding: %s', (_name, textPackBinding, expected) => {
    expect(clip({ assetId: 'video100', textPackBinding }).textPackBinding).toEqual(expected);
  });

  it('reads text tracking', () => {
    const tracking = clip({
      assetId: 'video100',
      textTracking: {
        targetClipId: ' t ',
        enabled: true,
        followPerspective: true,
        followScale: true,
        influence: 4,
        region: { centerXPercent: 2, widthPercent: 90 },
        points: [
          { frameOffset: 3, xPercent: 1, confidence: 0.5 },
          { frameOffset: 3, xPercent: 2, confidence: 0.5 },
          { frameOffset: 1, xPercent: 500, confidence: 0.9 },
          { frameOffset: 1, xPercent: 7, confidence: 0.2 },
        ],
        corrections: [
          { frameOffset: 2, scale: 0 },
          { frameOffset: 2, scale: 3 },
        ],
      },
    }).textTracking;
    expect(tracking).toMatchObject({
      targetClipId: 't',
      enabled: true,
      mode: 'transform',
      followPosition: false,
      followScale: false,
      followRotation: false,
      influence: 1,
      region: { centerXPercent: 40, centerYPercent: 50, widthPercent: 80, heightPercent: 24 },
    });
    expect(tracking?.points.map((point) => [point.frameOffset, point.xPercent])).toEqual([
      [1, 200],
      [3, 2],
    ]);
    expect(tracking?.corrections.map((correction) => correction.scale)).toEqual([3]);
    expect(clip({ assetId: 'video100', textTracking: { enabled: true } }).textTracking?.enabled).toBe(false);
  });

  it('keeps clip animations with known kinds only', () => {
    expect(
      clip({ assetId: 'video100', clipAnimation: { enter: { kind: 'fade', seconds: 20 }, exit: { kind: 'nope' }, loop: { kind: 'pulse', amount: 9 } } }).clipAnimation,
    ).toEqual({
      enter: { kind: 'fade', seconds: 10 },
      loop: { kind: 'pulse', seconds: 1, amount: 2 },
    });
    expect('clipAnimation' in clip({ assetId: 'video100', clipAnimation: { enter: { kind: 'nope' } } })).toBe(false);
  });

  it('hands a stored text style to the style normaliser', () => {
    const normal = clip({ assetId: 'text1', text: 'Hi', textStyle: { fontSize: 4, rotation: 9 } });
    expect(normal.textStyle?.fontSize).toBe(8);
    expect(normal.textStyle && 'rotation' in normal.textStyle).toBe(false);
  });

  it('hands back the stored list when every clip is already normal', () => {
    const once = normalizeClips([{ assetId: 'video100', transform: { scale: 2 } }, { assetId: 'song' }], context);
    expect(normalizeClips(once, context)).toBe(once);
  });
});

describe('curves', () => {
  it('passes through its points and holds the end values past them', () => {
    const points = [
      { x: 0.2, y: 0.1 },
      { x: 0.3, y: 0.6 },
      { x: 0.9, y: 0.9 },
    ];
    expect([-1, 0, 0.2, 0.3, 0.9, 1, 2].map((x) => evaluateCurve(points, x))).toEqual([0.1, 0.1, 0.1, 0.6, 0.9, 0.9, 0.9]);
    expect(evaluateCurve([], 0.4)).toBe(0.4);
  });

  it('rises monotonically without overshooting a steep step into a flat stretch', () => {
    // A plain cubic spline overshoots 0.7 between the second and third point; the monotone one may not.
    const points = [
      { x: 0, y: 0 },
      { x: 0.1, y: 0.6 },
      { x: 0.2, y: 0.7 },
      { x: 1, y: 0.7 },
    ];
    const samples = Array.from({ length: 1001 }, (_, index) => evaluateCurve(points, index / 1000));
    for (let index = 1; index < samples.length; index += 1) expect(samples[index]).toBeGreaterThanOrEqual(samples[index - 1] - 1e-12);
    expect(Math.max(...samples)).toBeLessThanOrEqual(0.7 + 1e-12);
    expect(evaluateCurve(points, 0.5)).toBeCloseTo(0.7, 12);
  });

  it('runs red, green and blue through their own curve and then rgb, and alpha through its own only', () => {
    const half = [
      { x: 0, y: 0 },
      { x: 1, y: 0.5 },
    ];
    const identity = [
      { x: 0, y: 0 },
      { x: 1, y: 1 },
    ];
    const invert = [
      { x: 0, y: 1 },
      { x: 1, y: 0 },
    ];
    const pixel = applyCurves({ rgb: invert, r: half, g: identity, b: identity, a: half }, [1, 1, 0.25, 1]);
    expect(pixel.map((value) => Number(value.toFixed(9)))).toEqual([0.5, 0, 0.75, 0.5]);
  });
});

describe('tracking corrections', () => {
  const correction = (frameOffset: number, xPercent: number, scale: number, rotationDegrees: number) => ({
    frameOffset,
    xPercent,
    yPercent: -xPercent,
    scale,
    rotationDegrees,
  });
  const corrections = [correction(10, 10, 1, 170), correction(20, 20, 2, -170), correction(30, -10, 1, 90)];

  it.each([
    [0, { xPercent: 10, yPercent: -10, scale: 1, rotationDegrees: 170 }],
    [15, { xPercent: 15, yPercent: -15, scale: 1.5, rotationDegrees: 180 }],
    [20, { xPercent: 20, yPercent: -20, scale: 2, rotationDegrees: -170 }],
    [25, { xPercent: 5, yPercent: -5, scale: 1.5, rotationDegrees: -220 }],
    [99, { xPercent: -10, yPercent: 10, scale: 1, rotationDegrees: 90 }],
  ])('at frame %d reads %o', (frame, values) => {
    expect(trackingCorrectionAt(corrections, frame)).toEqual(values);
  });

  it('is neutral without corrections', () => {
    expect(trackingCorrectionAt([], 5)).toEqual({ xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0 });
  });
});
