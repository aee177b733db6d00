// Small rules that decide how a clip is previewed: its blend mode, HDR and heavy sources, whether the
// page may read the monitor's pixels, which effects need alpha, which track mattes the native engine
// draws, whether a clip's pixel tracking still covers it, and the easings of page-drawn transitions.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { BLEND_MODES, type BlendMode } from '../../../project/ui/model/clipVideo.ts';
import type { ClipTransform } from '../../../project/ui/model/clipTransform.ts';
import { easeProgress } from '../../../project/ui/model/keyedValues.ts';
import { isFiniteNumber, isRecord } from '../../../project/ui/model/records.ts';
import type { TextTracking } from '../../../project/ui/model/textTracking.ts';

export { BLEND_MODES, type BlendMode };

/** The clip's blend mode: `video.blendMode` when it is a known one, else "normal". */
export function clipBlendMode(clip: Pick<Clip, 'video'>): BlendMode {
  const mode: unknown = clip.video?.blendMode;
  return (BLEND_MODES as readonly unknown[]).includes(mode) ? (mode as BlendMode) : 'normal';
}

/** The clip with a new blend mode; "normal" removes the key, and `video` when nothing else is left. */
export function setClipBlendMode<C extends Clip>(clip: C, mode: BlendMode): C {
  const { blendMode: _old, ...rest } = (clip.video ?? { effects: [] }) as Record<string, unknown>;
  if (mode !== 'normal') return { ...clip, video: { ...rest, blendMode: mode } };
  const effects = rest.effects;
  const emptyEffects = !Array.isArray(effects) || effects.length === 0;
  const others = Object.keys(rest).filter((key) => key !== 'effects');
  if (emptyEffects && others.length === 0) {
    const { video: _video, ...withoutVideo } = clip;
    return withoutVideo as C;
  }
  return { ...clip, video: rest };
}

const HDR_TRANSFER_NAMES = ['arib-std-b67', 'smpte2084', 'smpte-st-2084', 'pq'];

/** A medium's transfer name that marks HDR, in any letter case. */
export function isHdrTransferName(name: unknown): boolean {
  return typeof name === 'string' && HDR_TRANSFER_NAMES.includes(name.toLowerCase());
}

/** A project colour standard whose transfer is "hlg" or "pq". */
export function isHdrColorStandard(standard: unknown): boolean {
  return isRecord(standard) && (standard.transfer === 'hlg' || standard.transfer === 'pq');
}

const HEAVY_CODECS = ['hevc', 'h265', 'h.265', 'hvc1', 'hev1'];
const HEAVY_PIXELS = 1920 * 1080 * 1.2;

function decodedSource(asset: Asset): string | undefined {
  for (const candidate of [asset.sourcePath, asset.path]) {
    if (typeof candidate !== 'string' || candidate.trim() === '') continue;
    try {
      return decodeURIComponent(candidate);
    } catch {
      return candidate;
    }
  }
  return undefined;
}

/** A video that is costly to decode in the page: HEVC, or more than 1.2 × 1080p pixels, unless it plays from a proxy folder. */
export function isHeavySource(asset: Asset | undefined): boolean {
  if (asset?.type !== 'video') return false;
  const source = decodedSource(asset);
  if (source === undefined || source.split(/[\\/]/).includes('video-proxies')) return false;
  const codec = typeof asset.codec === 'string' ? asset.codec.trim().toLowerCase() : '';
  if (HEAVY_CODECS.includes(codec)) return true;
  return isFiniteNumber(asset.width) && isFiniteNumber(asset.height) && asset.width * asset.height > HEAVY_PIXELS;
}

/** Whether the page may read the monitor's pixels for this asset. */
export function canSampleCanvas(colorStandard: unknown, asset: Asset | undefined): boolean {
  return !isHdrColorStandard(colorStandard) && !isHdrTransferName(asset?.colorTransfer) && !isHeavySource(asset);
}

const KEY_EFFECT_IDS = ['korvel.chroma-key', 'korvel.luma-key', 'korvel.remove-black', 'korvel.crop'];

/** A switched-on key or crop effect leaves parts of the clip transparent. */
export function clipNeedsAlpha(clip: Pick<Clip, 'video'>): boolean {
  return (clip.video?.effects ?? []).some((effect) => effect.type === 'effect' && effect.enabled && KEY_EFFECT_IDS.includes(effect.id));
}

function isTextClip(clip: Clip, asset: Asset | undefined): boolean {
  return typeof clip.text === 'string' || asset?.generatedKind === 'text';
}

/** The native engine draws a clip's track matte only between two videos, the source not a text. */
export function engineDrawsTrackMatte(clip: Clip, clips: readonly Clip[], assetOf: (clip: Clip) => Asset | undefined): boolean {
  const matte = clip.trackMatte;
  if (!matte?.enabled || !matte.sourceClipId) return false;
  const source = clips.find((other) => other.id === matte.sourceClipId);
  if (!source || isTextClip(source, assetOf(source))) return false;
  return assetOf(clip)?.type === 'video' && assetOf(source)?.type === 'video';
}

export interface TrackingCoverage {
  readonly trackedStartFrame: number;
  readonly currentStartFrame: number;
  readonly startMoved: boolean;
  readonly endUncovered: boolean;
}

/** How far past the last tracked frame a clip may reach before its end counts as uncovered. */
const TRACKING_END_SLACK = 15;

function placedLength(clip: Clip): number {
  if (isFiniteNumber(clip.timelineDurationFrames) && clip.timelineDurationFrames > 0) return clip.timelineDurationFrames;
  const speed = isFiniteNumber(clip.speed) && clip.speed > 0 ? clip.speed : 1;
  return Math.max(1, Math.round((clip.sourceOutFrame - clip.sourceInFrame) / speed));
}

/**
 * Whether a clip's pixel tracking still covers it after the clip or its target moved: answers only
 * when the clip's start left the tracked start or its end runs past the tracked frames.
 */
export function trackingCoverage(clip: Clip, target: Clip | undefined): TrackingCoverage | undefined {
  const tracking = clip.textTracking;
  if (!target || tracking?.mode !== 'pixel' || tracking.points.length === 0) return undefined;
  const offsets = tracking.points.map((point) => point.frameOffset);
  const first = Math.min(...offsets);
  const last = Math.max(...offsets);
  const offset = clip.timelineStartFrame - target.timelineStartFrame;
  const startMoved = Math.abs(offset - first) > 1;
  const endUncovered = offset + placedLength(clip) - 1 > last + TRACKING_END_SLACK;
  if (!startMoved && !endUncovered) return undefined;
  return { trackedStartFrame: target.timelineStartFrame + first, currentStartFrame: clip.timelineStartFrame, startMoved, endUncovered };
}

/** The clip with its tracked points and corrections emptied; the tracking settings stay. */
export function clearClipTracking<C extends Clip>(clip: C): C {
  const tracking: TextTracking | undefined = clip.textTracking;
  if (!tracking) return clip;
  return { ...clip, textTracking: { ...tracking, points: [], corrections: [] } };
}

/**
 * Moves a tracked clip as a whole: the change from its transform to `next` (x and y offsets, scale
 * ratio, rotation difference) is applied to the transform and to every motion keyframe's transform.
 */
export function moveTrackedClip<C extends Clip>(clip: C, next: Pick<ClipTransform, 'scale' | 'xPercent' | 'yPercent' | 'rotation'>): C {
  const current = clip.transform ?? { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 };
  const dx = next.xPercent - current.xPercent;
  const dy = next.yPercent - current.yPercent;
  const ratio = current.scale === 0 ? 1 : next.scale / current.scale;
  const turn = next.rotation - current.rotation;
  const shift = <T extends { readonly [key: string]: unknown }>(transform: T): T => {
    const moved: Record<string, unknown> = { ...transform };
    if (isFiniteNumber(transform.xPercent)) moved.xPercent = transform.xPercent + dx;
    if (isFiniteNumber(transform.yPercent)) moved.yPercent = transform.yPercent + dy;
    if (isFiniteNumber(transform.scale)) moved.scale = transform.scale * ratio;
    if (isFiniteNumber(transform.rotation)) moved.rotation = transform.rotation + turn;
    return moved as T;
  };
  const motion = clip.motion?.map((keyframe) => (keyframe.transform ? { ...keyframe, transform: shift(keyframe.transform) } : keyframe));
  return { ...clip, transform: { ...current, ...next }, ...(motion ? { motion } : {}) };
}

/** Progress through a page-drawn transition for an easing name; names transitions do not know are linear. */
export function transitionEasing(easing: unknown, progress: number): number {
  return easing === 'ease_in' || easing === 'ease_out' || easing === 'ease_in_out' ? easeProgress(progress, easing) : easeProgress(progress, 'linear');
}
