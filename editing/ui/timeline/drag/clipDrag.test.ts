import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import { makeClip, makeTracks } from '../ops/fixtures.ts';
import type { Clip, TimelineProject } from '../ops/types.ts';
import { NO_MODIFIERS, type GestureModifiers } from '../trim/trimTools.ts';
import { computeClipDrag, makeClipDrag, type ClipDragEnv, type ClipDragPlan } from './clipDrag.ts';
import { clipChangeLines, signedDelta } from './readout.ts';

// Rows 40 px high from y = 0: v2, v1, a1. One lane pixel per frame.
const ROWS = ['v2', 'v1', 'a1'];
const rowY = (trackId: string) => ROWS.indexOf(trackId) * 40 + 20;

function project(clips: readonly Clip[], trackIds = ROWS): TimelineProject {
  const assets = clips.map((clip): Asset => ({ id: clip.assetId, type: 'video', name: clip.id, path: `/m/${clip.id}.mp4`, fps: 30, durationFrames: 1000 }));
  return { clips, tracks: makeTracks(trackIds), assets };
}

const env = (extra: Partial<ClipDragEnv> = {}): ClipDragEnv => ({
  sourceEditMode: 'overwrite',
  snapEnabled: false,
  playheadFrame: 0,
  markers: [],
  scrollLeft: 0,
  fps: 30,
  trackAtY: (y) => ROWS[Math.floor(y / 40)],
  ...extra,
});

function begin(doc: TimelineProject, plan: Partial<ClipDragPlan> & { clipId: string }, at = { x: 500, y: rowY('v1') }) {
  const full: ClipDragPlan = {
    mode: 'move',
    clipIds: [plan.clipId],
    selectionTrim: false,
    duplicateMode: false,
    soloLinkDrag: false,
    dragSeed: 'seed',
    rippleReady: false,
    ...plan,
  };
  return makeClipDrag(doc, full, {
    originClientX: at.x,
    originClientY: at.y,
    originScrollLeft: 0,
    laneWidth: 1000,
    durationFrames: 1000,
    snapEnabled: false,
    playheadFrame: 0,
    markerFrames: [],
  });
}

const mods = (extra: Partial<GestureModifiers> = {}): GestureModifiers => ({ ...NO_MODIFIERS, ...extra });
const placed = (clips: readonly Clip[]) => clips.map((clip) => `${clip.id}@${clip.trackId}:${clip.timelineStartFrame}-${clipEndFrame(clip)}`).sort();

describe('moving clips', () => {
  const a = makeClip('a', 'v1', 100, 0, 50);
  const b = makeClip('b', 'v1', 200, 0, 100);
  const doc = project([a, b, makeClip('up', 'v2', 0, 0, 10)]);

  it('does nothing until the pointer has moved 4 px', () => {
    const drag = begin(doc, { clipId: 'a' });
    expect(computeClipDrag(drag, 502, rowY('v1') + 2, mods(), env()).result).toMatchObject({ changed: false, reason: 'drag not activated' });
    expect(computeClipDrag(drag, 530, rowY('v1'), mods(), env()).result.changed).toBe(true);
  });

  it.each([
    { name: '17 px down keeps the track', dy: 17, shift: false, track: 'v1' },
    { name: '18 px up moves to the row above', dy: -40, shift: false, track: 'v2' },
    { name: '18 px down onto a sound track keeps a picture clip on its track', dy: 40, shift: false, track: 'v1' },
    { name: 'Shift keeps the track whatever the distance', dy: -40, shift: true, track: 'v1' },
  ])('$name', ({ dy, shift, track }) => {
    const drag = begin(doc, { clipId: 'a' });
    const { result } = computeClipDrag(drag, 510, rowY('v1') + dy, mods({ shift }), env());
    expect(result.clips.find((clip) => clip.id === 'a')?.trackId).toBe(track);
  });

  it('overwrites the middle of another clip into pieces named after the drag, and inserts with the command key', () => {
    const drag = begin(doc, { clipId: 'a' });
    const over = computeClipDrag(drag, 500 + 125, rowY('v1'), mods(), env()).result;
    expect(over.editKind).toBe('overwrite');
    expect(placed(over.clips)).toEqual(['a@v1:225-275', 'b@v1:200-225', 'b_after_overwrite_seed@v1:275-300', 'up@v2:0-10']);
    const insert = computeClipDrag(drag, 500 + 125, rowY('v1'), mods({ meta: true }), env());
    expect(insert.result.editKind).toBe('insert');
    expect(placed(insert.result.clips)).toEqual(['a@v1:225-275', 'b@v1:200-225', 'b_after_insert_seed@v1:275-350', 'up@v2:0-10']);
  });

  it('stops a group at frame 0', () => {
    const drag = begin(doc, { clipId: 'b', clipIds: ['a', 'b'] });
    const { result, step } = computeClipDrag(drag, 0, rowY('v1'), mods(), env());
    expect(step).toMatchObject({ kind: 'move', deltaFrames: -100 });
    expect(placed(result.clips)).toContain('a@v1:0-50');
  });

  it('offers a new video track above the top row and falls back to a move when no id is free', () => {
    const zone = { topVideoRowTop: 0, bottomAudioRowBottom: 120 };
    const drag = begin(doc, { clipId: 'a' });
    const result = computeClipDrag(drag, 510, -10, mods(), env({ newTrackZone: zone, trackAtY: () => undefined })).result;
    expect(result).toMatchObject({ editKind: 'new-track', newTrackType: 'video', newTrackId: 'v3', newTrackClipIds: ['a'], newTrackStartFrame: 110 });
    const full = project([a, b], ['v6', 'v5', 'v4', 'v3', 'v2', 'v1', 'a1']);
    const crowded = computeClipDrag(begin(full, { clipId: 'a' }), 510, -10, mods(), env({ newTrackZone: zone, trackAtY: () => undefined })).result;
    expect(crowded.editKind).not.toBe('new-track');
  });
});

describe('Option-drag copies', () => {
  const a = makeClip('a', 'v1', 100, 0, 50);
  const doc = project([a]);
  it.each([
    { name: 'released where it started shows no change', dx: 0, dy: 6, want: { changed: false } },
    { name: 'overlapping its own source commits nothing', dx: 20, dy: 0, want: { changed: false, reason: 'duplicate overlaps its source' } },
  ])('$name', ({ dx, dy, want }) => {
    const drag = begin(doc, { clipId: 'a', duplicateMode: true });
    expect(computeClipDrag(drag, 500 + dx, rowY('v1') + dy, mods({ alt: true }), env()).result).toMatchObject(want);
  });

  it('lands on another free video track with the prepared id and label', () => {
    const drag = begin(doc, { clipId: 'a', duplicateMode: true });
    const { result } = computeClipDrag(drag, 520, rowY('v2'), mods({ alt: true }), env());
    expect(result.editKind).toBe('duplicate');
    const copy = result.clips.find((clip) => clip.id === 'clip_a_option_copy_seed_0');
    expect(copy).toMatchObject({ trackId: 'v2', timelineStartFrame: 120, label: 'a copy' });
    expect(result.selectedClipId).toBe(copy?.id);
  });
});

describe('edge drags', () => {
  const prev = makeClip('prev', 'v1', 0, 0, 100);
  const clip = makeClip('c', 'v1', 150, 50, 100);
  const after = makeClip('after', 'v1', 230, 0, 10);
  const doc = project([prev, clip, after]);

  it('stops a start edge dragged left at the previous neighbour', () => {
    const drag = begin(doc, { clipId: 'c', mode: 'trim-start' });
    const { result } = computeClipDrag(drag, 500 - 80, rowY('v1'), mods(), env());
    expect(result.clips.find((one) => one.id === 'c')?.timelineStartFrame).toBe(100);
  });

  it('switches to a ripple while Shift is held and back when it is released', () => {
    const drag = begin(doc, { clipId: 'c', mode: 'trim-end', rippleReady: true });
    const shifted = computeClipDrag(drag, 500 + 40, rowY('v1'), mods({ shift: true }), env());
    expect(shifted.step).toEqual({ kind: 'ripple', deltaFrames: 40 });
    expect(shifted.result.editKind).toBe('ripple');
    expect(shifted.result.clips.find((one) => one.id === 'after')?.timelineStartFrame).toBe(270);
    const plain = computeClipDrag(drag, 500 + 40, rowY('v1'), mods(), env());
    expect(plain.result.editKind).toBe('trim');
    // The plain trim stops at the next clip.
    expect(clipEndFrame(plain.result.clips.find((one) => one.id === 'c') as Clip)).toBe(230);
  });

  it('trims a selection together through the selection trim', () => {
    const other = makeClip('o', 'v2', 150, 0, 50);
    const drag = begin(project([clip, other]), { clipId: 'c', clipIds: ['c', 'o'], mode: 'trim-start', selectionTrim: true });
    const { result, step } = computeClipDrag(drag, 500 - 30, rowY('v1'), mods(), env());
    // o has no media before its in point, so neither moves left.
    expect(step).toEqual({ kind: 'selection-trim', deltaFrames: -30 });
    expect(result).toMatchObject({ changed: false, reason: 'selection trim is at boundary' });
  });
});

describe('readout lines', () => {
  const before = [makeClip('a', 'v1', 30, 0, 60)];
  it.each([
    { name: 'a longer clip', after: makeClip('a', 'v1', 30, 0, 90), lines: ['長度 3秒', '+1秒'] },
    { name: 'a moved clip on another track', after: makeClip('a', 'v2', 15, 0, 60), lines: ['−0.5秒', '起點 0.5秒', '→ V2'] },
    { name: 'a start trim', after: makeClip('a', 'v1', 45, 15, 60), lines: ['長度 1.5秒', '−0.5秒', '起點 1.5秒'] },
  ])('$name', ({ after, lines }) => {
    expect(clipChangeLines(before, [after], 'a', 30)).toEqual(lines);
  });
  it('writes timecode deltas as s:ff or m:ss:ff', () => {
    expect(signedDelta(45, 30, 'timecode')).toBe('+1:15');
    expect(signedDelta(-1815, 30, 'timecode')).toBe('\u22121:00:15');
    expect(signedDelta(0, 30, 'timecode')).toBe('±0:00');
  });
});
