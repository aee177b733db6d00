// Random sequences of edits on generated timelines: whatever the engine commits, no two clips ever
// share a track stretch or an id, and every clip keeps a start ≥ 0 and a non-empty source range.
import { describe, expect, it } from 'vitest';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import { seededRandom } from '../../../../project/ui/model/documentFixtures.ts';
import { generateTimeline } from './fixtures.ts';
import {
  changeClipsSpeed,
  closeGapAtFrame,
  copyClips,
  deleteClips,
  duplicateClips,
  insertGap,
  insertMoveClips,
  liftRange,
  moveClips,
  moveClipsByTrackOffset,
  overwriteRange,
  pasteClips,
  rippleDeleteClips,
  rippleDeleteRange,
  rippleTrimToFrame,
  rollEditAtFrame,
  shiftClips,
  slideClips,
  slipClips,
  splitClipsAtFrame,
  trimClipEnd,
  trimClipStart,
  type EditResult,
} from './index.ts';
import type { Clip, Track } from './types.ts';

/** Every broken rule of the clip list, as readable lines; empty when the list is sound. */
function problems(clips: readonly Clip[]): string[] {
  const found: string[] = [];
  const ids = new Set<string>();
  const byTrack = new Map<string, Clip[]>();
  for (const clip of clips) {
    if (ids.has(clip.id)) found.push(`id ${clip.id} twice`);
    ids.add(clip.id);
    if (!(clip.timelineStartFrame >= 0)) found.push(`${clip.id} starts at ${clip.timelineStartFrame}`);
    if (!(clip.sourceOutFrame > clip.sourceInFrame)) found.push(`${clip.id} has source ${clip.sourceInFrame}..${clip.sourceOutFrame}`);
    byTrack.set(clip.trackId, [...(byTrack.get(clip.trackId) ?? []), clip]);
  }
  for (const group of byTrack.values()) {
    group.sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
    for (let index = 1; index < group.length; index += 1) {
      const previous = group[index - 1];
      if (group[index].timelineStartFrame < clipEndFrame(previous)) found.push(`${previous.id} overlaps ${group[index].id}`);
    }
  }
  return found;
}

type Random = () => number;
type Step = (clips: readonly Clip[], tracks: readonly Track[], lengths: { readonly [id: string]: number }) => EditResult;

const pick = <T>(random: Random, values: readonly T[]): T => values[Math.floor(random() * values.length)];

function steps(random: Random): readonly [string, Step][] {
  const anyClip = (clips: readonly Clip[]) => pick(random, clips);
  const someIds = (clips: readonly Clip[]) => [...new Set([anyClip(clips).id, anyClip(clips).id])];
  const frameIn = (clips: readonly Clip[]) => {
    const target = anyClip(clips);
    return target.timelineStartFrame + Math.floor(random() * (clipEndFrame(target) - target.timelineStartFrame + 4)) - 2;
  };
  const delta = () => Math.round((random() - 0.5) * 30);
  const trackIds = (tracks: readonly Track[]) => (random() < 0.3 ? undefined : [pick(random, tracks).id]);
  /** One to three move requests; the same clip may come up twice. */
  const moves = (clips: readonly Clip[], tracks: readonly Track[]) =>
    Array.from({ length: 1 + Math.floor(random() * 3) }, () => ({
      clipId: anyClip(clips).id,
      toFrame: frameIn(clips),
      toTrackId: random() < 0.3 ? pick(random, tracks).id : undefined,
    }));
  let stamp = 0;
  return [
    ['split', (c) => splitClipsAtFrame(c, someIds(c), frameIn(c))],
    [
      'ripple delete',
      (c, t) => {
        const start = frameIn(c);
        return rippleDeleteRange(c, start, start + 1 + Math.floor(random() * 40), trackIds(t));
      },
    ],
    [
      'lift',
      (c, t) => {
        const start = frameIn(c);
        return liftRange(c, start, start + 1 + Math.floor(random() * 40), trackIds(t));
      },
    ],
    [
      'overwrite',
      (c, t) => {
        const start = frameIn(c);
        return overwriteRange(c, start, start + 1 + Math.floor(random() * 40), trackIds(t));
      },
    ],
    ['insert gap', (c, t) => insertGap(c, frameIn(c), 1 + Math.floor(random() * 20), trackIds(t))],
    ['close gap', (c, t) => closeGapAtFrame(c, frameIn(c), trackIds(t))],
    ['move', (c, t) => moveClips(c, moves(c, t), t, { overwrite: random() < 0.4 })],
    ['insert move', (c, t) => insertMoveClips(c, moves(c, t), t, random() < 0.5 ? [] : [pick(random, t).id])],
    ['duplicate', (c, t) => duplicateClips(c, [{ clipId: anyClip(c).id, toFrame: frameIn(c) + 200 }], t, (stamp += 1))],
    ['track offset', (c, t) => moveClipsByTrackOffset(c, someIds(c), t, anyClip(c).id, random() < 0.5 ? -1 : 1)],
    ['shift', (c) => shiftClips(c, someIds(c), delta())],
    ['trim start', (c) => trimClipStart(c, anyClip(c).id, frameIn(c))],
    [
      'trim end',
      (c, _t, l) => {
        const target = anyClip(c);
        return trimClipEnd(c, target.id, frameIn(c), l[target.id]);
      },
    ],
    ['slip', (c, _t, l) => slipClips(c, someIds(c), delta(), l)],
    ['slide', (c, _t, l) => slideClips(c, [anyClip(c).id], delta(), l)],
    [
      'roll',
      (c, t, l) => {
        const left = anyClip(c);
        return rollEditAtFrame({ clips: c, tracks: t, frame: clipEndFrame(left), deltaFrames: delta(), anchorTrackIds: [left.trackId], assetDurationFramesByClipId: l });
      },
    ],
    ['ripple trim', (c) => rippleTrimToFrame(c, someIds(c), random() < 0.5 ? 'start' : 'end', frameIn(c))],
    ['ripple delete clips', (c) => rippleDeleteClips(c, someIds(c))],
    ['speed', (c) => changeClipsSpeed(c, someIds(c), pick(random, [0.25, 0.5, 0.75, 1, 1.5, 2, 4]))],
    [
      'paste',
      (c, t) => {
        const pasted = pasteClips({ clips: c, tracks: t, assets: [] }, copyClips({ clips: c }, someIds(c)), frameIn(c), (stamp += 1));
        return { clips: pasted.clips ?? c, changed: pasted.ok };
      },
    ],
    ['delete', (c) => deleteClips(c, [anyClip(c).id])],
  ];
}

describe('random edit sequences', () => {
  it.each([1, 2, 3, 4])('seed %i: 400 edits never leave clips overlapping', (seed) => {
    const timeline = generateTimeline(seed, 60);
    const random = seededRandom(seed * 7919);
    const table = steps(random);
    let clips = timeline.clips;
    const applied = new Map<string, number>();
    for (let step = 0; step < 400 && clips.length > 0; step += 1) {
      const [name, run] = pick(random, table);
      const result = run(clips, timeline.tracks, timeline.assetLengths);
      if (!result.changed) {
        expect(result.clips, `${name} at step ${step} changed the list it refused`).toBe(clips);
        continue;
      }
      expect(problems(result.clips), `${name} at step ${step} (seed ${seed})`).toEqual([]);
      applied.set(name, (applied.get(name) ?? 0) + 1);
      clips = result.clips;
    }
    // The walk must really edit: most kinds of operation were committed at least once.
    expect(applied.size).toBeGreaterThan(table.length / 2);
  });
});
