import { describe, expect, it } from 'vitest';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import { makeClip as clip, makeTracks } from './fixtures.ts';
import {
  changeClipsSpeed,
  closeGapAtFrame,
  copyClips,
  defaultTextTrack,
  deleteClips,
  duplicateClips,
  insertGap,
  insertMoveClips,
  liftRange,
  mergeFrameRanges,
  moveClips,
  moveClipsByTrackOffset,
  moveClipsToTrack,
  overwriteRange,
  pasteClips,
  planClipsTrackMove,
  rippleDeleteClips,
  rippleDeleteRange,
  rippleDeleteRanges,
  rippleTrimToFrame,
  rollEditAtFrame,
  shiftClips,
  slideClips,
  slipClips,
  splitClipsAtFrame,
  trimClipEnd,
  trimClipStart,
  trimClipsToFrame,
  type EditResult,
} from './index.ts';
import type { Clip } from './types.ts';

const tracks = makeTracks(['v2', 'v1', 'a1', 'a2']);
const lockedV2 = makeTracks(['v2', 'v1', 'a1', 'a2'], ['v2']);
const withText = [...tracks, { id: 't1', type: 'text' as const, name: 'T1', solo: false }];

/** v1: a 0..10, b 10..20, c 30..40; a1: s (linked to b) 10..20. */
const base: readonly Clip[] = [
  clip('a', 'v1', 0, 0, 10),
  clip('b', 'v1', 10, 20, 30, { linkGroupId: 'g' }),
  clip('c', 'v1', 30, 0, 10),
  clip('s', 'a1', 10, 20, 30, { linkGroupId: 'g' }),
];

function find(result: EditResult, id: string): Clip {
  const found = result.clips.find((candidate) => candidate.id === id);
  if (!found) throw new Error(`no clip ${id} in ${result.clips.map((entry) => entry.id).join(', ')}`);
  return found;
}

const span = (entry: Clip) => [entry.timelineStartFrame, clipEndFrame(entry), entry.sourceInFrame, entry.sourceOutFrame];

describe('every refusal keeps the list and says why', () => {
  const negative = [clip('n', 'v1', -5, 0, 10)];
  const slowClip = [clip('slow', 'v1', 0, 0, 5, { speed: 0.5 }), clip('next', 'v1', 10, 0, 5)];
  const quarter = [clip('q', 'v1', 0, 0, 20, { speed: 0.25 })];
  const broken = [clip('x', 'v1', 10, 0, 10), clip('y', 'v1', 12, 0, 10)];
  const rounding = [clip('slow', 'v1', 0, 0, 8, { speed: 0.75 }), clip('next', 'v1', 11, 0, 5)];
  const cases: [string, readonly Clip[], (clips: readonly Clip[]) => EditResult, string][] = [
    ['moves is empty', base, (c) => moveClips(c, [], tracks), 'moves is empty'],
    ['move without clip id', base, (c) => moveClips(c, [{ clipId: ' ', toFrame: 1 }], tracks), 'move clipId is required'],
    ['move without target', base, (c) => moveClips(c, [{ clipId: 'a' }], tracks), 'move requires toFrame or toTrackId'],
    ['move listed twice', base, (c) => moveClips(c, [{ clipId: 'a', toFrame: 50 }, { clipId: 'a', toFrame: 60 }], tracks), 'duplicate move for a'],
    ['move of a missing clip', base, (c) => moveClips(c, [{ clipId: 'zz', toFrame: 1 }], tracks), 'clip not found: zz'],
    ['move from an unknown track', [clip('u', 'x9', 0, 0, 5)], (c) => moveClips(c, [{ clipId: 'u', toFrame: 9 }], tracks), 'track not found: x9'],
    ['move to an unknown track', base, (c) => moveClips(c, [{ clipId: 'a', toTrackId: 'v9' }], tracks), 'target track not found: v9'],
    ['move off a locked track', [clip('l', 'v2', 0, 0, 5)], (c) => moveClips(c, [{ clipId: 'l', toFrame: 50 }], lockedV2), 'source track is locked: v2'],
    ['move onto a locked track', base, (c) => moveClips(c, [{ clipId: 'a', toTrackId: 'v2' }], lockedV2), 'target track is locked: v2'],
    ['picture onto sound', base, (c) => moveClips(c, [{ clipId: 'a', toTrackId: 'a2' }], tracks), 'target track type mismatch: a2'],
    ['move into a neighbour', base, (c) => moveClips(c, [{ clipId: 'a', toFrame: 25 }], tracks), 'clip overlaps c'],
    ['move in place', base, (c) => moveClips(c, [{ clipId: 'a', toFrame: 0 }], tracks), 'moves do not change clips'],
    ['overwrite with moved clips on one another', base, (c) => moveClips(c, [{ clipId: 'a', toFrame: 50 }, { clipId: 'c', toFrame: 55 }], tracks, { overwrite: true }), 'moved clips overlap: clip overlaps c'],
    ['requests is empty', base, (c) => duplicateClips(c, [], tracks, 1), 'requests is empty'],
    ['duplicate without clip id', base, (c) => duplicateClips(c, [{ clipId: '' }], tracks, 1), 'duplicate clipId is required'],
    ['duplicate without target', base, (c) => duplicateClips(c, [{ clipId: 'a' }], tracks, 1), 'duplicate requires toFrame or toTrackId'],
    ['duplicate listed twice', base, (c) => duplicateClips(c, [{ clipId: 'a', toFrame: 50 }, { clipId: 'a', toFrame: 70 }], tracks, 1), 'duplicate request for a'],
    ['duplicate of a clip before frame 0', negative, (c) => duplicateClips(c, [{ clipId: 'n', toTrackId: 'v2' }], tracks, 1), 'timelineStartFrame must be non-negative'],
    ['insert move of a missing clip', base, (c) => insertMoveClips(c, [{ clipId: 'zz', toFrame: 1 }], tracks), 'clip not found: zz'],
    ['insert move to an unknown track', base, (c) => insertMoveClips(c, [{ clipId: 'a', toTrackId: 'v9' }], tracks), 'track not found'],
    ['track move of a missing anchor', base, (c) => moveClipsToTrack(c, ['a'], tracks, 'zz', 'v2'), 'clip not found'],
    ['track move to an unknown track', base, (c) => moveClipsToTrack(c, ['a'], tracks, 'a', 'v9'), 'track not found'],
    ['track move to sound', base, (c) => moveClipsToTrack(c, ['a'], tracks, 'a', 'a1'), 'target track type mismatch'],
    ['track move to a locked track', base, (c) => moveClipsToTrack(c, ['a'], lockedV2, 'a', 'v2'), 'target track is locked'],
    ['track move to its own track', base, (c) => moveClipsToTrack(c, ['a'], tracks, 'a', 'v1'), 'trackDelta is 0'],
    ['track offset past the top', base, (c) => moveClipsByTrackOffset(c, ['a'], tracks, 'a', -2), 'target track out of range'],
    ['track move with only sound selected', base, (c) => moveClipsToTrack(c, ['s'], tracks, 'a', 'v2'), 'no compatible selected clips'],
    ['split of a missing clip', base, (c) => splitClipsAtFrame(c, ['zz'], 5), 'clip not found'],
    ['split outside the clip', base, (c) => splitClipsAtFrame(c, ['a', 'b'], 5), 'playhead must be inside selected clip'],
    ['split leaving an empty left part', quarter, (c) => splitClipsAtFrame(c, ['q'], 1), 'clip duration must be positive'],
    ['delete nothing', base, (c) => deleteClips(c, []), 'clipIds is empty'],
    ['delete missing clips', base, (c) => deleteClips(c, ['zz']), 'clips not found'],
    ['ripple delete of missing clips', base, (c) => rippleDeleteClips(c, ['zz']), 'clips not found'],
    ['ripple delete of an empty stretch', base, (c) => rippleDeleteRange(c, 50, 60, ['v1']), 'range did not affect clips'],
    ['ripple delete of no ranges', base, (c) => rippleDeleteRanges(c, [{ startFrame: 5, endFrame: 5 }]), 'ranges is empty'],
    ['ripple delete of empty stretches', base, (c) => rippleDeleteRanges(c, [{ startFrame: 50, endFrame: 60 }], ['v1']), 'ranges did not affect clips'],
    ['lift of an empty stretch', base, (c) => liftRange(c, 45, 50), 'range did not affect clips'],
    // At 0.75 the last two frames of an 11-frame clip keep 2 source frames, which last 3 frames.
    ['lift whose kept tail grows by rounding', rounding, (c) => liftRange(c, 0, 9), 'clip overlaps next'],
    ['ripple delete whose kept tail grows by rounding', rounding, (c) => rippleDeleteRange(c, 0, 9), 'clip overlaps next'],
    ['overwrite of an empty stretch', base, (c) => overwriteRange(c, 45, 50), 'range did not affect clips'],
    ['overwrite whose kept tail grows by rounding', slowClip, (c) => overwriteRange(c, 0, 9, ['v1']), 'overwriting range would overlap clips'],
    ['gap after every clip', base, (c) => insertGap(c, 45, 5), 'gap has no clips to shift'],
    ['gap in a timeline that already overlaps', broken, (c) => insertGap(c, 5, 5), 'inserting gap would overlap clips'],
    ['close gap off any gap', base, (c) => closeGapAtFrame(c, 5), 'frame is not inside a timeline gap'],
    ['close gap into another track', [...base, clip('w1', 'v2', 0, 0, 26), clip('w2', 'v2', 30, 0, 5)], (c) => closeGapAtFrame(c, 25, []), 'closing gap would overlap clips'],
    ['trim of a missing clip', base, (c) => trimClipStart(c, 'zz', 5), 'clip not found'],
    ['trim end into a neighbour', [clip('p', 'v1', 0, 0, 10), clip('q', 'v1', 12, 0, 10)], (c) => trimClipEnd(c, 'p', 20), 'clip overlaps q'],
    ['batch trim stops at a missing clip', base, (c) => trimClipsToFrame(c, ['a', 'zz'], 'end', 5), 'clip not found'],
    ['slip by 0', base, (c) => slipClips(c, ['a'], 0.4), 'frameDelta is 0'],
    ['slip of a missing clip', base, (c) => slipClips(c, ['zz'], 3), 'clip not found'],
    ['slip past the source start', base, (c) => slipClips(c, ['a'], -3), 'slip is at media boundary'],
    ['slide by 0', base, (c) => slideClips(c, ['b'], 0), 'frameDelta is 0'],
    ['slide of a missing clip', base, (c) => slideClips(c, ['zz'], 2), 'clip not found'],
    ['slide of two clips on one track', base, (c) => slideClips(c, ['a', 'b'], 2), 'slide supports one selected clip per track'],
    ['slide across a one-frame gap', [clip('p', 'v1', 0, 0, 10), clip('m', 'v1', 11, 0, 10), clip('n', 'v1', 21, 5, 10)], (c) => slideClips(c, ['m'], 2), 'selected clip must have adjacent clips on both sides'],
    ['slide when the next clip has no head room', [clip('p', 'v1', 0, 0, 10), clip('m', 'v1', 10, 0, 10), clip('n', 'v1', 20, 0, 10)], (c) => slideClips(c, ['m'], -2), 'slide is at media boundary'],
    ['ripple trim with the playhead outside', base, (c) => rippleTrimToFrame(c, ['b'], 'start', 25), 'playhead must be inside selected clips'],
    ['ripple trim of a missing clip', base, (c) => rippleTrimToFrame(c, ['zz'], 'end', 5), 'clip not found'],
    ['roll by 0', base, (c) => rollEditAtFrame({ clips: c, frame: 10, deltaFrames: 0.3 }), 'frameDelta is 0'],
    ['roll where nothing touches', base, (c) => rollEditAtFrame({ clips: c, frame: 25, deltaFrames: 2 }), 'no edit point at frame'],
    ['roll at the source-in boundary', [clip('l', 'v1', 0, 0, 10), clip('r', 'v1', 10, 0, 10)], (c) => rollEditAtFrame({ clips: c, frame: 10, deltaFrames: -1, selectedClipIds: ['l'], anchorTrackIds: ['v1'] }), 'rolling edit is at media boundary'],
    ['roll on a locked track', [clip('l1', 'v2', 0, 0, 10), clip('l2', 'v2', 10, 5, 15)], (c) => rollEditAtFrame({ clips: c, tracks: lockedV2, frame: 10, deltaFrames: 2 }), 'target track is locked'],
    ['speed change of a missing clip', base, (c) => changeClipsSpeed(c, ['zz'], 2), 'clip not found'],
  ];

  it.each(cases)('%s', (_name, clips, run, reason) => {
    const result = run(clips);
    expect(result.reason).toBe(reason);
    expect(result.changed).toBe(false);
    expect(result.clips).toBe(clips);
  });
});

describe('cuts and ranges', () => {
  it('splits a 2x clip into 40 source frames on each side, right pieces of linked clips sharing one group', () => {
    const clips = [clip('v', 'v1', 0, 0, 100, { speed: 2, linkGroupId: 'g' }), clip('s', 'a1', 0, 0, 100, { speed: 2, linkGroupId: 'g' })];
    const result = splitClipsAtFrame(clips, ['v', 's'], 20);
    expect(result.changed).toBe(true);
    expect(find(result, 'v').sourceOutFrame).toBe(40);
    expect(find(result, 'v').linkGroupId).toBe('g');
    const rights = result.selectedClipIds ?? [];
    expect(rights).toHaveLength(2);
    expect(new Set(rights).size).toBe(2);
    for (const id of rights) {
      expect(find(result, id)).toMatchObject({ sourceInFrame: 40, sourceOutFrame: 100, timelineStartFrame: 20, linkGroupId: 'g_right_20' });
    }
    expect(find(result, rights[0]).label).toBe('v split');
    expect(result.selectedClipId).toBe(rights[0]);
  });

  it('never gives two pieces the same id, even when the id maker repeats itself', () => {
    const clips = [clip('x', 'v1', 0, 0, 10), clip('y', 'v2', 0, 0, 10), clip('clip_7', 'a2', 0, 0, 10)];
    const result = splitClipsAtFrame(clips, ['x', 'y', 'clip_7'], 5, () => 'clip_7');
    const ids = result.clips.map((entry) => entry.id);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it('ripple delete on v1 also cuts the linked a1 clip and pulls later clips in', () => {
    const result = rippleDeleteRange(base, 12, 18, ['v1']);
    expect(span(find(result, 'b'))).toEqual([10, 12, 20, 22]);
    expect(span(find(result, 's'))).toEqual([10, 12, 20, 22]);
    expect(span(find(result, 'b_after_18'))).toEqual([12, 14, 28, 30]);
    expect(span(find(result, 's_after_18'))).toEqual([12, 14, 28, 30]);
    expect(find(result, 'b_after_18').linkGroupId).toBe('g_right_18');
    expect(find(result, 'c').timelineStartFrame).toBe(24);
  });

  it('ripple delete on v2 moves the sound partners of v2 clips but not unlinked clips of other tracks', () => {
    const clips = [
      clip('p', 'v2', 0, 0, 10, { linkGroupId: 'k' }),
      clip('q', 'v2', 20, 0, 10, { linkGroupId: 'k2' }),
      clip('ps', 'a1', 0, 0, 10, { linkGroupId: 'k' }),
      clip('qs', 'a1', 20, 0, 10, { linkGroupId: 'k2' }),
      clip('other', 'v1', 20, 0, 10),
    ];
    const result = rippleDeleteRange(clips, 5, 10, ['v2']);
    expect(span(find(result, 'ps'))).toEqual([0, 5, 0, 5]);
    expect(find(result, 'q').timelineStartFrame).toBe(15);
    expect(find(result, 'qs').timelineStartFrame).toBe(20);
    expect(find(result, 'other').timelineStartFrame).toBe(20);
  });

  it('refuses a ripple delete that would push a linked clip into a clip that stays', () => {
    // The sound partner of b is cut, and its tail moves left onto the unlinked sound clip "u".
    const clips = [...base, clip('u', 'a1', 0, 0, 9), clip('later', 'a1', 40, 0, 5)];
    const result = rippleDeleteRange(clips, 4, 12, ['v1']);
    expect(result).toMatchObject({ changed: false, reason: 'clip overlaps u' });
    expect(result.clips).toBe(clips);
  });

  it('ripple delete keeps the left piece id and gives a tail that starts inside the range a new id; lift keeps it', () => {
    const clips = [clip('left', 'v1', 0, 0, 10), clip('right', 'v1', 10, 0, 20)];
    const ripple = rippleDeleteRange(clips, 5, 15, ['v1']);
    expect(span(find(ripple, 'left'))).toEqual([0, 5, 0, 5]);
    expect(span(find(ripple, 'right_after_15'))).toEqual([5, 20, 5, 20]);
    expect(ripple.selectedClipId).toBe('right_after_15');
    const lift = liftRange(clips, 5, 15);
    expect(span(find(lift, 'right'))).toEqual([15, 30, 5, 20]);
  });

  it('lifts the middle of a clip into a kept head and a tail with a lift id, or the tail alone under its own id', () => {
    const one = [clip('m', 'v1', 0, 0, 30, { linkGroupId: 'g' })];
    const middle = liftRange(one, 10, 20);
    expect(middle.clips.map(span)).toEqual([
      [0, 10, 0, 10],
      [20, 30, 20, 30],
    ]);
    expect(middle.clips.map((entry) => [entry.id, entry.linkGroupId])).toEqual([
      ['m', 'g'],
      ['m_after_lift_20', 'g_right_20'],
    ]);
    const head = liftRange(one, 0, 20);
    expect(head.clips.map((entry) => [entry.id, ...span(entry)])).toEqual([['m', 20, 30, 20, 30]]);
  });

  it('deletes several ranges from the last to the first, merging touching ranges', () => {
    const clips = [clip('long', 'v1', 0, 0, 100)];
    const result = rippleDeleteRanges(clips, [
      { startFrame: 10, endFrame: 20 },
      { startFrame: 60, endFrame: 70 },
      { startFrame: 20, endFrame: 30 },
    ]);
    const total = result.clips.reduce((sum, entry) => sum + clipEndFrame(entry) - entry.timelineStartFrame, 0);
    expect(total).toBe(70);
    expect(mergeFrameRanges([{ startFrame: 10, endFrame: 20 }, { startFrame: 20, endFrame: 30 }])).toEqual([{ startFrame: 10, endFrame: 30 }]);
    expect(mergeFrameRanges([{ startFrame: 5, endFrame: 5 }])).toEqual([]);
  });

  it('ripple-deletes whole clips on their own tracks', () => {
    const result = rippleDeleteClips(base, ['a']);
    expect(result.clips.map((entry) => [entry.id, entry.timelineStartFrame])).toEqual([
      ['b', 0],
      ['c', 20],
      ['s', 10],
    ]);
  });

  it('ripple trim to the playhead selects the new right-hand pieces, or the kept clips at the end side', () => {
    const start = rippleTrimToFrame(base, ['b'], 'start', 14);
    expect(start.selectedClipIds).toEqual(['b_after_14']);
    expect(span(find(start, 'b_after_14'))).toEqual([10, 16, 24, 30]);
    const end = rippleTrimToFrame(base, ['b'], 'end', 14);
    expect(end.selectedClipIds).toEqual(['b']);
    expect(find(end, 'c').timelineStartFrame).toBe(24);
  });

  it('overwrites a range: head trimmed, tail moved in, a clip over both borders split with an overwrite id', () => {
    const clips = [clip('w', 'v1', 0, 0, 30), clip('x', 'v2', 5, 0, 10), clip('y', 'a1', 12, 0, 10)];
    const result = overwriteRange(clips, 10, 20);
    expect(result.clips.map((entry) => [entry.id, ...span(entry)])).toEqual([
      ['w', 0, 10, 0, 10],
      ['w_after_overwrite_20', 20, 30, 20, 30],
      ['x', 5, 10, 0, 5],
      ['y', 20, 22, 8, 10],
    ]);
  });

  it('inserts a gap, splitting the clip over the frame', () => {
    const result = insertGap(base, 5, 4, ['v1']);
    expect(result.clips.map((entry) => [entry.id, ...span(entry)])).toEqual([
      ['a', 0, 5, 0, 5],
      ['a_after_insert_5', 9, 14, 5, 10],
      ['b', 14, 24, 20, 30],
      ['c', 34, 44, 0, 10],
      ['s', 10, 20, 20, 30],
    ]);
  });

  it('closes a gap on every track and reports it', () => {
    const clips = [clip('g1', 'v1', 100, 0, 20), clip('g2', 'v1', 150, 0, 10), clip('g3', 'a1', 160, 0, 10)];
    const result = closeGapAtFrame(clips, 130);
    expect(result.reason).toBe('120-150');
    expect(result.clips.map((entry) => entry.timelineStartFrame)).toEqual([100, 120, 130]);
    expect(result.selectedClipId).toBe('g2');
  });
});

describe('moves and copies', () => {
  it('lands a move before frame 0 at 0 and lets shifts stop at frame 0', () => {
    const moved = moveClips([clip('m', 'v1', 30, 0, 10)], [{ clipId: 'm', toFrame: -12 }], tracks);
    expect(moved.clips[0].timelineStartFrame).toBe(0);
    const shifted = shiftClips([clip('m', 'v1', 30, 0, 10), clip('n', 'v1', 45, 0, 10)], ['m', 'n'], -100);
    expect(shifted.clips.map((entry) => entry.timelineStartFrame)).toEqual([0, 15]);
    expect(shiftClips(base, ['a'], -5)).toEqual({ clips: base, changed: false });
  });

  it('overwrite move clears the landing span and appends the moved clip', () => {
    const result = moveClips(base, [{ clipId: 'a', toFrame: 35 }], tracks, { overwrite: true });
    expect(result.clips.map((entry) => [entry.id, ...span(entry)])).toEqual([
      ['b', 10, 20, 20, 30],
      ['c', 30, 35, 0, 5],
      ['s', 10, 20, 20, 30],
      ['a', 35, 45, 0, 10],
    ]);
    expect(result).toMatchObject({ selectedClipId: 'a', selectedClipIds: ['a'] });
  });

  it('insert move opens a gap on unlocked tracks', () => {
    const result = insertMoveClips(base, [{ clipId: 'c', toFrame: 10 }], lockedV2, ['v1', 'v2']);
    expect(result.clips.map((entry) => [entry.id, entry.timelineStartFrame])).toEqual([
      ['a', 0],
      ['b', 20],
      ['s', 10],
      ['c', 10],
    ]);
  });

  it('duplicates keep partners together under new groups and may come from a locked track', () => {
    const result = duplicateClips(
      base,
      [
        { clipId: 'b', toFrame: 50 },
        { clipId: 's', toFrame: 50 },
      ],
      makeTracks(['v2', 'v1', 'a1', 'a2'], ['a1']).map((track) => (track.id === 'a1' ? { ...track, locked: false } : track)),
      99,
    );
    expect(result.selectedClipIds).toEqual(['clip_b_dup_99_0', 'clip_s_dup_99_1']);
    expect(find(result, 'clip_b_dup_99_0')).toMatchObject({ linkGroupId: 'g_dup_99_0', label: 'b copy', timelineStartFrame: 50 });
    expect(find(result, 'clip_s_dup_99_1').linkGroupId).toBe('g_dup_99_0');
    const fromLocked = duplicateClips([clip('l', 'v2', 0, 0, 5)], [{ clipId: 'l', toTrackId: 'v1' }], lockedV2, 1);
    expect(fromLocked.changed).toBe(true);
  });

  it('moves a title between picture tracks and a text track, never to sound', () => {
    const title = [clip('t', 'v2', 0, 0, 30, { text: '標題' })];
    expect(moveClips(title, [{ clipId: 't', toTrackId: 'a1' }], withText).reason).toBe('target track type mismatch: a1');
    expect(moveClips(title, [{ clipId: 't', toTrackId: 't1' }], withText).clips[0].trackId).toBe('t1');
    expect(moveClips([clip('v', 'v1', 0, 0, 5)], [{ clipId: 'v', toTrackId: 't1' }], withText).reason).toBe('target track type mismatch: t1');
  });

  it('moves selected clips of the anchor kind by the anchor offset, and previews that plan', () => {
    const clips = [clip('p', 'v1', 0, 0, 10), clip('q', 'v2', 20, 0, 10), clip('r', 'a1', 0, 0, 10)];
    const four = makeTracks(['v3', 'v2', 'v1', 'a1']);
    expect(planClipsTrackMove(clips, ['p', 'q', 'r'], four, 'p', 'v2')).toEqual({ ok: true, trackByClipId: { p: 'v2', q: 'v3' } });
    const moved = moveClipsToTrack(clips, ['p', 'q', 'r'], four, 'p', 'v2');
    expect(moved.clips.map((entry) => entry.trackId)).toEqual(['v2', 'v3', 'a1']);
    expect(moveClipsToTrack(clips, ['p', 'q'], four, 'p', 'v1').reason).toBe('trackDelta is 0');
    expect(moveClipsByTrackOffset(clips, ['p', 'q'], four, 'p', -2).reason).toBe('target track out of range');
  });

  it('copies and pastes with new ids and groups, and refuses a paste onto a locked track', () => {
    const project = { clips: base, tracks, assets: [] };
    const board = copyClips(project, ['s', 'b']);
    expect(board?.clips.map((entry) => entry.id)).toEqual(['b', 's']);
    expect(board?.originFrame).toBe(10);
    const pasted = pasteClips(project, board, 40, 7);
    expect(pasted).toMatchObject({ ok: true, message: '已貼上 2 個 clips。', selectedClipId: 'clip_b_copy_7_0' });
    expect(pasted.clips?.slice(-2).map((entry) => [entry.id, entry.timelineStartFrame, entry.linkGroupId])).toEqual([
      ['clip_b_copy_7_0', 40, 'g_copy_7_0'],
      ['clip_s_copy_7_1', 40, 'g_copy_7_0'],
    ]);
    expect(pasteClips(project, board, 5, 7)).toEqual({ ok: false, message: '貼上位置會和同軌 clip 重疊，請移到沒有重疊的空白處。' });
    const lockedSound = { ...project, tracks: makeTracks(['v1', 'a1'], ['a1']) };
    expect(pasteClips(lockedSound, board, 40, 7)).toEqual({ ok: false, message: '鎖定軌道不能修改：A1。' });
    expect(pasteClips(project, undefined, 0, 1)).toEqual({ ok: false, message: '剪貼簿沒有 clip。' });
  });

  it('refuses a speed change that makes a linked partner run into its neighbour', () => {
    const clips = [clip('v', 'v1', 0, 0, 20, { linkGroupId: 'g' }), clip('s', 'a1', 0, 0, 20, { linkGroupId: 'g' }), clip('n', 'a1', 30, 0, 5)];
    expect(changeClipsSpeed(clips, ['v'], 0.5)).toMatchObject({ changed: false, reason: 'clip overlaps n' });
    const faster = changeClipsSpeed(clips, ['v'], 2);
    expect(faster.clips.slice(0, 2).map((entry) => [entry.speed, clipEndFrame(entry)])).toEqual([
      [2, 10],
      [2, 10],
    ]);
    expect('speed' in changeClipsSpeed(faster.clips, ['v'], 1).clips[0]).toBe(false);
  });

  it('puts a title on the first free picture track, passing over locked ones', () => {
    expect(defaultTextTrack({ tracks: makeTracks(['v2', 'v1', 'a1'], ['v1']) })).toBe('v2');
    expect(defaultTextTrack({ tracks: makeTracks(['v2', 'v1', 'a1']) })).toBe('v1');
    expect(defaultTextTrack({ tracks: makeTracks(['v1', 'a1'], ['v1']) })).toBe('v1');
  });
});

describe('trims, slip, slide and roll', () => {
  it('trims a start back to frame 0 on a title (negative source in) and to source frame 0 on media', () => {
    const title = trimClipStart([clip('t', 'v2', 10, 0, 10, { text: '字' })], 't', 0);
    expect(span(title.clips[0])).toEqual([0, 20, -10, 10]);
    const media = trimClipStart([clip('m', 'v1', 10, 4, 10)], 'm', 0);
    expect(span(media.clips[0])).toEqual([6, 16, 0, 10]);
    expect(trimClipStart(media.clips, 'm', 0)).toEqual({ clips: media.clips, changed: false });
  });

  it('trims an end within the media length, at the clip speed', () => {
    const result = trimClipEnd([clip('m', 'v1', 0, 10, 20, { speed: 2 })], 'm', 100, 30);
    expect(span(result.clips[0])).toEqual([0, 10, 10, 30]);
    const batch = trimClipsToFrame(base, ['a', 'c'], 'end', 35, { a: 100, c: 100 });
    expect(batch.reason).toBe('clip overlaps b');
  });

  it('slips every selected clip by the delta its media allows', () => {
    const result = slipClips([clip('m', 'v1', 0, 5, 15), clip('n', 'v2', 0, 2, 12)], ['m', 'n'], -4, { m: 20 });
    expect(result.clips.map((entry) => [entry.sourceInFrame, entry.sourceOutFrame])).toEqual([
      [3, 13],
      [0, 10],
    ]);
  });

  it('limits a slide to the room of the next clip', () => {
    const clips = [clip('p', 'v1', 0, 0, 10), clip('m', 'v1', 10, 0, 10), clip('n', 'v1', 20, 0, 4)];
    const result = slideClips(clips, ['m'], 5);
    expect(result.clips.map(span)).toEqual([
      [0, 13, 0, 13],
      [13, 23, 0, 10],
      [23, 24, 3, 4],
    ]);
  });

  it.each([
    ['a 3-frame right clip limits +5 to +2', [clip('l', 'v1', 0, 0, 10), clip('r', 'v1', 10, 0, 3)], 5, 2],
    ['a right source in of 4 limits -10 to -4', [clip('l', 'v1', 0, 0, 10), clip('r', 'v1', 10, 4, 20)], -10, -4],
    // At 0.75 a left clip of 8 source frames lasts 11; two more frames would need 9.5 source frames.
    ['speed 0.75 steps +2 down to the +1 that lands on a whole frame', [clip('l', 'v1', 0, 0, 8, { speed: 0.75 }), clip('r', 'v1', 11, 0, 30, { speed: 0.75 })], 2, 1],
  ] as const)('roll: %s', (_name, clips, delta, applied) => {
    const frame = clipEndFrame(clips[0]);
    const result = rollEditAtFrame({ clips, frame, deltaFrames: delta });
    expect(result.appliedDeltaFrames).toBe(applied);
    expect(clipEndFrame(result.clips[0])).toBe(frame + applied);
    expect(result.clips[1].timelineStartFrame).toBe(frame + applied);
    expect(clipEndFrame(result.clips[1])).toBe(clipEndFrame(clips[1]));
  });

  it('rolls the linked sound cut with the picture cut and selects the primary clip', () => {
    const clips = [
      clip('a', 'v1', 0, 0, 10, { linkGroupId: 'x' }),
      clip('b', 'v1', 10, 5, 20, { linkGroupId: 'y' }),
      clip('as', 'a1', 0, 0, 10, { linkGroupId: 'x' }),
      clip('bs', 'a1', 10, 5, 20, { linkGroupId: 'y' }),
    ];
    const result = rollEditAtFrame({ clips, frame: 10, deltaFrames: 3, anchorTrackIds: ['v1'], primaryClipId: 'b' });
    expect(result.appliedDeltaFrames).toBe(3);
    expect(result.editedClipIds).toEqual(['a', 'b', 'as', 'bs']);
    expect(result.clips.map((entry) => entry.timelineStartFrame)).toEqual([0, 13, 0, 13]);
    expect(result.clips.map((entry) => entry.sourceOutFrame)).toEqual([13, 20, 13, 20]);
    expect(result.selectedClipId).toBe('b');
  });
});
