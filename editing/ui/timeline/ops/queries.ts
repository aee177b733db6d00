// Questions the timeline asks of the clip list: link partners, clips at or around a frame, cuts,
// match frames, which tracks an edit works on, asset lengths and the selection after an edit.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import {
  byStartThenTrack,
  clipEnd,
  existingIds,
  hasText,
  inDocumentOrder,
  LinkIndex,
  linkPartnerIds,
  toSourceFrames,
  trackFilter,
  trackOrderIndex,
  wholeFrame,
} from './common.ts';
import type { Clip, ClipGroup, EditResult, MatchFrame, TimelineProject, Track } from './types.ts';

type ClipSource = readonly Clip[] | { readonly clips: readonly Clip[] };

function clipsOf(source: ClipSource): readonly Clip[] {
  return Array.isArray(source) ? source : (source as { readonly clips: readonly Clip[] }).clips;
}

function assetOf(project: TimelineProject, clip: Clip): Asset | undefined {
  return project.assets.find((asset) => asset.id === clip.assetId);
}

// ---- track ids -------------------------------------------------------------------------------------

const KNOWN_TRACK_IDS = new Set(['v1', 'v2', 'v3', 'v4', 'v5', 'v6', 'a1', 'a2', 'a3', 'a4']);

export function isKnownTrackId(id: string): boolean {
  return KNOWN_TRACK_IDS.has(id);
}

export function isDefaultTrack(id: string): boolean {
  return id === 'v1' || id === 'a1';
}

// ---- clip kinds ------------------------------------------------------------------------------------

/**
 * Clips whose source range may run before frame 0 and past the asset's end: text clips, subtitles,
 * images, generated text or images, and generated assets without a kind that are not on a sound track.
 */
export function isUnboundedSourceClip(clip: Clip, asset: Asset | undefined, track: Track | undefined): boolean {
  if (hasText(clip)) return true;
  if (asset?.type === 'subtitle' || asset?.type === 'image') return true;
  if (asset?.type !== 'generated') return false;
  if (asset.generatedKind === 'text' || asset.generatedKind === 'image') return true;
  return asset.generatedKind === undefined && track?.type !== 'audio';
}

function isTextLikeAsset(asset: Asset | undefined): boolean {
  return asset?.type === 'subtitle' || (asset?.type === 'generated' && asset.generatedKind === 'text');
}

/** The listed clips with text, or whose asset is a subtitle or a generated text or image: no media limit. */
export function textLikeClipIds(project: TimelineProject, clipIds: readonly string[]): readonly string[] {
  const ids = new Set(clipIds);
  return project.clips
    .filter((clip) => {
      if (!ids.has(clip.id)) return false;
      const asset = assetOf(project, clip);
      return hasText(clip) || isTextLikeAsset(asset) || (asset?.type === 'generated' && asset.generatedKind === 'image');
    })
    .map((clip) => clip.id);
}

/** Clip id → its asset's length in frames. */
export function assetLengthsFor(project: TimelineProject, clipIds: readonly string[]): { readonly [clipId: string]: number } {
  const ids = new Set(clipIds);
  const lengths: Record<string, number> = {};
  for (const clip of project.clips) {
    if (!ids.has(clip.id)) continue;
    const length = assetOf(project, clip)?.durationFrames;
    if (typeof length === 'number' && Number.isFinite(length)) lengths[clip.id] = length;
  }
  return lengths;
}

// ---- links -----------------------------------------------------------------------------------------

/** The clip and its partners, the clip first: an explicit group, the clip alone for null, legacy pairs when absent. */
export function linkedClipIds(source: ClipSource, clipId: string): readonly string[] {
  return linkPartnerIds(clipsOf(source), clipId);
}

/** The union of the partners of several clips, each id once, first appearance kept. */
export function linkedClipIdsOfMany(source: ClipSource, clipIds: readonly string[]): readonly string[] {
  const index = new LinkIndex(clipsOf(source));
  return [...new Set(clipIds.flatMap((id) => index.partners(id)))];
}

/** The selection when it holds the clip, else the clip alone, expanded with partners, in document order. */
export function expandWithLinkedClips(source: ClipSource, clipId: string, selectedIds: readonly string[]): readonly string[] {
  const clips = clipsOf(source);
  const index = new LinkIndex(clips);
  const base = selectedIds.includes(clipId) ? selectedIds : [clipId];
  return inDocumentOrder(
    clips,
    base.flatMap((id) => index.partners(id)),
  );
}

// ---- frames ----------------------------------------------------------------------------------------

const byTrackOrder = (a: Clip, b: Clip) => trackOrderIndex(a.trackId) - trackOrderIndex(b.trackId);

export function clipsAtFrame(project: { readonly clips: readonly Clip[] }, frame: number, trackIds?: readonly string[]): readonly Clip[] {
  const listed = trackFilter(trackIds);
  return project.clips.filter((clip) => listed(clip.trackId) && clip.timelineStartFrame <= frame && frame < clipEnd(clip)).sort(byTrackOrder);
}

export function bladeableClipIds(project: { readonly clips: readonly Clip[] }, clipIds: readonly string[], frame: number): readonly string[] {
  const byId = new Map(project.clips.map((clip) => [clip.id, clip]));
  return [...new Set(clipIds)].filter((id) => {
    const clip = byId.get(id);
    return clip !== undefined && clip.timelineStartFrame < frame && frame < clipEnd(clip);
  });
}

export function clipsInRange(project: { readonly clips: readonly Clip[] }, startFrame: number, endFrame: number, trackIds?: readonly string[]): readonly Clip[] {
  const start = Math.max(0, wholeFrame(startFrame));
  const end = Math.max(start + 1, wholeFrame(endFrame));
  const listed = trackFilter(trackIds);
  return project.clips.filter((clip) => listed(clip.trackId) && clip.timelineStartFrame < end && clipEnd(clip) > start).sort(byStartThenTrack);
}

/** Forwards (direction > 0): clips ending after the frame; backwards: clips starting before it. */
export function clipsFromFrame(project: { readonly clips: readonly Clip[] }, frame: number, direction: number, trackIds?: readonly string[]): readonly Clip[] {
  const listed = trackFilter(trackIds);
  return project.clips.filter((clip) => listed(clip.trackId) && (direction > 0 ? clipEnd(clip) > frame : clip.timelineStartFrame < frame)).sort(byStartThenTrack);
}

export function clipsFromFrameOnUnlockedTracks(project: TimelineProject, frame: number): readonly Clip[] {
  const locked = new Set(project.tracks.filter((track) => track.locked === true).map((track) => track.id));
  return project.clips
    .filter((clip) => !locked.has(clip.trackId) && clip.timelineStartFrame >= frame)
    .sort((a, b) => byStartThenTrack(a, b) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

/** One group per set of linked clips, by earliest start, then top-most track, then first id. */
export function clipGroupsInOrder(project: { readonly clips: readonly Clip[] }, trackIds?: readonly string[]): readonly ClipGroup[] {
  const listed = trackFilter(trackIds);
  const byId = new Map(project.clips.map((clip) => [clip.id, clip]));
  const links = new LinkIndex(project.clips);
  const seen = new Set<string>();
  const groups: ClipGroup[] = [];
  for (const clip of project.clips.filter((candidate) => listed(candidate.trackId)).sort(byStartThenTrack)) {
    const ids = links.partners(clip.id);
    const key = JSON.stringify([...ids].sort());
    if (seen.has(key)) continue;
    seen.add(key);
    const members = ids.map((id) => byId.get(id) as Clip);
    groups.push({
      ids,
      startFrame: Math.min(...members.map((member) => member.timelineStartFrame)),
      trackOrder: Math.min(...members.map((member) => trackOrderIndex(member.trackId))),
    });
  }
  return groups.sort((a, b) => a.startFrame - b.startFrame || a.trackOrder - b.trackOrder || (a.ids[0] < b.ids[0] ? -1 : a.ids[0] > b.ids[0] ? 1 : 0));
}

function cutFrames(project: { readonly clips: readonly Clip[] }, trackIds?: readonly string[]): readonly number[] {
  const listed = trackFilter(trackIds);
  const frames = new Set<number>();
  for (const clip of project.clips) {
    if (!listed(clip.trackId)) continue;
    frames.add(clip.timelineStartFrame);
    frames.add(clipEnd(clip));
  }
  return [...frames].sort((a, b) => a - b);
}

export function nextCutFrame(project: { readonly clips: readonly Clip[] }, frame: number, trackIds?: readonly string[]): number | undefined {
  return cutFrames(project, trackIds).find((cut) => cut > frame);
}

export function previousCutFrame(project: { readonly clips: readonly Clip[] }, frame: number, trackIds?: readonly string[]): number | undefined {
  return cutFrames(project, trackIds)
    .filter((cut) => cut < frame)
    .pop();
}

const MATCH_PRIORITY = ['v1', 'a1', 'v2', 'v3', 'v4', 'v5', 'a2', 'a3', 'a4'];

function matchPriority(trackId: string): number {
  return MATCH_PRIORITY.indexOf(trackId);
}

/** The source frame under a timeline frame: the frame is held inside the clip, the answer inside its source range. */
export function sourceFrameAt(project: TimelineProject, clip: Clip, frame: number): number | undefined {
  const asset = assetOf(project, clip);
  if (!asset || asset.type === 'subtitle') return undefined;
  const at = Math.min(clipEnd(clip) - 1, Math.max(clip.timelineStartFrame, wholeFrame(frame)));
  const source = clip.sourceInFrame + toSourceFrames(clip, at - clip.timelineStartFrame);
  return Math.min(clip.sourceOutFrame - 1, Math.max(clip.sourceInFrame, source));
}

export function matchFrameAt(project: TimelineProject, frame: number, trackIds?: readonly string[]): MatchFrame | undefined {
  const under = clipsAtFrame(project, frame, trackIds)
    .slice()
    .sort((a, b) => matchPriority(a.trackId) - matchPriority(b.trackId));
  for (const clip of under) {
    const asset = assetOf(project, clip);
    if (!asset || asset.type === 'subtitle') continue;
    const sourceFrame = sourceFrameAt(project, clip, frame);
    if (sourceFrame !== undefined) return { clip, asset, sourceFrame };
  }
  return undefined;
}

// ---- tracks an edit works on -----------------------------------------------------------------------------

/** The given ids; else the targeted tracks; else v1 and a1 where present; else every track. */
export function resolveTrackIds(project: { readonly tracks: readonly Track[] }, trackIds?: readonly string[]): readonly string[] {
  if (trackIds && trackIds.length > 0) return trackIds;
  const targeted = project.tracks.filter((track) => track.targeted === true).map((track) => track.id);
  if (targeted.length > 0) return targeted;
  const defaults = project.tracks.filter((track) => isDefaultTrack(track.id)).map((track) => track.id);
  return defaults.length > 0 ? defaults : project.tracks.map((track) => track.id);
}

/** Text clips ripple on their own tracks; anything else ripples every unlocked track. */
export function rippleTracksForClips(project: TimelineProject, clipIds: readonly string[]): readonly string[] {
  const ids = new Set(clipIds);
  const listed = project.clips.filter((clip) => ids.has(clip.id));
  const allText = listed.length > 0 && listed.every((clip) => hasText(clip) || isTextLikeAsset(assetOf(project, clip)));
  if (allText) return [...new Set(listed.map((clip) => clip.trackId))];
  return project.tracks.filter((track) => track.locked !== true).map((track) => track.id);
}

export function earliestStart(project: { readonly clips: readonly Clip[] }, clipIds: readonly string[], fallback = 0): number {
  const ids = new Set(clipIds);
  const starts = project.clips.filter((clip) => ids.has(clip.id)).map((clip) => clip.timelineStartFrame);
  return starts.length > 0 ? Math.min(...starts) : fallback;
}

export function existingClipIds(project: { readonly clips: readonly Clip[] }, ids: readonly string[]): readonly string[] {
  return existingIds(project.clips, ids);
}

/**
 * A changed result selects the given ids that still exist, the preferred one as the single selection
 * when it is among them; an unchanged result, or one that keeps none of the ids, comes back as it is.
 */
export function selectAfterEdit<R extends EditResult>(result: R, ids: readonly string[], preferredId?: string): R {
  if (!result.changed) return result;
  const kept = existingIds(result.clips, ids);
  if (kept.length === 0) return result;
  const selectedClipId = preferredId !== undefined && kept.includes(preferredId) ? preferredId : kept[0];
  return { ...result, selectedClipId, selectedClipIds: kept };
}
