// Option-drag copies: the acted-on clips copied by one offset (and onto mapped tracks), each copy
// placed with overwrite so whatever it covers is cut away. A copy that would land on its own source
// moves to a free track of its type; the grabbed clip's copy may not.
import { clipEnd } from '../ops/common.ts';
import { moveClips } from '../ops/moves.ts';
import type { Clip, ClipMoveRequest, EditResult, Track } from '../ops/types.ts';

export interface DuplicateInput {
  readonly clips: readonly Clip[];
  readonly tracks: readonly Track[];
  readonly clipIds: readonly string[];
  readonly grabbedClipId?: string;
  readonly deltaFrames: number;
  readonly trackByClipId: { readonly [clipId: string]: string };
  readonly copyIdByClipId: { readonly [clipId: string]: string };
  readonly copyGroupByClipId: { readonly [clipId: string]: unknown };
  readonly dragSeed: string;
}

const overlaps = (start: number, end: number, clip: Clip) => clip.timelineStartFrame < end && clipEnd(clip) > start;

export function duplicateDrag(input: DuplicateInput): EditResult {
  const { clips, tracks } = input;
  const byId = new Map(clips.map((clip) => [clip.id, clip]));
  const sources = input.clipIds.map((id) => byId.get(id)).filter((clip): clip is Clip => clip !== undefined);
  if (sources.length === 0) return { clips, changed: false, reason: 'clip not found' };
  const smallest = Math.min(...sources.map((clip) => clip.timelineStartFrame));
  const d = Math.max(Number.isFinite(input.deltaFrames) ? Math.round(input.deltaFrames) : 0, -smallest);
  const moving = sources.some((clip) => (input.trackByClipId[clip.id] ?? clip.trackId) !== clip.trackId);
  if (d === 0 && !moving) return { clips, changed: false };

  const taken = new Set<string>();
  const placed: { source: Clip; trackId: string }[] = [];
  for (const source of sources) {
    const start = source.timelineStartFrame + d;
    const end = clipEnd(source) + d;
    let trackId = input.trackByClipId[source.id] ?? source.trackId;
    const onSource = sources.some((other) => other.trackId === trackId && overlaps(start, end, other));
    if (onSource) {
      if (input.grabbedClipId === undefined || source.id === input.grabbedClipId) return { clips, changed: false, reason: 'duplicate overlaps its source' };
      const type = tracks.find((track) => track.id === source.trackId)?.type;
      const free = tracks.find(
        (track) =>
          track.type === type &&
          track.locked !== true &&
          track.id !== source.trackId &&
          !taken.has(track.id) &&
          !clips.some((clip) => clip.trackId === track.id && overlaps(start, end, clip)),
      );
      if (!free) continue;
      trackId = free.id;
    }
    taken.add(trackId);
    placed.push({ source, trackId });
  }
  if (placed.length === 0) return { clips, changed: false, reason: 'duplicate overlaps its source' };

  const grouped = placed.length > 1;
  const copies: Clip[] = placed.map(({ source }) => {
    const { linkGroupId: _group, ...rest } = source;
    const id = input.copyIdByClipId[source.id] ?? `clip_${source.id}_copy`;
    const label = `${source.label} copy`;
    const group = grouped ? input.copyGroupByClipId[source.id] : null;
    return group === undefined ? ({ ...rest, id, label } as Clip) : ({ ...rest, id, label, linkGroupId: group } as Clip);
  });
  const moves: ClipMoveRequest[] = placed.map(({ source, trackId }, index) => ({ clipId: copies[index].id, toFrame: source.timelineStartFrame + d, toTrackId: trackId }));
  const result = moveClips([...clips, ...copies], moves, tracks, { overwrite: true, makeClipId: (clip) => `${clip.id}_after_overwrite_${input.dragSeed}` });
  if (!result.changed) return { clips, changed: false, reason: result.reason };
  return { ...result, selectedClipId: copies[0].id, selectedClipIds: copies.map((copy) => copy.id) };
}
