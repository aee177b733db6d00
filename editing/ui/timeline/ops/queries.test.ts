import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { makeClip as clip, makeTracks } from './fixtures.ts';
import {
  bladeableClipIds,
  changesLockedTracks,
  clipGroupsInOrder,
  clipsFromFrame,
  clipsFromFrameOnUnlockedTracks,
  clipsInRange,
  expandWithLinkedClips,
  findTrackGapAt,
  isRangeClearOnTracks,
  isUnboundedSourceClip,
  linkedClipIds,
  listTrackGaps,
  lockedTrackMessage,
  matchFrameAt,
  mergeFrameRanges,
  nextCutFrame,
  previousCutFrame,
  resolveTrackIds,
  rippleTracksForClips,
  selectAfterEdit,
  sourceFrameAt,
  textLikeClipIds,
  touchesLockedTrack,
} from './index.ts';

const asset = (id: string, type: string): Asset => ({ id, type, name: id, path: '', fps: 30, durationFrames: 100 });

describe('link groups', () => {
  const clips = [
    clip('v', 'v1', 0, 0, 10, { assetId: 'm' }),
    clip('a', 'a1', 0, 0, 10, { assetId: 'm' }),
    clip('b', 'a2', 0, 0, 10, { assetId: 'm', linkGroupId: null }),
    clip('x', 'v2', 0, 0, 10, { linkGroupId: 'g' }),
    clip('y', 'a2', 20, 0, 10, { linkGroupId: 'g' }),
  ];

  it.each([
    ['an absent group pairs with same media on the other letter, never with an unlinked clip', 'v', ['v', 'a']],
    ['an explicit group takes every member', 'y', ['y', 'x']],
    ['null is alone', 'b', ['b']],
    ['a missing clip has none', 'zz', []],
  ])('%s', (_name, id, want) => {
    expect(linkedClipIds(clips, id)).toEqual(want);
  });

  it('expands the selection that holds the clip, else the clip alone, in document order', () => {
    expect(expandWithLinkedClips(clips, 'y', ['b', 'y'])).toEqual(['b', 'x', 'y']);
    expect(expandWithLinkedClips(clips, 'y', ['b'])).toEqual(['x', 'y']);
  });

  it('groups linked clips once, by start and top-most track', () => {
    expect(clipGroupsInOrder({ clips }).map((group) => group.ids)).toEqual([['x', 'y'], ['v', 'a'], ['b']]);
  });
});

describe('frames and tracks', () => {
  const project = {
    clips: [clip('s', 'v2', 0, 0, 30), clip('p', 'v1', 10, 5, 25, { speed: 2 }), clip('q', 'v1', 30, 0, 10)],
    tracks: makeTracks(['v2', 'v1', 'a1']),
    assets: [asset('asset_s', 'subtitle'), asset('asset_p', 'video'), asset('asset_q', 'video')],
  };

  it('finds the match frame on the highest-priority clip that is not a subtitle', () => {
    expect(matchFrameAt(project, 14)).toMatchObject({ clip: { id: 'p' }, sourceFrame: 13 });
    expect(matchFrameAt(project, 5)).toBeUndefined();
  });

  it('lists gaps between clips, and finds the lead-in only when asked about one track', () => {
    expect(listTrackGaps(project.clips)).toEqual([{ trackId: 'v1', startFrame: 20, endFrame: 30 }]);
    expect(findTrackGapAt(project.clips, 'v1', 4)).toEqual({ trackId: 'v1', startFrame: 0, endFrame: 10 });
    expect(findTrackGapAt(project.clips, 'v1', 25)).toEqual({ trackId: 'v1', startFrame: 20, endFrame: 30 });
    expect(findTrackGapAt(project.clips, 'v1', 35)).toBeUndefined();
    expect(isRangeClearOnTracks(project.clips, 20, 30, ['v1'])).toBe(true);
    expect(isRangeClearOnTracks(project.clips, 20, 31, ['v1'])).toBe(false);
    expect(isRangeClearOnTracks(project.clips, 20, 20, ['v1'])).toBe(false);
  });

  it('merges ranges that overlap or touch and drops empty ones', () => {
    expect(
      mergeFrameRanges([
        { startFrame: 20, endFrame: 30 },
        { startFrame: 5, endFrame: 5 },
        { startFrame: 10.4, endFrame: 20 },
        { startFrame: -3, endFrame: 2 },
      ]),
    ).toEqual([
      { startFrame: 0, endFrame: 2 },
      { startFrame: 10, endFrame: 30 },
    ]);
  });

  it('lists clips around a frame by start, then top-most track', () => {
    const ids = (clips: readonly { id: string }[]) => clips.map((entry) => entry.id);
    expect(ids(clipsInRange(project, 15, 32))).toEqual(['s', 'p', 'q']);
    expect(ids(clipsFromFrame(project, 20, 1))).toEqual(['s', 'q']);
    expect(ids(clipsFromFrame(project, 20, -1))).toEqual(['s', 'p']);
    expect(ids(clipsFromFrameOnUnlockedTracks({ ...project, tracks: makeTracks(['v2', 'v1', 'a1'], ['v2']) }, 0))).toEqual(['p', 'q']);
    expect(bladeableClipIds(project, ['p', 'q', 'p', 's'], 10)).toEqual(['s']);
  });

  it('holds the source frame inside the clip and its source range', () => {
    const [, p] = project.clips;
    expect(sourceFrameAt(project, p, 0)).toBe(5);
    expect(sourceFrameAt(project, p, 99)).toBe(23);
    expect(sourceFrameAt(project, project.clips[0], 3)).toBeUndefined();
  });

  it('finds cuts around a frame', () => {
    expect(nextCutFrame(project, 10)).toBe(20);
    expect(previousCutFrame(project, 10)).toBe(0);
    expect(nextCutFrame(project, 40)).toBeUndefined();
  });

  it('resolves tracks: given, else targeted, else v1 and a1', () => {
    expect(resolveTrackIds(project, ['v2'])).toEqual(['v2']);
    expect(resolveTrackIds(project)).toEqual(['v1', 'a1']);
    expect(resolveTrackIds({ tracks: makeTracks(['v2']).map((track) => ({ ...track, targeted: false })) })).toEqual(['v2']);
    expect(rippleTracksForClips(project, ['s'])).toEqual(['v2']);
    expect(rippleTracksForClips({ ...project, tracks: makeTracks(['v2', 'v1', 'a1'], ['a1']) }, ['s', 'p'])).toEqual(['v2', 'v1']);
  });

  it('selects the kept ids after a change, the preferred one first', () => {
    const changed = { clips: project.clips, changed: true };
    expect(selectAfterEdit(changed, ['zz', 'q', 'p'], 'p')).toMatchObject({ selectedClipId: 'p', selectedClipIds: ['q', 'p'] });
    expect(selectAfterEdit(changed, ['zz'])).toBe(changed);
    const unchanged = { clips: project.clips, changed: false };
    expect(selectAfterEdit(unchanged, ['p'])).toBe(unchanged);
  });
});

describe('clips without a media limit', () => {
  const generated = (kind?: string): Asset => ({ ...asset('g', 'generated'), ...(kind ? { generatedKind: kind } : {}) });
  it.each([
    ['a clip with text, even empty', clip('c', 'v1', 0, 0, 5, { text: '' }), asset('m', 'video'), 'v1', true],
    ['a picture', clip('c', 'v1', 0, 0, 5), asset('m', 'image'), 'v1', true],
    ['a subtitle', clip('c', 'v1', 0, 0, 5), asset('m', 'subtitle'), 'v1', true],
    ['generated text', clip('c', 'v1', 0, 0, 5), generated('text'), 'v1', true],
    ['generated without a kind on a picture track', clip('c', 'v1', 0, 0, 5), generated(), 'v1', true],
    ['generated without a kind on a sound track', clip('c', 'a1', 0, 0, 5), generated(), 'a1', false],
    ['generated music', clip('c', 'a1', 0, 0, 5), generated('music'), 'a1', false],
    ['a video', clip('c', 'v1', 0, 0, 5), asset('m', 'video'), 'v1', false],
  ])('%s: %s', (_name, target, media, trackId, unbounded) => {
    expect(isUnboundedSourceClip(target, media, makeTracks([trackId])[0])).toBe(unbounded);
  });

  it('counts text-like clips for the roll, and nothing else', () => {
    const project = {
      clips: [clip('t', 'v2', 0, 0, 5, { text: 'x' }), clip('s', 'v2', 5, 0, 5, { assetId: 'sub' }), clip('v', 'v1', 0, 0, 5, { assetId: 'vid' })],
      tracks: makeTracks(['v2', 'v1']),
      assets: [asset('sub', 'subtitle'), asset('vid', 'video')],
    };
    expect(textLikeClipIds(project, ['v', 's', 't'])).toEqual(['t', 's']);
  });
});

describe('lock rules', () => {
  const tracks = makeTracks(['v2', 'v1', 'a1'], ['v1', 'a1']);
  const clips = [clip('l', 'v1', 0, 0, 10), clip('f', 'v2', 0, 0, 10)];
  const project = { clips, tracks };

  it('sees a change, removal or addition on a locked track, not elsewhere', () => {
    expect(touchesLockedTrack(project, ['f'])).toBe(false);
    expect(touchesLockedTrack(project, ['f', 'l'])).toBe(true);
    expect(changesLockedTracks(project, [clips[0], { ...clips[1], timelineStartFrame: 40 }])).toBe(false);
    expect(changesLockedTracks(project, [{ ...clips[0] }, clips[1]])).toBe(false);
    expect(changesLockedTracks(project, [{ ...clips[0], label: 'x' }, clips[1]])).toBe(true);
    expect(changesLockedTracks(project, [clips[1]])).toBe(true);
    expect(changesLockedTracks(project, [...clips, clip('n', 'a1', 0, 0, 5)])).toBe(true);
    expect(changesLockedTracks(project, [clips[0], { ...clips[1], trackId: 'a1' }])).toBe(true);
  });

  it('names the locked tracks in capitals', () => {
    expect(lockedTrackMessage(project)).toBe('鎖定軌道不能修改：V1, A1。');
    expect(lockedTrackMessage(project, ['a1', 'v2'])).toBe('鎖定軌道不能修改：A1。');
    expect(lockedTrackMessage(project, ['v2'])).toBe('鎖定軌道不能修改。');
  });
});
