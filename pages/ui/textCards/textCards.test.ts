import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { factoryTracks, newTrack } from '../../../project/ui/model/tracks.ts';
import {
  stableKeyJson,
  textCardEligibility,
  textCardKey,
  textCardQueue,
  textCardSize,
  textHash53,
  transparentCutoutsAbove,
  videoTrackNumber,
  type TextCardProject,
} from './index.ts';

function title(id: string, start: number, frames: number, extra: Partial<Clip> = {}): Clip {
  return {
    id,
    assetId: 'text_1',
    trackId: 'v2',
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: frames,
    label: id,
    text: '標題',
    source: 'user',
    ...extra,
  } as Clip;
}

function project(clips: readonly Clip[], extra: Partial<TextCardProject> = {}): TextCardProject {
  const tracks = [...factoryTracks(), newTrack('v2'), newTrack('v3')];
  const assets = [{ id: 'sub_1', type: 'subtitle', name: 'cues', path: '/s.srt', fps: 30, durationFrames: 1 }] as Asset[];
  return { fps: 30, styleGuide: { aspectRatio: '16:9' }, tracks, assets, clips, ...extra };
}

/** A video clip on a higher track with a transparent person cut-out whose matte covers its source. */
function cutoutClip(trackId: string, start: number, frames: number, matte: object = { path: '/m.mov', sourceInFrame: 0, sourceOutFrame: 1000 }): Clip {
  return {
    id: `cut_${trackId}`,
    assetId: 'video_1',
    trackId,
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: frames,
    label: 'person',
    source: 'user',
    video: { effects: [{ type: 'personCutout', id: 'person-cutout', enabled: true, background: 'transparent', matte }] },
  } as Clip;
}

describe('stableKeyJson and textHash53', () => {
  it.each<[unknown, string]>([
    [{ b: 1, a: undefined, c: [undefined] }, '{"b":1,"c":[null]}'],
    [undefined, 'null'],
    [{ z: { y: 'é', x: [1, true, null] }, A: 0 }, '{"A":0,"z":{"x":[1,true,null],"y":"é"}}'],
    ['a"b', '"a\\"b"'],
  ])('serialises %j as %s', (value, text) => {
    expect(stableKeyJson(value)).toBe(text);
  });

  it('does not depend on the order in which keys were written', () => {
    expect(stableKeyJson({ a: 1, b: { c: 2, d: 3 } })).toBe(stableKeyJson({ b: { d: 3, c: 2 }, a: 1 }));
  });

  // The published values of this hash at seed 0.
  it.each<[string, number]>([
    ['a', 7929297801672961],
    ['revenge', 4051478007546757],
    ['revenue', 8309097637345594],
  ])('hashes %s', (text, hash) => {
    expect(textHash53(text, 0)).toBe(hash);
  });

  it('gives different hashes for different seeds', () => {
    expect(textHash53('標題', 1)).not.toBe(textHash53('標題', 7));
    expect(textHash53('標題', 1)).toBeLessThan(2 ** 53);
  });
});

describe('textCardSize', () => {
  it.each<[object, { width: number; height: number }]>([
    [{ aspectRatio: '16:9' }, { width: 1920, height: 1080 }],
    [{ aspectRatio: '9:16' }, { width: 1080, height: 1920 }],
    [
      { aspectRatio: 'custom', canvasSize: { width: 1000, height: 1000 } },
      { width: 1000, height: 1000 },
    ],
    [{ aspectRatio: '2.39:1' }, { width: 1920, height: 804 }],
  ])('%j gives a card of %j', (styleGuide, size) => {
    expect(textCardSize({ styleGuide })).toMatchObject(size);
  });
});

describe('textCardKey', () => {
  const base = title('clip_a', 30, 90, { textStyle: { fontSize: 120 } as Clip['textStyle'] });
  const key = textCardKey(project([base]), base);

  it('has the versioned form', () => {
    expect(key).toMatch(/^tc16-[0-9a-z]+-[0-9a-z]+$/);
  });

  it.each<[string, Partial<Clip>]>([
    ['moving it 100 frames later', { timelineStartFrame: 130 }],
    ['moving it to another track', { trackId: 'v3' }],
    ['renaming its label', { label: '新名字' }],
    ['a new id and link group', { id: 'clip_b', linkGroupId: 'g1' }],
    ['a sound and transitions', { textSound: { soundId: 'ding' }, transition: { type: 'dissolve', durationFrames: 10 } }],
  ])('stays the same after %s', (_name, change) => {
    const changed = { ...base, ...change };
    expect(textCardKey(project([changed]), changed)).toBe(key);
  });

  it.each<[string, Partial<Clip>]>([
    ['one letter of its text', { text: '標顥' }],
    ['its font size', { textStyle: { fontSize: 121 } as Clip['textStyle'] }],
    ['its length', { sourceOutFrame: 91 }],
    ['its speed', { speed: 2 }],
  ])('changes with %s', (_name, change) => {
    const changed = { ...base, ...change };
    expect(textCardKey(project([changed]), changed)).not.toBe(key);
  });

  it('changes with the project frame rate and canvas', () => {
    expect(textCardKey(project([base], { fps: 25 }), base)).not.toBe(key);
    expect(textCardKey(project([base], { styleGuide: { aspectRatio: '9:16' } }), base)).not.toBe(key);
  });
});

describe('textCardEligibility', () => {
  it.each<[string, Partial<Clip>, string | undefined]>([
    ['a plain title', {}, undefined],
    ['a clip without text', { text: undefined }, 'not-text'],
    ['blank text', { text: '  \n' }, 'not-text'],
    ['text on a sound track', { trackId: 'a1' }, 'not-text'],
    ['a subtitle cue', { assetId: 'sub_1' }, 'subtitle'],
    ['a disabled clip that also has a dynamic caption', { disabled: true, dynamicCaption: { mode: 'karaoke' } }, 'disabled'],
    ['a dynamic caption', { dynamicCaption: { mode: 'karaoke' } }, 'dynamic-caption'],
    ['an enabled media fill', { textStyle: { mediaFill: { enabled: true, assetId: 'v' } } as unknown as Clip['textStyle'] }, 'media-fill'],
    ['a switched-off media fill', { textStyle: { mediaFill: { enabled: false } } as unknown as Clip['textStyle'] }, undefined],
    ['a graphic layer with a media fill', { textGraphicLayers: [{ id: 'l', style: { mediaFill: { enabled: true } } }] }, 'media-fill'],
    ['text tracking', { textTracking: { targetClipId: 'c', enabled: false } as unknown as Clip['textTracking'] }, 'text-tracking'],
    ['its own track matte', { trackMatte: { sourceClipId: 'x', enabled: true } as unknown as Clip['trackMatte'] }, 'track-matte'],
    ['exactly 120 seconds', { sourceOutFrame: 3600 }, undefined],
    ['one frame more', { sourceOutFrame: 3601 }, 'too-long'],
  ])('%s → %s', (_name, change, reason) => {
    const clip = title('clip_a', 0, 90, change);
    expect(textCardEligibility(project([clip]), clip)).toBe(reason);
  });

  it('refuses the source clip of another clip’s track matte', () => {
    const source = title('clip_src', 0, 30);
    const user = { ...cutoutClip('v3', 0, 30), id: 'clip_user', video: undefined, trackMatte: { sourceClipId: 'clip_src', enabled: true } } as Clip;
    expect(textCardEligibility(project([source, user]), source)).toBe('track-matte');
  });

  it('counts the length limit at 30 fps when the rate is 0 or missing', () => {
    const clip = title('clip_a', 0, 3601);
    expect(textCardEligibility(project([clip], { fps: 0 }), clip)).toBe('too-long');
    expect(textCardEligibility(project([clip], { fps: undefined }), clip)).toBe('too-long');
    expect(textCardEligibility(project([clip], { fps: 60 }), clip)).toBeUndefined();
  });

  it('caches a subtitle cue only under a transparent cut-out on a higher track that overlaps it', () => {
    const cue = title('cue', 100, 50, { assetId: 'sub_1', trackId: 'v2' });
    expect(textCardEligibility(project([cue, cutoutClip('v3', 140, 30)]), cue)).toBeUndefined();
    expect(textCardEligibility(project([cue, cutoutClip('v3', 150, 30)]), cue)).toBe('subtitle');
    expect(textCardEligibility(project([cue, cutoutClip('v1', 100, 50)]), cue)).toBe('subtitle');
  });
});

describe('transparentCutoutsAbove', () => {
  const cue = title('cue', 100, 50, { trackId: 'v1' });

  it('lists the usable cut-outs above, lowest track first', () => {
    const higher = cutoutClip('v3', 90, 30);
    const lower = cutoutClip('v2', 120, 30);
    expect(transparentCutoutsAbove(project([cue, higher, lower]), cue).map((clip) => clip.id)).toEqual(['cut_v2', 'cut_v3']);
  });

  it.each<[string, Clip]>([
    ['a disabled clip', { ...cutoutClip('v2', 100, 50), disabled: true }],
    ['a clip with text', { ...cutoutClip('v2', 100, 50), text: 'x' }],
    ['a matte that does not cover the source range', cutoutClip('v2', 100, 50, { path: '/m.mov', sourceInFrame: 5, sourceOutFrame: 1000 })],
    ['a matte without a file', cutoutClip('v2', 100, 50, { path: '', sourceInFrame: 0, sourceOutFrame: 1000 })],
    [
      'a switched-off cut-out',
      {
        ...cutoutClip('v2', 100, 50),
        video: {
          effects: [
            { type: 'personCutout', id: 'person-cutout', enabled: false, background: 'transparent', matte: { path: '/m', sourceInFrame: 0, sourceOutFrame: 99 } },
          ],
        },
      } as Clip,
    ],
    ['a clip that ends where the cue starts', cutoutClip('v2', 70, 30)],
  ])('leaves out %s', (_name, other) => {
    expect(transparentCutoutsAbove(project([cue, other]), cue)).toEqual([]);
  });

  it.each<[unknown, number]>([
    ['v3', 3],
    ['v12', 12],
    ['a1', 0],
    ['v', 0],
    [undefined, 0],
  ])('videoTrackNumber(%j) is %d', (id, number) => {
    expect(videoTrackNumber(id)).toBe(number);
  });
});

describe('textCardQueue', () => {
  // The playhead at 100 lies inside the first clip; the second starts 10 frames ahead; the third
  // ended 4 frames before it (distance 2 × 4 + 1 = 9).
  const first = title('first', 90, 20);
  const second = title('second', 110, 20);
  const third = title('third', 50, 46);

  it('puts the clip under the playhead first, then by distance, behind counting double', () => {
    const queue = textCardQueue(project([second, third, first]), 100);
    expect(queue.map((item) => item.clipId)).toEqual(['first', 'third', 'second']);
    expect(queue[0]).toMatchObject({ width: 1920, height: 1080, fullWidth: 3840, fullHeight: 2160, frames: 20 });
    expect(queue[0].key).toBe(textCardKey(project([first]), first));
  });

  it('puts clips with a transition before the others', () => {
    const withTransition = { ...second, transitionOut: { type: 'dissolve', durationFrames: 10 } } as Clip;
    expect(textCardQueue(project([withTransition, third, first]), 100).map((item) => item.clipId)).toEqual(['first', 'second', 'third']);
  });

  it('leaves out clips that are not eligible and keeps project order on a tie', () => {
    const a = title('a', 200, 10);
    const b = title('b', 200, 10, { trackId: 'v3' });
    const off = title('off', 200, 10, { disabled: true });
    expect(textCardQueue(project([b, off, a]), 0).map((item) => item.clipId)).toEqual(['b', 'a']);
  });
});

describe('text card key: what the picture depends on beyond the record', () => {
  const sparkle = { goldDust: { enabled: true, amount: 40, opacity: 1, spread: 1 } };

  it('keys the id of clips whose gold dust or twinkle it seeds, and only those', () => {
    const doc = project([]);
    const plainA = title('a', 0, 30);
    const plainB = title('b', 0, 30);
    expect(textCardKey(doc, plainA)).toBe(textCardKey(doc, plainB));
    const dustA = title('a', 0, 30, { textStyle: sparkle } as Partial<Clip>);
    const dustB = title('b', 0, 30, { textStyle: sparkle } as Partial<Clip>);
    expect(textCardKey(doc, dustA)).not.toBe(textCardKey(doc, dustB));
    const twinkle = { loopAnimation: { enabled: true, type: 'twinkle' } };
    expect(textCardKey(doc, title('a', 0, 30, twinkle))).not.toBe(textCardKey(doc, title('b', 0, 30, twinkle)));
    // Moving a seeded clip keeps its key.
    expect(textCardKey(doc, { ...dustA, timelineStartFrame: 90 })).toBe(textCardKey(doc, dustA));
  });

  it('keys the fonts a card could not draw, so a card made without its font is not reused once it is there', () => {
    const doc = project([]);
    const clip = title('a', 0, 30, { textStyle: { fontFamily: '"jf-openhuninn-2.1", PingFang TC, sans-serif' } } as Partial<Clip>);
    const installed = textCardKey(doc, clip, () => true);
    const missing = textCardKey(doc, clip, (family) => family !== 'jf-openhuninn-2.1');
    expect(missing).not.toBe(installed);
    expect(installed).toBe(textCardKey(doc, clip));
  });
});
