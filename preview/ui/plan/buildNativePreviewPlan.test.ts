import { describe, expect, it } from 'vitest';
import { transformAtOffset } from '../../../project/ui/model/keyframes.ts';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { Track } from '../../../project/ui/model/tracks.ts';
import { buildNativePreviewPlan, type PlanDocument } from './buildNativePreviewPlan.ts';
import type { PreviewPlanOptions } from './planOptions.ts';
import { simplifyGainPoints } from './planValues.ts';

const track = (id: string, type: Track['type'], fields: Partial<Track> = {}): Track => ({ id, type, name: id, solo: false, ...fields });
const video = (id: string, fields: Partial<Asset> = {}): Asset => ({
  id,
  type: 'video',
  name: id,
  path: `/m/${id}.mp4`,
  fps: 30,
  durationFrames: 600,
  durationSeconds: 20,
  width: 1920,
  height: 1080,
  ...fields,
});
const clip = (id: string, assetId: string, trackId: string, start: number, length: number, fields: Partial<Clip> = {}): Clip => ({
  id,
  assetId,
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: length,
  label: id,
  source: 'user',
  ...fields,
});
const doc = (clips: readonly Clip[], assets: readonly Asset[], fields: Partial<PlanDocument> = {}): PlanDocument => ({
  fps: 30,
  tracks: [track('v2', 'video'), track('v1', 'video'), track('a1', 'audio')],
  assets,
  clips,
  ...fields,
});
const OPTIONS: PreviewPlanOptions = {
  canvasWidth: 1920,
  canvasHeight: 1080,
  maxRenderDimension: 1920,
  resolveTransform: (clip, frame) => transformAtOffset(clip, frame - clip.timelineStartFrame),
  resolveAudioVolume: () => 1,
};

describe('buildNativePreviewPlan', () => {
  it.each([
    { name: 'an export (no quality) reads the own file', quality: undefined, want: '/m/a.mp4' },
    { name: 'the monitor at 好 plays the proxy', quality: 'good', want: '/p/a-proxy.mp4' },
    { name: 'the monitor at 低 plays the proxy', quality: 'low', want: '/p/a-proxy.mp4' },
    { name: 'the monitor at 很好 plays the own file', quality: 'high', want: '/m/a.mp4' },
  ])('video files: $name', ({ quality, want }) => {
    const proxied = video('a', { videoProxyPath: '/p/a-proxy.mp4' });
    const plan = buildNativePreviewPlan(doc([clip('c', 'a', 'v1', 0, 30)], [proxied]), 30, { ...OPTIONS, previewQuality: quality });
    expect(plan.lanes[0].segments[0].path).toBe(want);
  });

  it('plays the own file when the video has no proxy, whatever the quality', () => {
    const plan = buildNativePreviewPlan(doc([clip('c', 'a', 'v1', 0, 30)], [video('a')]), 30, { ...OPTIONS, previewQuality: 'low' });
    expect(plan.lanes[0].segments[0].path).toBe('/m/a.mp4');
  });

  it('starts a clip placed before frame 0 at the timeline start, later in its source', () => {
    const plan = buildNativePreviewPlan(doc([clip('c', 'a', 'v1', -10, 40)], [video('a')]), 60, OPTIONS);
    expect(plan.lanes[0].segments[0]).toMatchObject({ sourceStart: 10 / 30, timelineStart: 0, duration: 30 / 30, speed: 1, transformStartFrame: 0 });
  });

  it('keeps the media key through a transform edit and changes it with a trim', () => {
    const base = clip('c', 'a', 'v1', 0, 90);
    const before = buildNativePreviewPlan(doc([base], [video('a')]), 90, OPTIONS);
    const moved = buildNativePreviewPlan(doc([{ ...base, transform: { scale: 0.5, xPercent: 20, yPercent: 0, rotation: 10, opacity: 0.5 } }], [video('a')]), 90, OPTIONS);
    const trimmed = buildNativePreviewPlan(doc([{ ...base, sourceInFrame: 5 }], [video('a')]), 90, OPTIONS);
    expect(moved.lanes[0].segments[0].transforms).toEqual([[0.5, 20, 0, 10, 0.5]]);
    expect(moved.mediaKey).toBe(before.mediaKey);
    expect(trimmed.mediaKey).not.toBe(before.mediaKey);
  });

  it('draws lower lanes under a picture that does not cover the frame', () => {
    const assets = [video('a'), video('b')];
    const cases = [
      { name: 'opaque full frame', fields: {}, layers: [[1, 0]] },
      {
        name: 'scaled down',
        fields: { transform: { scale: 0.5, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 } },
        layers: [
          [0, 0],
          [1, 0],
        ],
      },
      {
        name: 'blended',
        fields: { video: { effects: [], blendMode: 'screen' as const } },
        layers: [
          [0, 0],
          [1, 0],
        ],
      },
      {
        name: 'keyed',
        fields: { video: { effects: [{ type: 'effect' as const, id: 'korvel.chroma-key', enabled: true, params: {} }] } },
        layers: [
          [0, 0],
          [1, 0],
        ],
      },
    ];
    for (const { name, fields, layers } of cases) {
      const plan = buildNativePreviewPlan(doc([clip('low', 'a', 'v1', 0, 60), clip('top', 'b', 'v2', 0, 60, fields)], assets), 60, OPTIONS);
      expect(
        plan.instructions.map((instruction) => instruction.layers),
        name,
      ).toEqual([layers]);
    }
    const portrait = buildNativePreviewPlan(
      doc([clip('low', 'a', 'v1', 0, 60), clip('top', 'b', 'v2', 0, 60)], [video('a'), video('b', { width: 1080, height: 1920 })]),
      60,
      OPTIONS,
    );
    expect(portrait.instructions[0].layers).toEqual([
      [0, 0],
      [1, 0],
    ]);
  });

  it('writes a blend mode only when it is not normal, and names an unknown one normal', () => {
    const screen = buildNativePreviewPlan(doc([clip('c', 'a', 'v1', 0, 30, { video: { effects: [], blendMode: 'screen' } })], [video('a')]), 30, OPTIONS);
    const odd = buildNativePreviewPlan(doc([clip('c', 'a', 'v1', 0, 30, { video: { effects: [], blendMode: 'glow' as never } })], [video('a')]), 30, OPTIONS);
    expect(screen.lanes[0].segments[0].blend).toBe('screen');
    expect(odd.lanes[0].segments[0]).not.toHaveProperty('blend');
  });

  it('leaves out a clip whose matte the engine cannot draw, and its source unless shown', () => {
    const assets = [video('a'), { ...video('img'), type: 'image' }];
    const matted = (showSource: boolean) =>
      doc(
        [clip('target', 'a', 'v1', 0, 30, { trackMatte: { sourceClipId: 'src', enabled: true, channel: 'alpha', showSource } }), clip('src', 'img', 'v2', 0, 30)],
        assets,
      );
    const hidden = buildNativePreviewPlan(matted(false), 30, OPTIONS);
    expect(hidden.lanes.flatMap((lane) => lane.segments)).toEqual([]);
    const imageShown = buildNativePreviewPlan(matted(true), 30, OPTIONS);
    expect(imageShown.lanes.flatMap((lane) => lane.segments.map((segment) => segment.clipId))).toEqual([]);
    const videoSourceShown = buildNativePreviewPlan(
      doc(
        [
          clip('target', 'a', 'v1', 0, 30, { trackMatte: { sourceClipId: 'src', enabled: true, channel: 'alpha', showSource: true } }),
          clip('src', 'b', 'v2', 0, 30, { text: 'T' }),
        ],
        [video('a'), video('b')],
      ),
      30,
      OPTIONS,
    );
    expect(videoSourceShown.lanes.flatMap((lane) => lane.segments.map((segment) => segment.clipId))).toEqual(['src']);
    const shown = buildNativePreviewPlan({ ...matted(true), assets: [video('a'), video('img')] }, 30, OPTIONS);
    expect(shown.lanes[0].segments[0].matte).toEqual({ lane: 1, segment: 0, channel: 'alpha', inverted: false });
    // A shown source is an ordinary full-frame picture over the target.
    expect(shown.instructions[0].layers).toEqual([[1, 0]]);
  });

  it('cuts a person out with its matte movie on a lane of its own', () => {
    const effect = {
      type: 'personCutout' as const,
      id: 'person-cutout',
      enabled: true,
      background: 'transparent' as const,
      matte: { path: '/m/person.mov', sourceInFrame: 0, sourceOutFrame: 100 },
    };
    const plan = buildNativePreviewPlan(
      doc([clip('c', 'a', 'v1', 0, 60, { sourceInFrame: 15, sourceOutFrame: 75, video: { effects: [effect] } })], [video('a')]),
      60,
      OPTIONS,
    );
    expect(plan.lanes.map((lane) => lane.trackId)).toEqual(['v1', 'v2', 'person-cutout']);
    expect(plan.lanes[2].segments[0]).toMatchObject({ clipId: 'c:cutout', path: '/m/person.mov', sourceStart: 0.5, colorSource: 'sdr' });
    expect(plan.lanes[0].segments[0]).toMatchObject({
      cutout: { lane: 2, segment: 0, inverted: false },
      matte: { lane: 2, segment: 0, channel: 'luma', inverted: false },
    });
    const uncovered = buildNativePreviewPlan(
      doc([clip('c', 'a', 'v1', 0, 60, { video: { effects: [{ ...effect, matte: { ...effect.matte, sourceInFrame: 5 } }] } })], [video('a')]),
      60,
      OPTIONS,
    );
    expect(uncovered.lanes).toHaveLength(2);
    expect(uncovered.lanes[0].segments[0]).not.toHaveProperty('cutout');
  });

  it('sends curves as 64 red, green, blue samples', () => {
    const curves = {
      type: 'curves' as const,
      id: 'curves',
      enabled: true,
      channels: {
        rgb: [
          { x: 0, y: 1 },
          { x: 1, y: 0 },
        ],
        r: [],
        g: [],
        b: [],
        a: [],
      },
    };
    const plan = buildNativePreviewPlan(doc([clip('c', 'a', 'v1', 0, 30, { video: { effects: [curves] } })], [video('a')]), 30, OPTIONS);
    const samples = plan.lanes[0].segments[0].curves ?? [];
    expect(samples).toHaveLength(192);
    expect(samples.slice(0, 3)).toEqual([1, 1, 1]);
    expect(samples.slice(-3)).toEqual([0, 0, 0]);
  });

  it('extends sound over a crossfade and shapes its gain', () => {
    const assets = [video('a', { audioStreams: 1 }), video('b', { audioStreams: 1 })];
    const clips = [
      clip('left', 'a', 'v1', 0, 60, { sourceInFrame: 30, sourceOutFrame: 90 }),
      clip('right', 'b', 'v1', 60, 60, { sourceInFrame: 30, sourceOutFrame: 90, transition: { type: 'dissolve', durationFrames: 20, alignment: 'center' } }),
    ];
    const plan = buildNativePreviewPlan(doc(clips, assets), 120, OPTIONS);
    expect(plan.audio.map((entry) => [entry.clipId, entry.lane, entry.timelineStart * 30, entry.duration * 30])).toEqual([
      ['left', 0, 0, 70],
      ['right', 1, 50, 70],
    ]);
    const right = plan.audio[1].volumePoints;
    expect(right[0]).toEqual([50 / 30, 0].map((value) => Math.round(value * 1e4) / 1e4));
    expect(right.at(-1)).toEqual([4, 1]);
    expect(right.length).toBeLessThan(71);
  });

  it('plays sound once when a video clip has its linked sound on a sound track', () => {
    const assets = [video('a', { audioStreams: 1 })];
    const clips = [clip('pic', 'a', 'v1', 0, 30, { linkGroupId: 'link_1' }), clip('snd', 'a', 'a1', 0, 30, { linkGroupId: 'link_1' })];
    expect(buildNativePreviewPlan(doc(clips, assets), 30, OPTIONS).audio.map((entry) => entry.clipId)).toEqual(['snd']);
    const muted = doc(clips, assets, { tracks: [track('v1', 'video'), track('a1', 'audio', { muted: true })] });
    expect(buildNativePreviewPlan(muted, 30, OPTIONS).audio).toEqual([]);
  });

  it('rebuilds the rows of a replaced clip object and reuses those of an unchanged one', () => {
    const animated = clip('c', 'a', 'v1', 0, 10, {
      motion: [
        { id: 'k1', frameOffset: 0, easing: 'linear', transform: { xPercent: 0 } },
        { id: 'k2', frameOffset: 10, easing: 'linear', transform: { xPercent: 10 } },
      ],
    });
    let calls = 0;
    const counting: PreviewPlanOptions = { ...OPTIONS, resolveTransform: (c, f) => (calls++, transformAtOffset(c, f - c.timelineStartFrame)) };
    const first = buildNativePreviewPlan(doc([animated], [video('a')]), 10, counting);
    expect(first.lanes[0].segments[0].transforms?.map((row) => row[1])).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
    const afterFirst = calls;
    buildNativePreviewPlan(doc([animated], [video('a')]), 10, counting);
    expect(calls).toBe(afterFirst);
    const replaced = { ...animated, motion: [animated.motion![0], { ...animated.motion![1], transform: { xPercent: 20 } }] };
    const second = buildNativePreviewPlan(doc([replaced], [video('a')]), 10, counting);
    expect(second.lanes[0].segments[0].transforms?.at(-1)?.[1]).toBe(20);
  });

  it('matches SDR output to the chosen viewer', () => {
    const plan = (colorStandard: unknown) => buildNativePreviewPlan(doc([], [], { colorStandard }), 30, OPTIONS);
    expect(plan({ transfer: 'rec709', viewer: 'tv', showOverRange: true })).toMatchObject({ viewTarget: 'tv', showOverRange: true });
    expect(plan(undefined)).toMatchObject({ viewTarget: 'mac', showOverRange: false });
    expect(plan({ transfer: 'hlg', viewer: 'tv' })).not.toHaveProperty('viewTarget');
  });
});

describe('simplifyGainPoints', () => {
  it.each([
    {
      points: [
        [0, 1],
        [1, 1.001],
        [2, 1],
      ],
      want: [
        [0, 1],
        [2, 1],
      ],
    },
    {
      points: [
        [0, 1],
        [1, 1.01],
        [2, 1],
      ],
      want: [
        [0, 1],
        [1, 1.01],
        [2, 1],
      ],
    },
    {
      points: [
        [0, 0],
        [1, 0.5],
        [2, 1],
        [3, 1],
      ],
      want: [
        [0, 0],
        [2, 1],
        [3, 1],
      ],
    },
    {
      points: [
        [0, 1],
        [0, 0.5],
        [1, 0.5],
      ],
      want: [
        [0, 1],
        [0, 0.5],
        [1, 0.5],
      ],
    },
    {
      points: [
        [0, 1],
        [1, 2],
      ],
      want: [
        [0, 1],
        [1, 2],
      ],
    },
  ] as { points: [number, number][]; want: [number, number][] }[])('$points', ({ points, want }) => {
    expect(simplifyGainPoints(points)).toEqual(want);
  });
});

describe('clips cut by preview chunks', () => {
  const exec = { type: 'plugin' as const, id: 'p', pluginId: 'exec.grain', enabled: true, params: {} };
  const chunked: PreviewPlanOptions = {
    ...OPTIONS,
    pluginPreviewFiles: {
      target: { status: 'none', rangeStart: 0, rangeEnd: 0, chunks: [{ status: 'ready', path: '/cache/t.mov', rangeStart: 0.5, rangeEnd: 1 }] },
      src: { status: 'none', rangeStart: 0, rangeEnd: 0, chunks: [{ status: 'ready', path: '/cache/s.mov', rangeStart: 0.5, rangeEnd: 1 }] },
    },
  };
  const clips = [
    clip('target', 'a', 'v1', 0, 60, { video: { effects: [exec] }, trackMatte: { sourceClipId: 'src', enabled: true, channel: 'luma' } }),
    clip('src', 'b', 'v2', 0, 60, { video: { effects: [exec] } }),
  ];

  it('matte every piece of the target and hide every piece of the source', () => {
    const plan = buildNativePreviewPlan(doc(clips, [video('a'), video('b')]), 60, chunked);
    expect(plan.lanes[0].segments.map((segment) => segment.path)).toEqual(['/m/a.mp4', '/cache/t.mov', '/m/a.mp4']);
    expect(plan.lanes[0].segments.map((segment) => segment.matte)).toEqual(Array(3).fill({ lane: 1, segment: 0, channel: 'luma', inverted: false }));
    expect(plan.instructions.map((instruction) => [instruction.start * 30, instruction.layers])).toEqual([
      [0, [[0, 0]]],
      [15, [[0, 1]]],
      [30, [[0, 2]]],
    ]);
  });
});
