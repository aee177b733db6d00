// Which text clips get a cached card. A card is a flat picture of the title, so clips whose look
// depends on something outside the title (media fills, tracking, track mattes, live captions) are
// drawn live at export instead, and so are subtitle cues unless a transparent person cut-out above
// them must cover them.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipTimelineFrames } from '../../../project/ui/model/clipTiming.ts';
import { isFiniteNumber, isRecord } from '../../../project/ui/model/records.ts';
import type { TextCardKeyProject } from './textCardKey.ts';

/** The longest clip that is cached, in seconds. */
export const MAX_CACHED_CLIP_SECONDS = 120;

/** Why a clip gets no cached card; none means it is eligible. */
export type TextCardEligibility = 'not-text' | 'subtitle' | 'disabled' | 'dynamic-caption' | 'media-fill' | 'text-tracking' | 'track-matte' | 'too-long';

/** The project fields eligibility reads. */
export interface TextCardProject extends TextCardKeyProject {
  readonly tracks: readonly { readonly id: string; readonly type: string; readonly muted?: boolean }[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

/** The number of a video track id ("v3" → 3); any other id counts as 0. */
export function videoTrackNumber(trackId: unknown): number {
  const match = typeof trackId === 'string' ? /^v(\d+)$/.exec(trackId) : null;
  return match ? Number(match[1]) : 0;
}

/**
 * The clip's person cut-out when it can make the clip transparent: the first cut-out among its
 * effects, enabled, with a transparent background and a matte file whose source range covers the
 * clip's.
 */
function hasTransparentCutout(clip: Clip): boolean {
  const effects = isRecord(clip.video) && Array.isArray(clip.video.effects) ? clip.video.effects : [];
  const cutout: unknown = effects.find((effect: unknown) => isRecord(effect) && effect.type === 'personCutout');
  if (!isRecord(cutout) || cutout.enabled !== true || cutout.background !== 'transparent') return false;
  const matte = cutout.matte;
  if (!isRecord(matte) || typeof matte.path !== 'string' || matte.path === '') return false;
  return (
    isFiniteNumber(matte.sourceInFrame) &&
    isFiniteNumber(matte.sourceOutFrame) &&
    matte.sourceInFrame <= clip.sourceInFrame &&
    matte.sourceOutFrame >= clip.sourceOutFrame
  );
}

function clipEnd(clip: Clip): number {
  return clip.timelineStartFrame + clipTimelineFrames(clip);
}

/**
 * Enabled clips without text on a higher video track than the clip, with a usable transparent
 * person cut-out, overlapping the clip in time; lowest track first.
 */
export function transparentCutoutsAbove(project: Pick<TextCardProject, 'clips'>, clip: Clip): readonly Clip[] {
  const level = videoTrackNumber(clip.trackId);
  const start = clip.timelineStartFrame;
  const end = clipEnd(clip);
  return project.clips
    .filter(
      (other) =>
        other !== clip &&
        other.disabled !== true &&
        (other.text === undefined || other.text === null) &&
        videoTrackNumber(other.trackId) > level &&
        start < clipEnd(other) &&
        other.timelineStartFrame < end &&
        hasTransparentCutout(other),
    )
    .sort((a, b) => videoTrackNumber(a.trackId) - videoTrackNumber(b.trackId));
}

function hasEnabledMediaFill(style: unknown): boolean {
  return isRecord(style) && isRecord(style.mediaFill) && Boolean(style.mediaFill.enabled);
}

function anyLayerHasMediaFill(layers: unknown): boolean {
  return Array.isArray(layers) && layers.some((layer: unknown) => isRecord(layer) && hasEnabledMediaFill(layer.style));
}

/** Ids of the clips some track matte takes its picture from, found once per clip list. */
const matteSourceIds = new WeakMap<readonly Clip[], ReadonlySet<unknown>>();

function matteSources(clips: readonly Clip[]): ReadonlySet<unknown> {
  let sources = matteSourceIds.get(clips);
  if (!sources) {
    const found = new Set<unknown>();
    for (const clip of clips) if (isRecord(clip.trackMatte)) found.add(clip.trackMatte.sourceClipId);
    sources = found;
    matteSourceIds.set(clips, sources);
  }
  return sources;
}

function onSoundTrack(project: TextCardProject, clip: Clip): boolean {
  const track = project.tracks.find((entry) => entry.id === clip.trackId);
  return track ? track.type === 'audio' : /^a\d+$/.test(clip.trackId);
}

/** The longest cacheable clip in frames at the project's rate (30 when the rate is missing or 0). */
export function maxCachedFrames(fps: unknown): number {
  const rate = isFiniteNumber(fps) && fps !== 0 ? fps : 30;
  return MAX_CACHED_CLIP_SECONDS * Math.max(1, rate);
}

/** The first reason, in a fixed order, why the clip gets no cached card; none when it is eligible. */
export function textCardEligibility(project: TextCardProject, clip: Clip): TextCardEligibility | undefined {
  if (typeof clip.text !== 'string' || clip.text.trim() === '' || onSoundTrack(project, clip)) return 'not-text';
  const asset = project.assets.find((entry) => entry.id === clip.assetId);
  if (asset?.type === 'subtitle' && transparentCutoutsAbove(project, clip).length === 0) return 'subtitle';
  if (clip.disabled === true) return 'disabled';
  if (isRecord(clip.dynamicCaption)) return 'dynamic-caption';
  if (hasEnabledMediaFill(clip.textStyle) || anyLayerHasMediaFill(clip.textGraphicLayers)) return 'media-fill';
  if (isRecord(clip.textTracking)) return 'text-tracking';
  if (isRecord(clip.trackMatte) || matteSources(project.clips).has(clip.id)) return 'track-matte';
  if (clipTimelineFrames(clip) > maxCachedFrames(project.fps)) return 'too-long';
  return undefined;
}
