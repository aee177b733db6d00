import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { factoryTracks, newTrack } from '../../../project/ui/model/tracks.ts';
import { buildTextSoundExport, hasTextSound, normalizeTextSound, prepareTextSoundExports, textSoundHits, textSoundLabel, type TextSoundProject } from './index.ts';

function clip(text: unknown, textSound: unknown, extra: Partial<Clip> = {}): Clip {
  return {
    id: 'clip_t',
    assetId: 'text_1',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label: 'Label',
    source: 'user',
    text,
    textSound,
    ...extra,
  } as Clip;
}

const enter = (fields: object) => ({ enterAnimation: { enabled: true, type: 'fadeIn', ...fields } });

describe('normalizeTextSound', () => {
  it.each<[unknown, unknown]>([
    ['pop', undefined],
    [{}, { enabled: true, source: 'builtin', soundId: 'pop', volume: 0.8, mode: 'start' }],
    [
      { enabled: false, soundId: 'boing', volume: '1.5', mode: 'perChar', offsetSeconds: -7.777 },
      { enabled: false, source: 'builtin', soundId: 'boing', volume: 1, mode: 'perChar', offsetSeconds: -5 },
    ],
    [
      { source: 'asset', assetId: '  a1 ', soundId: 'ding', offsetSeconds: 0.126 },
      { enabled: true, source: 'asset', assetId: 'a1', volume: 0.8, mode: 'start', offsetSeconds: 0.13 },
    ],
    [
      { soundId: 'bang', volume: null, offsetSeconds: 'x' },
      { enabled: true, source: 'builtin', soundId: 'pop', volume: 0.8, mode: 'start' },
    ],
  ])('%j → %j', (stored, want) => {
    expect(normalizeTextSound(stored)).toEqual(want);
  });

  it('has a sound unless it is missing or switched off', () => {
    expect([clip('a', {}), clip('a', { enabled: false }), clip('a', undefined), clip('a', 'pop')].map(hasTextSound)).toEqual([true, false, false, false]);
  });
});

describe('textSoundHits', () => {
  it.each<[string, Clip, number, number[]]>([
    ['a start sound', clip('你好', { offsetSeconds: 0.5 }), 30, [15]],
    ['a start sound before the clip', clip('你好', { offsetSeconds: -0.1 }), 30, [-3]],
    ['a per-character sound on one visible character', clip(' 好 ', { mode: 'perChar' }), 30, [0]],
    ['a switched-off sound', clip('你好', { enabled: false }), 30, []],
    ['no frame rate', clip('你好', {}), 0, []],
    // 8 characters, 0.6 s enter: min(8, 14, floor(0.6 / 0.07) + 1 = 9) = 8 hits over 0.6 s.
    ['8 characters over a 0.6 s enter', clip('一二三四五六七八', { mode: 'perChar' }, enter({ duration: 0.6 })), 100, [0, 9, 17, 26, 34, 43, 51, 60]],
    // 30 characters, 0.6 s enter: 9 hits.
    ['30 characters over a 0.6 s enter', clip('字'.repeat(30), { mode: 'perChar' }, enter({ duration: 0.6 })), 120, [0, 9, 18, 27, 36, 45, 54, 63, 72]],
    // Without an enter the span is max(0.4, 40 × 0.08) = 3.2 s, and the hits stop at 14.
    ['a long text without an enter', clip('a'.repeat(40), { mode: 'perChar' }), 10, [0, 2, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 30, 32]],
    [
      'the enter delay and start and the offset',
      clip('abc', { mode: 'perChar', offsetSeconds: 0.1 }, enter({ delay: 0.5, startOffset: 0.4, duration: 0.2 })),
      10,
      [10, 11, 12],
    ],
    ['the label when the text is missing', clip(undefined, { mode: 'perChar' }, { label: 'ab' }), 10, [0, 4]],
    // 0.35 s is exactly five gaps of 0.07 s: six hits, although 0.35 / 0.07 computes just below 5.
    ['a span of whole gaps', clip('abcdefgh', { mode: 'perChar' }, enter({ duration: 0.35 })), 100, [0, 7, 14, 21, 28, 35]],
    ['merged repeated frames at a low rate', clip('abcdef', { mode: 'perChar' }, enter({ duration: 0.35 })), 2, [0, 1]],
  ])('%s', (_name, subject, fps, hits) => {
    const got = textSoundHits(subject, fps);
    expect(got).toEqual(hits);
    expect(got.length).toBeLessThanOrEqual(14);
  });
});

describe('buildTextSoundExport', () => {
  const assets = [
    { id: 'aud', type: 'audio', name: 'ding', path: 'media/ding.wav', fps: 30, durationFrames: 10 },
    { id: 'src', type: 'audio', name: 'pop', path: 'generated://x', sourcePath: '/abs/pop.wav', fps: 30, durationFrames: 10 },
    { id: 'vid', type: 'video', name: 'clip', path: '/v.mp4', fps: 30, durationFrames: 10 },
  ] as Asset[];

  it.each<[string, unknown, unknown]>([
    ['a built-in sound', { soundId: 'whoosh', volume: 0.5 }, { builtinId: 'whoosh', volume: 0.5, hitOffsetsFrames: [0] }],
    [
      'an audio asset, resolved against the project folder',
      { source: 'asset', assetId: 'aud' },
      { assetPath: '/proj/media/ding.wav', volume: 0.8, hitOffsetsFrames: [0] },
    ],
    ['an asset whose own path is not a file', { source: 'asset', assetId: 'src' }, { assetPath: '/abs/pop.wav', volume: 0.8, hitOffsetsFrames: [0] }],
    ['an asset that is not audio', { source: 'asset', assetId: 'vid' }, undefined],
    ['a missing asset', { source: 'asset', assetId: 'gone' }, undefined],
    ['an asset sound without an asset id', { source: 'asset' }, undefined],
    ['a switched-off sound', { enabled: false }, undefined],
  ])('%s', (_name, sound, want) => {
    expect(buildTextSoundExport(clip('你好', sound), 30, assets, '/proj')).toEqual(want);
  });
});

describe('prepareTextSoundExports', () => {
  const tracks = [...factoryTracks(), { ...newTrack('v2'), muted: true }];
  const project = (clips: Clip[]): TextSoundProject => ({ fps: 30, tracks, clips, assets: [] });

  it('adds export records to sounding clips on tracks that are not muted', () => {
    const heard = clip('你好', {});
    const muted = { ...clip('你好', {}), id: 'muted', trackId: 'v2' } as Clip;
    const silent = { ...clip('你好', undefined), id: 'silent' } as Clip;
    const prepared = prepareTextSoundExports(project([heard, muted, silent]));
    expect(prepared.clips[0].textSoundExport).toEqual({ builtinId: 'pop', volume: 0.8, hitOffsetsFrames: [0] });
    expect(prepared.clips[1]).toBe(muted);
    expect(prepared.clips[2]).toBe(silent);
  });

  it('hands back the same project when no clip changes, also for a sound that cannot be exported', () => {
    const source = project([clip('你好', { source: 'asset', assetId: 'gone' }), { ...clip('x', undefined), id: 'plain' } as Clip]);
    expect(prepareTextSoundExports(source)).toBe(source);
  });
});

describe('textSoundLabel', () => {
  const assets = [{ id: 'aud', name: '拍手' }];
  it.each<[string, unknown, string]>([
    ['no sound', undefined, '無'],
    ['a switched-off sound', { soundId: 'ding', enabled: false }, '無'],
    ['a built-in sound', { soundId: 'boing' }, '噗'],
    ['the default sound', {}, '啵'],
    ['an audio asset by its name', { source: 'asset', assetId: 'aud' }, '拍手'],
    ['an asset that is gone', { source: 'asset', assetId: 'gone' }, '自選音檔'],
  ])('%s', (_name, sound, label) => {
    expect(textSoundLabel(sound, assets)).toBe(label);
  });
});
