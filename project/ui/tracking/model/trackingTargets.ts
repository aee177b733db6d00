// Which clips a title may follow, as the target chooser lists them, and the stretches of a tracked
// path whose confidence is low enough that the user should look at them.
import type { Asset } from '../../model/assets.ts';
import { isTitleClip, type Clip } from '../../model/clip.ts';
import { normalizeClipSpeed } from '../../model/clipTiming.ts';
import { isFiniteNumber } from '../../model/records.ts';
import type { TrackingPoint } from '../../model/textTracking.ts';
import { trackTypeOf, type Track } from '../../model/tracks.ts';

export interface TrackingTargetCandidate {
  readonly id: string;
  readonly assetId: string;
  readonly label: string;
  readonly trackId: string;
  readonly sourcePath: string;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly sourceFps: number;
  readonly timelineDurationFrames: number;
  readonly timelineStartFrame: number;
  readonly supportsPixelTracking: boolean;
  readonly previewPath?: string;
  readonly projectRootPath?: string;
}

interface TargetDocument {
  readonly fps?: unknown;
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
  readonly tracks: readonly Track[];
  readonly projectRootPath?: unknown;
}

function nonEmpty(value: unknown): string | undefined {
  return typeof value === 'string' && value.trim() !== '' ? value : undefined;
}

function excludedAsset(asset: Asset | undefined): boolean {
  return asset?.type === 'audio' || asset?.type === 'subtitle' || (asset?.type === 'generated' && asset.generatedKind === 'text');
}

function placedFrames(clip: Clip): number {
  const stored = clip.timelineDurationFrames;
  const length = isFiniteNumber(stored) ? stored : (clip.sourceOutFrame - clip.sourceInFrame) / normalizeClipSpeed(clip.speed);
  return Math.max(1, Math.round(length));
}

/**
 * The clips the clip `clipId` may follow: every other clip on a track that is not an audio track,
 * whose asset is not audio, a subtitle or generated text, and that carries no text itself.
 */
export function trackingTargetsFor(document: TargetDocument, clipId: string): readonly TrackingTargetCandidate[] {
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  const fps = isFiniteNumber(document.fps) && document.fps > 0 ? document.fps : 30;
  const root = nonEmpty(document.projectRootPath);
  const candidates: TrackingTargetCandidate[] = [];
  for (const clip of document.clips) {
    if (clip.id === clipId || isTitleClip(clip)) continue;
    if (trackTypeOf(document.tracks, clip.trackId) === 'audio') continue;
    const asset = assets.get(clip.assetId);
    if (excludedAsset(asset)) continue;
    const sourcePath = nonEmpty(asset?.sourcePath) ?? asset?.path ?? '';
    const previewPath = nonEmpty(asset?.thumbnailPath);
    candidates.push({
      id: clip.id,
      assetId: clip.assetId,
      label: nonEmpty(clip.label) ?? nonEmpty(asset?.name) ?? clip.id,
      trackId: clip.trackId.toUpperCase(),
      sourcePath,
      sourceInFrame: clip.sourceInFrame,
      sourceOutFrame: clip.sourceOutFrame,
      sourceFps: fps,
      timelineDurationFrames: placedFrames(clip),
      timelineStartFrame: clip.timelineStartFrame,
      supportsPixelTracking: asset?.type === 'video' && sourcePath.startsWith('/'),
      ...(previewPath ? { previewPath } : {}),
      ...(root ? { projectRootPath: root } : {}),
    });
  }
  return candidates;
}

export interface LowConfidenceSpan {
  readonly startFrame: number;
  readonly endFrame: number;
  readonly minimumConfidence: number;
}

export const LOW_CONFIDENCE_THRESHOLD = 0.28;

/** Runs of tracked points below the threshold, each from its first to its last low point. */
export function lowConfidenceSpans(points: readonly TrackingPoint[], threshold: number = LOW_CONFIDENCE_THRESHOLD): readonly LowConfidenceSpan[] {
  const spans: LowConfidenceSpan[] = [];
  let open: LowConfidenceSpan | undefined;
  for (const point of [...points].sort((a, b) => a.frameOffset - b.frameOffset)) {
    if (point.confidence < threshold) {
      open = open
        ? { ...open, endFrame: point.frameOffset, minimumConfidence: Math.min(open.minimumConfidence, point.confidence) }
        : { startFrame: point.frameOffset, endFrame: point.frameOffset, minimumConfidence: point.confidence };
    } else if (open) {
      spans.push(open);
      open = undefined;
    }
  }
  if (open) spans.push(open);
  return spans;
}

/** The last span starting before the frame; from the first span, round to the last one. */
export function previousLowConfidenceSpan(spans: readonly LowConfidenceSpan[], frame: number): LowConfidenceSpan | undefined {
  const before = spans.filter((span) => span.startFrame < frame);
  return before[before.length - 1] ?? spans[spans.length - 1];
}

/** The first span starting after the frame; from the last span, round to the first one. */
export function nextLowConfidenceSpan(spans: readonly LowConfidenceSpan[], frame: number): LowConfidenceSpan | undefined {
  return spans.find((span) => span.startFrame > frame) ?? spans[0];
}
