// Copy and paste of clips: the clipboard keeps full copies ordered by start and track, and a paste
// lands the clipboard's earliest clip on the chosen frame with fresh ids and link groups.
import { byStartThenTrack, IdClaims, anyNotAFrame, NOT_A_FRAME, placementProblem, withLinkGroup, wholeFrame } from './common.ts';
import { changesLockedTracks, lockedTrackMessage } from './locks.ts';
import { LinkGroupMapper } from './moves.ts';
import { linkedClipIdsOfMany } from './queries.ts';
import type { Clip, ClipClipboard, PasteResult, TimelineProject } from './types.ts';

export function copyClips(project: { readonly clips: readonly Clip[] }, clipIds: readonly string[]): ClipClipboard | undefined {
  const ids = new Set(clipIds);
  const copied = project.clips.filter((clip) => ids.has(clip.id)).sort(byStartThenTrack);
  if (copied.length === 0) return undefined;
  return { clips: structuredClone(copied), originFrame: Math.min(...copied.map((clip) => clip.timelineStartFrame)) };
}

const PASTE_OVERLAP = '貼上位置會和同軌 clip 重疊，請移到沒有重疊的空白處。';

export function pasteClips(project: TimelineProject, clipboard: ClipClipboard | undefined, frame: number, stamp: number | string): PasteResult {
  if (!clipboard || clipboard.clips.length === 0) return { ok: false, message: '剪貼簿沒有 clip。' };
  if (anyNotAFrame(frame)) return { ok: false, message: NOT_A_FRAME };
  const at = Math.max(0, wholeFrame(frame));
  const claims = new IdClaims(project.clips);
  const groups = new LinkGroupMapper((group, n) => `${group}_copy_${stamp}_${n}`);
  const pasted = clipboard.clips.map((clip, index) =>
    withLinkGroup(
      {
        ...clip,
        id: claims.claim(`clip_${clip.id}_copy_${stamp}_${index}`),
        timelineStartFrame: clip.timelineStartFrame - clipboard.originFrame + at,
        label: `${clip.label} copy`,
      },
      groups.map(clip.linkGroupId),
    ),
  );
  const targets = [...new Set(pasted.map((clip) => clip.trackId))];
  const missing = targets.find((trackId) => !project.tracks.some((track) => track.id === trackId));
  if (missing !== undefined) return { ok: false, message: `track not found: ${missing}` };
  const lockedTargets = targets.filter((trackId) => project.tracks.some((track) => track.id === trackId && track.locked === true));
  if (lockedTargets.length > 0) return { ok: false, message: lockedTrackMessage(project, lockedTargets) };
  let next: readonly Clip[] = project.clips;
  for (const clip of pasted) {
    next = [...next, clip];
    const problem = placementProblem([clip], next);
    if (problem !== undefined) {
      return { ok: false, message: problem.startsWith('clip overlaps ') ? PASTE_OVERLAP : problem || '貼上 clip 失敗。' };
    }
  }
  if (changesLockedTracks(project, next)) return { ok: false, message: lockedTrackMessage(project) };
  return {
    ok: true,
    message: `已貼上 ${pasted.length} 個 clips。`,
    clips: next,
    selectedClipId: pasted[0].id,
    selectedClipIds: linkedClipIdsOfMany(
      next,
      pasted.map((clip) => clip.id),
    ),
  };
}
