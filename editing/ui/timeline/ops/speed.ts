// Speed changes: a clip and its link partners take one speed together, keeping their starts; a clip
// that would grow into its neighbour refuses the whole change.
import { normalizeSpeed } from '../../../../project/ui/model/clip.ts';
import { changedResult, existingIds, placementProblem, refuse } from './common.ts';
import { linkedClipIdsOfMany } from './queries.ts';
import { changedClips } from './ranges.ts';
import type { Clip, EditResult } from './types.ts';

function withSpeed(clip: Clip, speed: number | undefined): Clip {
  const { speed: _speed, timelineDurationFrames: _placed, ...rest } = clip;
  return (speed === undefined ? rest : { ...rest, speed }) as Clip;
}

export function changeClipsSpeed(clips: readonly Clip[], clipIds: readonly string[], speed: number): EditResult {
  if (!Number.isFinite(speed)) return refuse(clips, 'speed must be a number');
  const listed = existingIds(clips, clipIds);
  if (listed.length === 0) return refuse(clips, 'clip not found');
  const targets = new Set(linkedClipIdsOfMany(clips, listed));
  const value = normalizeSpeed(speed);
  const next = clips.map((clip) => (targets.has(clip.id) && clip.speed !== value ? withSpeed(clip, value) : clip));
  const changed = changedClips(clips, next);
  if (changed.length === 0) return { clips, changed: false };
  const problem = placementProblem(changed, next);
  if (problem) return refuse(clips, problem);
  return changedResult(next, listed[0], [...targets]);
}
