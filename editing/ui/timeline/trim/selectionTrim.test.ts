import { expect, it } from 'vitest';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import { makeClip, makeTracks } from '../ops/fixtures.ts';
import type { Clip } from '../ops/types.ts';
import { trimSelectionEdge } from './selectionTrim.ts';

const tracks = makeTracks(['v2', 'v1', 'a1']);
const frames = (clip: Clip | undefined) => (clip ? [clip.timelineStartFrame, clipEndFrame(clip)] : undefined);

it.each([
  {
    name: 'in points with 5 and 12 frames of media before them stop together at 5',
    clips: [makeClip('a', 'v1', 100, 5, 35), makeClip('b', 'v2', 100, 12, 42)],
    edge: 'start',
    delta: -20,
    want: { a: [95, 130], b: [95, 130] },
  },
  {
    name: 'out points stop at the first neighbour met, the other clip with them',
    clips: [makeClip('a', 'v1', 0, 0, 30), makeClip('next', 'v1', 33, 0, 10), makeClip('b', 'v2', 0, 0, 30)],
    edge: 'end',
    delta: 10,
    want: { a: [0, 33], b: [0, 33], next: [33, 43] },
  },
  {
    name: 'a title may move its in point left as far as the track allows',
    clips: [makeClip('t', 'v2', 40, 0, 20, { text: '字' }), makeClip('v', 'v1', 40, 50, 70)],
    edge: 'start',
    delta: -30,
    want: { t: [10, 60], v: [10, 60] },
  },
  {
    name: 'a clip at speed 2 with 9 source frames before its in point moves left by 4',
    clips: [makeClip('s', 'v1', 50, 9, 49, { speed: 2 })],
    edge: 'start',
    delta: -10,
    want: { s: [46, 70] },
  },
  {
    name: 'shortening a 10- and a 30-frame clip by 50 leaves the short one a single frame',
    clips: [makeClip('short', 'v1', 0, 0, 10), makeClip('long', 'v2', 0, 0, 30)],
    edge: 'end',
    delta: -50,
    want: { short: [0, 1], long: [0, 21] },
  },
  {
    name: 'a rounding that lands a frame off retries one frame less',
    // 31 source frames at speed 1.5 last 21 frames; moving the start 3 right takes round(4.5) = 5
    // source frames, and the 26 left last 17 frames, ending a frame early. Two frames land exactly.
    clips: [makeClip('r', 'v1', 0, 0, 31, { speed: 1.5 }), makeClip('p', 'v2', 0, 0, 30)],
    edge: 'start',
    delta: 3,
    want: { r: [2, 21], p: [2, 30] },
  },
] as const)('$name', ({ clips, edge, delta, want }) => {
  const result = trimSelectionEdge({ clips, tracks, clipIds: Object.keys(want).filter((id) => id !== 'next'), edge, deltaFrames: delta, primaryClipId: clips[0].id });
  expect(result.changed).toBe(true);
  for (const [id, range] of Object.entries(want)) expect(frames(result.clips.find((clip) => clip.id === id)), id).toEqual(range);
  expect(result.selectedClipId).toBe(clips[0].id);
});

it.each([
  { name: 'a locked track', tracks: makeTracks(['v2', 'v1'], ['v1']), ids: ['a'], delta: 5, reason: 'target track is locked' },
  { name: 'an unknown id', tracks, ids: ['a', 'ghost'], delta: 5, reason: 'clips not found' },
  { name: 'a delta that is not a number', tracks, ids: ['a'], delta: Number.NaN, reason: 'frameDelta is 0' },
  { name: 'a delta that rounds to 0', tracks, ids: ['a'], delta: 0.2, reason: 'selection trim is at boundary' },
  { name: 'no media before the in point', tracks, ids: ['a'], delta: -3, reason: 'selection trim is at boundary' },
])('refuses $name and keeps the list', ({ tracks: given, ids, delta, reason }) => {
  const clips = [makeClip('a', 'v1', 10, 0, 30)];
  const result = trimSelectionEdge({ clips, tracks: given, clipIds: ids, edge: 'start', deltaFrames: delta });
  expect(result).toEqual({ clips, changed: false, reason });
});
