// Matte auto-tracking: a title's media fill followed through its video, written back as matte
// keyframes. The tracking target of the fill's media (restarting with the clip when it loops), the
// samples read back from the keyframes, the matte moved to a tracked sample, and the run written
// into the clip for every repeat of the media.
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import { clipPlacedFrames } from '../../model/clipTiming.ts';
import type { MotionKeyframe } from '../../model/clipTransform.ts';
import { isFiniteNumber } from '../../model/records.ts';
import { normalizeTrackingRegion, normalizeTrackingSamples, type TrackingPoint, type TrackingRegion } from '../../model/textTracking.ts';
import type { TextMattePathPoint, TextMatteSource } from '../../model/text/mediaFill.ts';
import { readCornerQuad, regionCorners } from './trackedPath.ts';
import { solveHomography, type TrackingDomains } from './trackingPlan.ts';

export const MATTE_TRACKING_NOTE = '遮罩自動追蹤';

export interface MatteTrackingTarget {
  readonly assetId: string;
  readonly sourcePath: string;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly sourceFps: number;
  readonly timelineDurationFrames: number;
  readonly frameWidth: number;
  readonly frameHeight: number;
  readonly previewPath?: string;
  readonly projectRootPath?: string;
  /** The media restarts every so many clip frames. */
  readonly repeatEveryFrames?: number;
}

/** The fill's video as a tracking target, or nothing for media that is not a local video. */
export function matteTrackingTarget(
  asset: Asset | undefined,
  clip: Clip,
  loop: boolean,
  project: { readonly fps?: unknown; readonly projectRootPath?: unknown },
): MatteTrackingTarget | undefined {
  if (!asset || asset.type !== 'video') return undefined;
  const root = typeof project.projectRootPath === 'string' ? project.projectRootPath.replace(/\/+$/, '') : '';
  const stored = typeof asset.sourcePath === 'string' && asset.sourcePath !== '' ? asset.sourcePath : asset.path;
  const path =
    typeof stored === 'string' && stored.startsWith('/')
      ? stored
      : root.startsWith('/') && typeof stored === 'string' && stored !== ''
        ? `${root}/${stored.replace(/^\.\//, '')}`
        : '';
  if (!path.startsWith('/')) return undefined;
  const p = isFiniteNumber(project.fps) && project.fps > 0 ? project.fps : 30;
  const r = isFiniteNumber(asset.fps) && asset.fps > 0 ? asset.fps : p;
  const n = Math.max(1, Math.round(isFiniteNumber(asset.durationFrames) ? asset.durationFrames : r));
  const d = Math.max(1, Math.round((n / r) * p));
  const clipLength = Math.max(1, clipPlacedFrames(clip));
  const u = Math.min(clipLength, d);
  return {
    assetId: asset.id,
    sourcePath: path,
    sourceInFrame: 0,
    sourceOutFrame: Math.min(n, (u / p) * r),
    sourceFps: r,
    timelineDurationFrames: u,
    frameWidth: isFiniteNumber(asset.width) && asset.width > 0 ? asset.width : 320,
    frameHeight: isFiniteNumber(asset.height) && asset.height > 0 ? asset.height : 180,
    ...(typeof asset.thumbnailPath === 'string' ? { previewPath: asset.thumbnailPath } : {}),
    ...(root ? { projectRootPath: root } : {}),
    ...(loop && clipLength > u ? { repeatEveryFrames: u } : {}),
  };
}

const NOTE = /^遮罩自動追蹤\s*·\s*(\d{1,3})%$/;

/** The tracked samples a clip's matte keyframes hold: each with a confidence, stored or in its note. */
export function readMatteTrackingSamples(clip: Clip): readonly TrackingPoint[] {
  const samples: TrackingPoint[] = [];
  for (const keyframe of clip.motion ?? []) {
    if (!keyframe.matte) continue;
    const noted = typeof keyframe.note === 'string' ? NOTE.exec(keyframe.note.trim()) : null;
    const confidence = isFiniteNumber(keyframe.trackingConfidence) ? keyframe.trackingConfidence : noted ? Number(noted[1]) / 100 : undefined;
    if (confidence === undefined) continue;
    samples.push({ frameOffset: keyframe.frameOffset, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: Math.min(1, Math.max(0, confidence)) });
  }
  return normalizeTrackingSamples(samples);
}

const KAPPA = 0.5522847498;

function rotateAbout(point: { xPercent: number; yPercent: number }, centre: { xPercent: number; yPercent: number }, degrees: number, width: number, height: number) {
  const turn = (degrees * Math.PI) / 180;
  const dx = ((point.xPercent - centre.xPercent) / 100) * width;
  const dy = ((point.yPercent - centre.yPercent) / 100) * height;
  return {
    xPercent: centre.xPercent + ((Math.cos(turn) * dx - Math.sin(turn) * dy) / width) * 100,
    yPercent: centre.yPercent + ((Math.sin(turn) * dx + Math.cos(turn) * dy) / height) * 100,
  };
}

/** A rectangle or ellipse matte as the closed pen path that draws it. */
export function shapeToPenMatte(matte: TextMatteSource, width: number, height: number): TextMatteSource {
  if (matte.kind !== 'shape') return matte;
  const centre = { xPercent: matte.xPercent, yPercent: matte.yPercent };
  const hw = matte.widthPercent / 2;
  const hh = matte.heightPercent / 2;
  const at = (x: number, y: number) => rotateAbout({ xPercent: x, yPercent: y }, centre, matte.rotation, width, height);
  const offset = (x: number, y: number) => {
    const tip = at(centre.xPercent + x, centre.yPercent + y);
    return { xPercent: tip.xPercent - centre.xPercent, yPercent: tip.yPercent - centre.yPercent };
  };
  const corner = (id: string, x: number, y: number): TextMattePathPoint => ({ id, ...at(x, y) });
  const points: TextMattePathPoint[] =
    matte.shape === 'rectangle'
      ? [
          corner('shape_top_left', centre.xPercent - hw, centre.yPercent - hh),
          corner('shape_top_right', centre.xPercent + hw, centre.yPercent - hh),
          corner('shape_bottom_right', centre.xPercent + hw, centre.yPercent + hh),
          corner('shape_bottom_left', centre.xPercent - hw, centre.yPercent + hh),
        ]
      : [
          { ...corner('shape_top', centre.xPercent, centre.yPercent - hh), inTangent: offset(-KAPPA * hw, 0), outTangent: offset(KAPPA * hw, 0) },
          { ...corner('shape_right', centre.xPercent + hw, centre.yPercent), inTangent: offset(0, -KAPPA * hh), outTangent: offset(0, KAPPA * hh) },
          { ...corner('shape_bottom', centre.xPercent, centre.yPercent + hh), inTangent: offset(KAPPA * hw, 0), outTangent: offset(-KAPPA * hw, 0) },
          { ...corner('shape_left', centre.xPercent - hw, centre.yPercent), inTangent: offset(0, KAPPA * hh), outTangent: offset(0, -KAPPA * hh) },
        ];
  return { kind: 'pen', channel: 'alpha', inverted: matte.inverted, opacity: matte.opacity, closed: true, points, feather: matte.feather, expansion: matte.expansion };
}

function mapPenPoints(matte: TextMatteSource, move: (point: { xPercent: number; yPercent: number }) => { xPercent: number; yPercent: number }): TextMatteSource {
  if (matte.kind !== 'pen') return matte;
  const points = matte.points.map((point) => {
    const moved: TextMattePathPoint = { ...point, ...move(point) };
    const tangent = (offset: { xPercent: number; yPercent: number } | undefined) => {
      if (!offset) return undefined;
      const tip = move({ xPercent: point.xPercent + offset.xPercent, yPercent: point.yPercent + offset.yPercent });
      return { xPercent: tip.xPercent - moved.xPercent, yPercent: tip.yPercent - moved.yPercent };
    };
    const inTangent = tangent(point.inTangent);
    const outTangent = tangent(point.outTangent);
    return { ...moved, ...(inTangent ? { inTangent } : {}), ...(outTangent ? { outTangent } : {}) };
  });
  return { ...matte, points };
}

/** The matte moved to a tracked sample of a frame of width × height pixels. */
export function matteAtSample(
  matte: TextMatteSource,
  region: TrackingRegion,
  sample: TrackingPoint,
  domains: TrackingDomains,
  width: number,
  height: number,
): TextMatteSource {
  if (matte.kind === 'text') return matte;
  const pin = readCornerQuad(sample.cornerPin);
  if (domains.perspective && pin) {
    const h = solveHomography(regionCorners(region), pin, width, height);
    if (!h) return matte;
    return mapPenPoints(shapeToPenMatte(matte, width, height), (point) => {
      const x = (point.xPercent / 100) * width;
      const y = (point.yPercent / 100) * height;
      const d = h[6] * x + h[7] * y + 1;
      if (!Number.isFinite(d) || Math.abs(d) < 1e-10) return point;
      return { xPercent: ((h[0] * x + h[1] * y + h[2]) / d / width) * 100, yPercent: ((h[3] * x + h[4] * y + h[5]) / d / height) * 100 };
    });
  }
  const dx = domains.position ? sample.xPercent : 0;
  const dy = domains.position ? sample.yPercent : 0;
  const scale = domains.scale ? sample.scale : 1;
  const turn = domains.rotation ? sample.rotationDegrees : 0;
  if (matte.kind === 'shape') {
    return {
      ...matte,
      xPercent: matte.xPercent + dx,
      yPercent: matte.yPercent + dy,
      widthPercent: matte.widthPercent * scale,
      heightPercent: matte.heightPercent * scale,
      rotation: matte.rotation + turn,
    };
  }
  const centre = { xPercent: region.centerXPercent, yPercent: region.centerYPercent };
  return mapPenPoints(matte, (point) => {
    const turned = rotateAbout(point, centre, turn, width, height);
    return { xPercent: centre.xPercent + (turned.xPercent - centre.xPercent) * scale + dx, yPercent: centre.yPercent + (turned.yPercent - centre.yPercent) * scale + dy };
  });
}

/** The base region of a matte: a shape's box, a path's bounds (at least 4 × 4), else the default. */
export function matteBaseRegion(matte: TextMatteSource): TrackingRegion {
  if (matte.kind === 'shape')
    return normalizeTrackingRegion({
      centerXPercent: matte.xPercent,
      centerYPercent: matte.yPercent,
      widthPercent: matte.widthPercent,
      heightPercent: matte.heightPercent,
    });
  if (matte.kind === 'pen' && matte.points.length > 0) {
    const xs = matte.points.map((point) => point.xPercent);
    const ys = matte.points.map((point) => point.yPercent);
    const [left, right, top, bottom] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
    return normalizeTrackingRegion({
      centerXPercent: (left + right) / 2,
      centerYPercent: (top + bottom) / 2,
      widthPercent: Math.max(4, right - left),
      heightPercent: Math.max(4, bottom - top),
    });
  }
  return normalizeTrackingRegion({ centerXPercent: 50, centerYPercent: 50, widthPercent: 24, heightPercent: 24 });
}

/**
 * A tracking run written into the clip as matte keyframes, once for every start of the media
 * (0, u, 2u, … below the clip's length when it repeats): the matte at each sample, with its
 * confidence in the keyframe and its note; the keyframes the run's range covered are replaced.
 */
export function writeMatteTrackingRun(
  clip: Clip,
  run: {
    readonly samples: readonly TrackingPoint[];
    readonly matte: TextMatteSource;
    readonly region: TrackingRegion;
    readonly domains: TrackingDomains;
    readonly target: MatteTrackingTarget;
  },
): Clip {
  const samples = normalizeTrackingSamples(run.samples);
  if (samples.length === 0) return clip;
  const length = Math.max(1, clipPlacedFrames(clip));
  const every = run.target.repeatEveryFrames;
  const starts = every && every > 0 ? Array.from({ length: Math.ceil(length / every) }, (_, k) => k * every) : [0];
  let motion: readonly MotionKeyframe[] = clip.motion ?? [];
  const first = samples[0].frameOffset;
  const last = samples[samples.length - 1].frameOffset;
  for (const start of starts) {
    const low = start + first;
    const high = Math.min(length - 1, start + last);
    const written = samples
      .filter((sample) => start + sample.frameOffset < length)
      .map((sample): MotionKeyframe => {
        const frameOffset = start + sample.frameOffset;
        const existing = motion.find((keyframe) => keyframe.matte && keyframe.frameOffset === frameOffset);
        return {
          ...(existing ?? { id: `${clip.id}_matte_${frameOffset}_track` }),
          frameOffset,
          easing: 'linear',
          matte: matteAtSample(run.matte, run.region, sample, run.domains, run.target.frameWidth, run.target.frameHeight),
          trackingConfidence: sample.confidence,
          note: `${MATTE_TRACKING_NOTE} · ${Math.round(sample.confidence * 100)}%`,
        };
      });
    motion = [...motion.filter((keyframe) => !keyframe.matte || keyframe.frameOffset < low || keyframe.frameOffset > high), ...written].sort(
      (a, b) => a.frameOffset - b.frameOffset,
    );
  }
  return { ...clip, motion };
}
