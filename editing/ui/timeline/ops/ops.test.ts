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
    [
      'move listed twice',
      base,
      (c) =>
        moveClips(
          c,
          [
            { clipId: 'a', toFrame: 50 },
            { clipId: 'a', toFrame: 60 },
          ],
          tracks,
        ),
      'duplicate move for a',
    ],
    ['move of a missing clip', base, (c) => moveClips(c, [{ clipId: 'zz', toFrame: 1 }], tracks), 'clip not found: zz'],
    ['move from an unknown track', [clip('u', 'x9', 0, 0, 5)], (c) => moveClips(c, [{ clipId: 'u', toFrame: 9 }], tracks), 'track not found: x9'],
    ['move to an unknown track', base, (c) => moveClips(c, [{ clipId: 'a', toTrackId: 'v9' }], tracks), 'target track not found: v9'],
    ['move off a locked track', [clip('l', 'v2', 0, 0, 5)], (c) => moveClips(c, [{ clipId: 'l', toFrame: 50 }], lockedV2), 'source track is locked: v2'],
    ['move onto a locked track', base, (c) => moveClips(c, [{ clipId: 'a', toTrackId: 'v2' }], lockedV2), 'target track is locked: v2'],
    ['picture onto sound', base, (c) => moveClips(c, [{ clipId: 'a', toTrackId: 'a2' }], tracks), 'target track type mismatch: a2'],
    ['move into a neighbour', base, (c) => moveClips(c, [{ clipId: 'a', toFrame: 25 }], tracks), 'clip overlaps c'],
    ['move in place', base, (c) => moveClips(c, [{ clipId: 'a', toFrame: 0 }], tracks), 'moves do not change clips'],
    [
      'overwrite with moved clips on one another',
      base,
      (c) =>
        moveClips(
          c,
          [
            { clipId: 'a', toFrame: 50 },
            { clipId: 'c', toFrame: 55 },
          ],
          tracks,
          { overwrite: true },
        ),
      'moved clips overlap: clip overlaps c',
    ],
    // Clearing 0..9 of a clip at half speed leaves a 1-frame tail of 1 source frame, which lasts 2 frames.
    [
      'overwrite move whose cleared tail grows by rounding into the next clip',
      [...slowClip, clip('x', 'v2', 0, 0, 9)],
      (c) => moveClips(c, [{ clipId: 'x', toTrackId: 'v1' }], tracks, { overwrite: true }),
      'overwriting range would overlap clips',
    ],
    ['requests is empty', base, (c) => duplicateClips(c, [], tracks, 1), 'requests is empty'],
    ['duplicate without clip id', base, (c) => duplicateClips(c, [{ clipId: '' }], tracks, 1), 'duplicate clipId is required'],
    ['duplicate without target', base, (c) => duplicateClips(c, [{ clipId: 'a' }], tracks, 1), 'duplicate requires toFrame or toTrackId'],
    [
      'duplicate listed twice',
      base,
      (c) =>
        duplicateClips(
          c,
          [
            { clipId: 'a', toFrame: 50 },
            { clipId: 'a', toFrame: 70 },
          ],
          tracks,
          1,
        ),
      'duplicate request for a',
    ],
    ['duplicate of a clip before frame 0', negative, (c) => duplicateClips(c, [{ clipId: 'n', toTrackId: 'v2' }], tracks, 1), 'timelineStartFrame must be non-negative'],
    ['insert move of a missing clip', base, (c) => insertMoveClips(c, [{ clipId: 'zz', toFrame: 1 }], tracks), 'clip not found: zz'],
    [
      'insert move listing one clip twice',
      base,
      (c) =>
        insertMoveClips(
          c,
          [
            { clipId: 'c', toFrame: 50 },
            { clipId: 'c', toFrame: 70 },
          ],
          tracks,
        ),
      'duplicate move for c',
    ],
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
    [
      'ripple delete pushing a linked sound tail onto a clip that stays',
      [...base, clip('u', 'a1', 0, 0, 9)],
      (c) => rippleDeleteRange(c, 4, 12, ['v1']),
      'clip overlaps u',
    ],
    ['lift of an empty stretch', base, (c) => liftRange(c, 45, 50), 'range did not affect clips'],
    // At 0.75 the last two frames of an 11-frame clip keep 2 source frames, which last 3 frames.
    ['lift whose kept tail grows by rounding', rounding, (c) => liftRange(c, 0, 9), 'clip overlaps next'],
    ['ripple delete whose kept tail grows by rounding', rounding, (c) => rippleDeleteRange(c, 0, 9), 'clip overlaps next'],
    ['overwrite of an empty stretch', base, (c) => overwriteRange(c, 45, 50), 'range did not affect clips'],
    ['overwrite whose kept tail grows by rounding', slowClip, (c) => overwriteRange(c, 0, 9, ['v1']), 'overwriting range would overlap clips'],
    ['gap after every clip', base, (c) => insertGap(c, 45, 5), 'gap has no clips to shift'],
    ['gap in a timeline that already overlaps', broken, (c) => insertGap(c, 5, 5), 'inserting gap would overlap clips'],
    ['close gap off any gap', base, (c) => closeGapAtFrame(c, 5), 'frame is not inside a timeline gap'],
    [
      'close gap into another track',
      [...base, clip('w1', 'v2', 0, 0, 26), clip('w2', 'v2', 30, 0, 5)],
      (c) => closeGapAtFrame(c, 25, []),
      'closing gap would overlap clips',
    ],
    ['trim of a missing clip', base, (c) => trimClipStart(c, 'zz', 5), 'clip not found'],
    ['trim end into a neighbour', [clip('p', 'v1', 0, 0, 10), clip('q', 'v1', 12, 0, 10)], (c) => trimClipEnd(c, 'p', 20), 'clip overlaps q'],
    ['batch trim stops at a missing clip', base, (c) => trimClipsToFrame(c, ['a', 'zz'], 'end', 5), 'clip not found'],
    ['slip by 0', base, (c) => slipClips(c, ['a'], 0.4), 'frameDelta is 0'],
    ['slip of a missing clip', base, (c) => slipClips(c, ['zz'], 3), 'clip not found'],
    ['slip past the source start', base, (c) => slipClips(c, ['a'], -3), 'slip is at media boundary'],
    ['slide by 0', base, (c) => slideClips(c, ['b'], 0), 'frameDelta is 0'],
    ['slide of a missing clip', base, (c) => slideClips(c, ['zz'], 2), 'clip not found'],
    ['slide of two clips on one track', base, (c) => slideClips(c, ['a', 'b'], 2), 'slide supports one selected clip per track'],
    [
      'slide across a one-frame gap',
      [clip('p', 'v1', 0, 0, 10), clip('m', 'v1', 11, 0, 10), clip('n', 'v1', 21, 5, 10)],
      (c) => slideClips(c, ['m'], 2),
      'selected clip must have adjacent clips on both sides',
    ],
    [
      'slide when the next clip has no head room',
      [clip('p', 'v1', 0, 0, 10), clip('m', 'v1', 10, 0, 10), clip('n', 'v1', 20, 0, 10)],
      (c) => slideClips(c, ['m'], -2),
      'slide is at media boundary',
    ],
    ['ripple trim with the playhead outside', base, (c) => rippleTrimToFrame(c, ['b'], 'start', 25), 'playhead must be inside selected clips'],
    ['ripple trim of a missing clip', base, (c) => rippleTrimToFrame(c, ['zz'], 'end', 5), 'clip not found'],
    ['roll by 0', base, (c) => rollEditAtFrame({ clips: c, frame: 10, deltaFrames: 0.3 }), 'frameDelta is 0'],
    ['roll where nothing touches', base, (c) => rollEditAtFrame({ clips: c, frame: 25, deltaFrames: 2 }), 'no edit point at frame'],
    [
      'roll at the source-in boundary',
      [clip('l', 'v1', 0, 0, 10), clip('r', 'v1', 10, 0, 10)],
      (c) => rollEditAtFrame({ clips: c, frame: 10, deltaFrames: -1, selectedClipIds: ['l'], anchorTrackIds: ['v1'] }),
      'rolling edit is at media boundary',
    ],
    [
      'roll on a locked track',
      [clip('l1', 'v2', 0, 0, 10), clip('l2', 'v2', 10, 5, 15)],
      (c) => rollEditAtFrame({ clips: c, tracks: lockedV2, frame: 10, deltaFrames: 2 }),
      'target track is locked',
    ],
    ['speed change of a missing clip', base, (c) => changeClipsSpeed(c, ['zz'], 2), 'clip not found'],
    // A frame that is not a number is bad input, never a move to frame 0.
    ['split at NaN', base, (c) => splitClipsAtFrame(c, ['a'], Number.NaN), 'frame is not a number'],
    ['ripple delete to an endless end', base, (c) => rippleDeleteRange(c, 0, Number.POSITIVE_INFINITY), 'frame is not a number'],
    ['gap of NaN frames', base, (c) => insertGap(c, 5, Number.NaN), 'frame is not a number'],
    ['move to NaN', base, (c) => moveClips(c, [{ clipId: 'c', toFrame: Number.NaN }], tracks), 'frame is not a number'],
    ['shift by NaN', base, (c) => shiftClips(c, ['c'], Number.NaN), 'frame is not a number'],
    ['trim start to NaN', base, (c) => trimClipStart(c, 'c', Number.NaN), 'frame is not a number'],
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

  it('never gives two pieces the same id, even when the id maker repeats itself or names a moved clip', () => {
    const clips = [clip('x', 'v1', 0, 0, 10), clip('y', 'v2', 0, 0, 10), clip('clip_7', 'a2', 0, 0, 10)];
    const result = splitClipsAtFrame(clips, ['x', 'y', 'clip_7'], 5, () => 'clip_7');
    const ids = result.clips.map((entry) => entry.id);
    expect(new Set(ids).size).toBe(ids.length);

    // The moved clip is out of the list while the gap is cut, yet its id stays taken.
    const moved = insertMoveClips([clip('x', 'v1', 0, 0, 20), clip('x_after_insert_10', 'v1', 40, 0, 5)], [{ clipId: 'x_after_insert_10', toFrame: 10 }], tracks, ['v1']);
    const movedIds = moved.clips.map((entry) => entry.id);
    expect(new Set(movedIds).size).toBe(movedIds.length);
    expect(find(moved, 'x_after_insert_10').timelineStartFrame).toBe(10);
  });
});

describe('moves and copies', () => {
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

describe('worked examples across the operations', () => {
  type Layout = readonly (readonly [string, number, number, number, number])[];
  interface Example {
    readonly clips: readonly Clip[];
    readonly run: (clips: readonly Clip[]) => EditResult;
    /** Every clip afterwards, in list order: id, start, end, source in, source out. */
    readonly layout: Layout;
    /** Further fields of the result. */
    readonly also?: Record<string, unknown>;
    /** Further fields of single clips. */
    readonly fields?: Record<string, Partial<Clip>>;
  }
  const linkedPair = (group: string, extra: Partial<Clip> = {}) => [
    clip('v', 'v1', 0, 0, 100, { linkGroupId: group, ...extra }),
    clip('s', 'a1', 0, 0, 100, { linkGroupId: group, ...extra }),
  ];
  const adjoining = [clip('left', 'v1', 0, 0, 10), clip('right', 'v1', 10, 0, 20)];
  const longClip = [clip('m', 'v1', 0, 0, 30, { linkGroupId: 'g' })];
  const rolling = (right: Clip, left: Clip = clip('l', 'v1', 0, 0, 10)) => [left, right];
  const linkedCut = [
    clip('a', 'v1', 0, 0, 10, { linkGroupId: 'x' }),
    clip('b', 'v1', 10, 5, 20, { linkGroupId: 'y' }),
    clip('as', 'a1', 0, 0, 10, { linkGroupId: 'x' }),
    clip('bs', 'a1', 10, 5, 20, { linkGroupId: 'y' }),
  ];

  const examples: Record<string, Example> = {
    'split of a 2x clip at 20 frames: 40 source frames each side, partners share one right group': {
      clips: linkedPair('g', { speed: 2 }),
      run: (c) => splitClipsAtFrame(c, ['v', 's'], 20, (entry) => `${entry.id}_r`),
      layout: [
        ['v', 0, 20, 0, 40],
        ['v_r', 20, 50, 40, 100],
        ['s', 0, 20, 0, 40],
        ['s_r', 20, 50, 40, 100],
      ],
      also: { selectedClipId: 'v_r', selectedClipIds: ['v_r', 's_r'] },
      fields: { v: { linkGroupId: 'g' }, v_r: { linkGroupId: 'g_right_20', label: 'v split' }, s_r: { linkGroupId: 'g_right_20' } },
    },
    'ripple delete of [12, 18) on v1 also cuts the linked a1 clip': {
      clips: base,
      run: (c) => rippleDeleteRange(c, 12, 18, ['v1']),
      layout: [
        ['a', 0, 10, 0, 10],
        ['b', 10, 12, 20, 22],
        ['b_after_18', 12, 14, 28, 30],
        ['c', 24, 34, 0, 10],
        ['s', 10, 12, 20, 22],
        ['s_after_18', 12, 14, 28, 30],
      ],
      fields: { b_after_18: { linkGroupId: 'g_right_18' }, s_after_18: { linkGroupId: 'g_right_18' } },
    },
    'ripple delete on v2 cuts the partner of a cut v2 clip, not the partner of a moved one, nor other tracks': {
      clips: [
        clip('p', 'v2', 0, 0, 10, { linkGroupId: 'k' }),
        clip('q', 'v2', 20, 0, 10, { linkGroupId: 'k2' }),
        clip('ps', 'a1', 0, 0, 10, { linkGroupId: 'k' }),
        clip('qs', 'a1', 20, 0, 10, { linkGroupId: 'k2' }),
        clip('other', 'v1', 20, 0, 10),
      ],
      run: (c) => rippleDeleteRange(c, 5, 10, ['v2']),
      layout: [
        ['p', 0, 5, 0, 5],
        ['q', 15, 25, 0, 10],
        ['ps', 0, 5, 0, 5],
        ['qs', 20, 30, 0, 10],
        ['other', 20, 30, 0, 10],
      ],
    },
    'ripple delete keeps the left id; a clip starting inside the range comes back as {id}_after_{end}': {
      clips: adjoining,
      run: (c) => rippleDeleteRange(c, 5, 15, ['v1']),
      layout: [
        ['left', 0, 5, 0, 5],
        ['right_after_15', 5, 20, 5, 20],
      ],
      also: { selectedClipId: 'right_after_15' },
    },
    'lift of the same range keeps that clip under its own id': {
      clips: adjoining,
      run: (c) => liftRange(c, 5, 15),
      layout: [
        ['left', 0, 5, 0, 5],
        ['right', 15, 30, 5, 20],
      ],
    },
    'lift of [10, 20) from a 0..30 clip: a head with its id, a tail with a lift id': {
      clips: longClip,
      run: (c) => liftRange(c, 10, 20),
      layout: [
        ['m', 0, 10, 0, 10],
        ['m_after_lift_20', 20, 30, 20, 30],
      ],
      fields: { m: { linkGroupId: 'g' }, m_after_lift_20: { linkGroupId: 'g_right_20' } },
    },
    'lift of [0, 20) leaves 20..30 under the clip id': {
      clips: longClip,
      run: (c) => liftRange(c, 0, 20),
      layout: [['m', 20, 30, 20, 30]],
      fields: { m: { linkGroupId: 'g' } },
    },
    'ripple delete of several ranges, merged and taken from the last': {
      clips: [clip('long', 'v1', 0, 0, 100)],
      run: (c) =>
        rippleDeleteRanges(c, [
          { startFrame: 10, endFrame: 20 },
          { startFrame: 60, endFrame: 70 },
          { startFrame: 20, endFrame: 30 },
        ]),
      layout: [
        ['long', 0, 10, 0, 10],
        ['long_after_30', 10, 40, 30, 60],
        ['long_after_70', 40, 70, 70, 100],
      ],
    },
    'ripple delete of a clip on its own track': {
      clips: base,
      run: (c) => rippleDeleteClips(c, ['a']),
      layout: [
        ['b', 0, 10, 20, 30],
        ['c', 20, 30, 0, 10],
        ['s', 10, 20, 20, 30],
      ],
    },
    'ripple trim of the start selects the new right-hand piece': {
      clips: base,
      run: (c) => rippleTrimToFrame(c, ['b'], 'start', 14),
      layout: [
        ['a', 0, 10, 0, 10],
        ['b_after_14', 10, 16, 24, 30],
        ['c', 26, 36, 0, 10],
        ['s_after_14', 10, 16, 24, 30],
      ],
      also: { selectedClipIds: ['b_after_14'] },
    },
    'ripple trim of the end keeps the clip selected': {
      clips: base,
      run: (c) => rippleTrimToFrame(c, ['b'], 'end', 14),
      layout: [
        ['a', 0, 10, 0, 10],
        ['b', 10, 14, 20, 24],
        ['c', 24, 34, 0, 10],
        ['s', 10, 14, 20, 24],
      ],
      also: { selectedClipIds: ['b'] },
    },
    'overwrite: head trimmed, tail moved in, a clip over both borders split with an overwrite id': {
      clips: [clip('w', 'v1', 0, 0, 30), clip('x', 'v2', 5, 0, 10), clip('y', 'a1', 12, 0, 10)],
      run: (c) => overwriteRange(c, 10, 20),
      layout: [
        ['w', 0, 10, 0, 10],
        ['w_after_overwrite_20', 20, 30, 20, 30],
        ['x', 5, 10, 0, 5],
        ['y', 20, 22, 8, 10],
      ],
    },
    'insert gap splits the clip over the frame and pushes the rest of the track': {
      clips: base,
      run: (c) => insertGap(c, 5, 4, ['v1']),
      layout: [
        ['a', 0, 5, 0, 5],
        ['a_after_insert_5', 9, 14, 5, 10],
        ['b', 14, 24, 20, 30],
        ['c', 34, 44, 0, 10],
        ['s', 10, 20, 20, 30],
      ],
    },
    'close gap with no track list moves later clips of every track and names the gap': {
      clips: [clip('g1', 'v1', 100, 0, 20), clip('g2', 'v1', 150, 0, 10), clip('g3', 'a1', 160, 0, 10)],
      run: (c) => closeGapAtFrame(c, 130),
      layout: [
        ['g1', 100, 120, 0, 20],
        ['g2', 120, 130, 0, 10],
        ['g3', 130, 140, 0, 10],
      ],
      also: { reason: '120-150', selectedClipId: 'g2' },
    },
    'a move to -12 lands at 0': {
      clips: [clip('m', 'v1', 30, 0, 10)],
      run: (c) => moveClips(c, [{ clipId: 'm', toFrame: -12 }], tracks),
      layout: [['m', 0, 10, 0, 10]],
    },
    'a shift by -100 of clips starting at 30 moves them by -30': {
      clips: [clip('m', 'v1', 30, 0, 10), clip('n', 'v1', 45, 0, 10)],
      run: (c) => shiftClips(c, ['m', 'n'], -100),
      layout: [
        ['m', 0, 10, 0, 10],
        ['n', 15, 25, 0, 10],
      ],
      also: { selectedClipId: 'm' },
    },
    'overwrite move clears the landing span and appends the moved clip': {
      clips: base,
      run: (c) => moveClips(c, [{ clipId: 'a', toFrame: 35 }], tracks, { overwrite: true }),
      layout: [
        ['b', 10, 20, 20, 30],
        ['c', 30, 35, 0, 5],
        ['s', 10, 20, 20, 30],
        ['a', 35, 45, 0, 10],
      ],
      also: { selectedClipId: 'a', selectedClipIds: ['a'] },
    },
    'insert move opens a gap on the unlocked ripple tracks': {
      clips: base,
      run: (c) => insertMoveClips(c, [{ clipId: 'c', toFrame: 10 }], lockedV2, ['v1', 'v2']),
      layout: [
        ['a', 0, 10, 0, 10],
        ['b', 20, 30, 20, 30],
        ['s', 10, 20, 20, 30],
        ['c', 10, 20, 0, 10],
      ],
    },
    'trim start of a title back to frame 0 gives a negative source in': {
      clips: [clip('t', 'v2', 10, 0, 10, { text: '字' })],
      run: (c) => trimClipStart(c, 't', 0),
      layout: [['t', 0, 20, -10, 10]],
    },
    'trim start of a media clip stops at source frame 0': {
      clips: [clip('m', 'v1', 10, 4, 10)],
      run: (c) => trimClipStart(c, 'm', 0),
      layout: [['m', 6, 16, 0, 10]],
    },
    'trim end of a 2x clip stops at the media length': {
      clips: [clip('m', 'v1', 0, 10, 20, { speed: 2 })],
      run: (c) => trimClipEnd(c, 'm', 100, 30),
      layout: [['m', 0, 10, 10, 30]],
    },
    'slip by -4 is limited by the clip with the least head room': {
      clips: [clip('m', 'v1', 0, 5, 15), clip('n', 'v2', 0, 2, 12)],
      run: (c) => slipClips(c, ['m', 'n'], -4, { m: 20 }),
      layout: [
        ['m', 0, 10, 3, 13],
        ['n', 0, 10, 0, 10],
      ],
    },
    'slide by 5 with 3 frames of room in the next clip slides 3': {
      clips: [clip('p', 'v1', 0, 0, 10), clip('m', 'v1', 10, 0, 10), clip('n', 'v1', 20, 0, 4)],
      run: (c) => slideClips(c, ['m'], 5),
      layout: [
        ['p', 0, 13, 0, 13],
        ['m', 13, 23, 0, 10],
        ['n', 23, 24, 3, 4],
      ],
    },
    'roll +5 with a 3-frame right clip rolls +2': {
      clips: rolling(clip('r', 'v1', 10, 0, 3)),
      run: (c) => rollEditAtFrame({ clips: c, frame: 10, deltaFrames: 5 }),
      layout: [
        ['l', 0, 12, 0, 12],
        ['r', 12, 13, 2, 3],
      ],
      also: { appliedDeltaFrames: 2 },
    },
    'roll -10 with a right source in of 4 rolls -4': {
      clips: rolling(clip('r', 'v1', 10, 4, 20)),
      run: (c) => rollEditAtFrame({ clips: c, frame: 10, deltaFrames: -10 }),
      layout: [
        ['l', 0, 6, 0, 6],
        ['r', 6, 26, 0, 20],
      ],
      also: { appliedDeltaFrames: -4 },
    },
    // At 0.75 a left clip of 8 source frames lasts 11 frames; two more would need 9.5 source frames.
    'roll +2 at speed 0.75 steps down to the +1 that lands on whole frames': {
      clips: rolling(clip('r', 'v1', 11, 0, 30, { speed: 0.75 }), clip('l', 'v1', 0, 0, 8, { speed: 0.75 })),
      run: (c) => rollEditAtFrame({ clips: c, frame: 11, deltaFrames: 2 }),
      layout: [
        ['l', 0, 12, 0, 9],
        ['r', 12, 51, 1, 30],
      ],
      also: { appliedDeltaFrames: 1 },
    },
    'roll on the video track also rolls the linked sound cut': {
      clips: linkedCut,
      run: (c) => rollEditAtFrame({ clips: c, frame: 10, deltaFrames: 3, anchorTrackIds: ['v1'], primaryClipId: 'b' }),
      layout: [
        ['a', 0, 13, 0, 13],
        ['b', 13, 25, 8, 20],
        ['as', 0, 13, 0, 13],
        ['bs', 13, 25, 8, 20],
      ],
      also: { appliedDeltaFrames: 3, editedClipIds: ['a', 'b', 'as', 'bs'], selectedClipId: 'b' },
    },
  };

  it.each(Object.entries(examples))('%s', (_name, example) => {
    const result = example.run(example.clips);
    expect(result.changed, result.reason).toBe(true);
    expect(result.clips.map((entry) => [entry.id, ...span(entry)])).toEqual(example.layout);
    if (example.also) expect(result).toMatchObject(example.also);
    for (const [id, fields] of Object.entries(example.fields ?? {})) expect(find(result, id)).toMatchObject(fields);
  });

  it('trims every listed end, and a batch that runs into a neighbour refuses as a whole', () => {
    expect(trimClipsToFrame(base, ['a', 'c'], 'end', 35, { a: 100, c: 100 }).reason).toBe('clip overlaps b');
  });
});
