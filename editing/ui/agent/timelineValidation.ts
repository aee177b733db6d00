// The consistency checks agent edits must pass before they are committed: which tracks take which
// assets, a sound source range, no overlap on a track, and what a clip patch may touch. Reasons are
// English and reach the agent unchanged.
import type { Asset } from '../../../project/ui/model/assets.ts';
import { videoAssetHasAudio } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { validateClipPlacement, validateClipPlacements } from '../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import type { Track } from '../../../project/ui/model/tracks.ts';
import { isUnboundedSourceClip } from '../timeline/ops/queries.ts';

export type TimelineCheck = { readonly valid: true } | { readonly valid: false; readonly reason: string };

const VALID: TimelineCheck = { valid: true };
const invalid = (reason: string): TimelineCheck => ({ valid: false, reason });

type ProjectParts = Pick<ProjectDocument, 'assets' | 'tracks' | 'clips'>;

const hasText = (clip: Clip | undefined): boolean => typeof clip?.text === 'string' && clip.text.trim() !== '';

/** The generated kind of a clip: the asset's when text, image or music; else by the clip and its track. */
export function generatedKindOf(asset: Asset | undefined, clip: Clip, track: Track | undefined, old?: Clip, oldTrack?: Track): 'text' | 'image' | 'music' {
  const kind = asset?.generatedKind;
  if (kind === 'text' || kind === 'image' || kind === 'music') return kind;
  if (hasText(clip) || hasText(old)) return 'text';
  return (track ?? oldTrack)?.type === 'audio' ? 'music' : 'image';
}

/** Not on an audio track, with a video or image asset, or a generated image or text. */
export function isVisualClip(clip: Clip, asset: Asset | undefined, track: Track | undefined): boolean {
  if (track?.type === 'audio' || !asset) return false;
  if (asset.type === 'video' || asset.type === 'image') return true;
  if (asset.type !== 'generated') return false;
  const kind = generatedKindOf(asset, clip, track);
  return kind === 'image' || kind === 'text';
}

/** On an audio track with an asset that has sound. */
export function isAudioCapableClip(asset: Asset | undefined, track: Track | undefined): boolean {
  return track?.type === 'audio' && (asset?.type === 'audio' || videoAssetHasAudio(asset));
}

/** The asset is a subtitle or a generated text. */
export function isTextClip(clip: Clip, asset: Asset | undefined): boolean {
  return asset?.type === 'subtitle' || (asset?.type === 'generated' && generatedKindOf(asset, clip, undefined) === 'text');
}

/** Whether the track takes the clip's asset. */
export function trackAcceptance(clip: Clip, asset: Asset, track: Track, old?: Clip, oldTrack?: Track): TimelineCheck {
  const audioTrack = track.type === 'audio';
  if (asset.type === 'generated') {
    const kind = generatedKindOf(asset, clip, track, old, oldTrack);
    if (kind === 'music' && !audioTrack) return invalid(`${track.id} only accepts generated music on audio tracks`);
    if (kind === 'text' && audioTrack) return invalid(`${track.id} does not accept generated text clips`);
    if (kind === 'image' && audioTrack) return invalid(`${track.id} does not accept generated image clips`);
    return VALID;
  }
  if (audioTrack) return asset.type === 'audio' || videoAssetHasAudio(asset) ? VALID : invalid(`${track.id} only accepts audio or video assets with audio`);
  return asset.type === 'audio' ? invalid(`${track.id} does not accept audio assets`) : VALID;
}

/** Whole frames, a start ≥ 0, in before out, and out within a bounded asset. */
export function sourceRangeCheck(clip: Clip, asset: Asset | undefined, track: Track | undefined): TimelineCheck {
  for (const field of ['timelineStartFrame', 'sourceInFrame', 'sourceOutFrame'] as const) {
    if (!Number.isInteger(clip[field])) return invalid(`${field} must be an integer`);
  }
  const unbounded = isUnboundedSourceClip(clip, asset, track);
  if (clip.timelineStartFrame < 0) return invalid('timelineStartFrame must be non-negative');
  if (clip.sourceInFrame < 0 && !unbounded) return invalid('sourceInFrame must be non-negative');
  if (clip.sourceOutFrame <= clip.sourceInFrame) return invalid('sourceOutFrame must be greater than sourceInFrame');
  const length = asset?.durationFrames ?? 0;
  if (length > 0 && clip.sourceOutFrame > length && !unbounded) return invalid('sourceOutFrame exceeds asset duration');
  return VALID;
}

function lookups(project: ProjectParts) {
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const tracks = new Map(project.tracks.map((track) => [track.id, track]));
  return { asset: (id: string) => assets.get(id), track: (id: string) => tracks.get(id) };
}

/** A clip that replaces `old`: same id, existing asset and track, accepted, a sound range and no overlap. */
export function validateClipReplacement(project: ProjectParts, old: Clip, next: Clip): TimelineCheck {
  if (old.id !== next.id) return invalid('clip id cannot be changed');
  const { asset: assetOf, track: trackOf } = lookups(project);
  const asset = assetOf(next.assetId);
  if (!asset) return invalid(`asset not found: ${next.assetId}`);
  const track = trackOf(next.trackId);
  if (!track) return invalid(`track not found: ${next.trackId}`);
  const accepted = trackAcceptance(next, asset, track, old, trackOf(old.trackId));
  if (!accepted.valid) return accepted;
  const range = sourceRangeCheck(next, asset, track);
  if (!range.valid) return range;
  return validateClipPlacement(next, project.clips);
}

/**
 * Every clip id once and every clip sound against the others. Past 200 clips a quick pass runs first
 * (ids, references, acceptance, ranges and one sweep for overlaps); when it passes the timeline is valid.
 */
export function validateTimeline(project: ProjectParts): TimelineCheck {
  const { asset: assetOf, track: trackOf } = lookups(project);
  const seen = new Set<string>();
  for (const clip of project.clips) {
    if (seen.has(clip.id)) return invalid(`duplicate clip id: ${clip.id}`);
    seen.add(clip.id);
    const asset = assetOf(clip.assetId);
    if (!asset) return invalid(`asset not found: ${clip.assetId}`);
    const track = trackOf(clip.trackId);
    if (!track) return invalid(`track not found: ${clip.trackId}`);
    const accepted = trackAcceptance(clip, asset, track);
    if (!accepted.valid) return accepted;
    const range = sourceRangeCheck(clip, asset, track);
    if (!range.valid) return range;
  }
  return validateClipPlacements(project.clips, project.clips);
}

/** The patch fields a clip may take: a transform needs a visual clip, audio a clip with sound, text a text clip. */
export function validateClipPatch(project: ProjectParts, clip: Clip, patch: Readonly<Record<string, unknown>>): TimelineCheck {
  const { asset: assetOf, track: trackOf } = lookups(project);
  const asset = assetOf(clip.assetId);
  if (!asset) return invalid(`asset not found: ${clip.assetId}`);
  const track = trackOf(clip.trackId);
  if (!track) return invalid(`track not found: ${clip.trackId}`);
  const visual = isVisualClip(clip, asset, track);
  if (patch.transform !== undefined && !visual) return invalid(`transform patch requires a visual clip: ${clip.id}`);
  if (patch.audio !== undefined && !isAudioCapableClip(asset, track)) return invalid(`audio patch requires an audio clip: ${clip.id}`);
  const textual = patch.text !== undefined || patch.textStyle !== undefined || patch.textGraphicLayers !== undefined;
  if (textual && !isTextClip(clip, asset)) return invalid(`text patch requires a text clip: ${clip.id}`);
  if (isRecord(patch.trackMatte)) {
    if (!visual) return invalid(`track matte patch requires a visual clip: ${clip.id}`);
    const sourceId = String(patch.trackMatte.sourceClipId);
    const source = project.clips.find((candidate) => candidate.id === sourceId);
    if (!source) return invalid(`track matte source not found: ${sourceId}`);
    if (!isVisualClip(source, assetOf(source.assetId), trackOf(source.trackId))) return invalid(`track matte source must be visual: ${sourceId}`);
    // Follow the mattes from the source; reaching the clip again would be a cycle.
    const byId = new Map(project.clips.map((candidate) => [candidate.id, candidate]));
    const visited = new Set<string>();
    for (let at: string | undefined = sourceId; at !== undefined && !visited.has(at);) {
      if (at === clip.id) return invalid(`track matte reference would create a cycle: ${clip.id}`);
      visited.add(at);
      const matte: unknown = byId.get(at)?.trackMatte;
      at = isRecord(matte) && typeof matte.sourceClipId === 'string' ? matte.sourceClipId : undefined;
    }
  }
  return VALID;
}
