// Snapping: a pointed-at frame is pulled onto a nearby frame of interest (frame 0, the playhead, a
// marker, a clip edge) within a reach fixed in screen pixels. Pure.
import { clipEndFrame } from '../../../../../project/ui/model/clipTiming.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';

export const SNAP_THRESHOLD_PX = 8;

export type SnapKind = 'playhead' | 'marker' | 'clip' | 'timeline-start';

export interface SnapTarget {
  readonly frame: number;
  readonly kind: SnapKind;
  readonly label?: string;
}

const KIND_PRIORITY: Readonly<Record<SnapKind, number>> = { playhead: 0, marker: 1, clip: 2, 'timeline-start': 3 };

type TimedClip = Pick<Clip, 'id' | 'trackId' | 'timelineStartFrame' | 'sourceInFrame' | 'sourceOutFrame' | 'speed'>;

export function snapThresholdFrames(pixels: number, laneWidthPx: number, durationFrames: number): number {
  return Math.max(1, Math.ceil((pixels / Math.max(1, laneWidthPx)) * durationFrames));
}

export function nearestSnapPoint(frame: number, points: readonly number[]): number | undefined {
  let best: number | undefined;
  for (const point of points) if (best === undefined || Math.abs(point - frame) < Math.abs(best - frame)) best = point;
  return best;
}

export function snapFrame(frame: number, points: readonly number[], threshold: number): number {
  const f = Math.round(frame);
  const nearest = nearestSnapPoint(f, points);
  return nearest !== undefined && Math.abs(nearest - f) <= threshold ? nearest : f;
}

export function snapDropFrame(frame: number, points: readonly number[] = [], threshold = 0): number {
  const f = Math.max(0, Math.round(frame));
  if (points.length === 0 || threshold <= 0) return f;
  return Math.max(0, snapFrame(f, points, threshold));
}

/** Where a drop over the panel rather than one lane (the new-track zone) lands. */
export interface PanelDropInputs {
  readonly clips: readonly TimedClip[];
  readonly playheadFrame: number;
  readonly snapEnabled: boolean;
  readonly laneWidthPx: number;
  readonly durationFrames: number;
}

/** A drop frame over the panel: snapped to frame 0, the playhead and every clip edge (never to a marker); the plain frame with snapping off. */
export function panelDropFrame(frame: number, inputs: PanelDropInputs): number {
  if (!inputs.snapEnabled) return snapDropFrame(frame);
  const threshold = snapThresholdFrames(SNAP_THRESHOLD_PX, inputs.laneWidthPx, inputs.durationFrames);
  return snapDropFrame(frame, editSnapPoints(inputs.clips, [], inputs.playheadFrame), threshold);
}

function unique(values: readonly number[]): number[] {
  return [...new Set(values)];
}

export function editSnapPoints(clips: readonly TimedClip[], excludedClipIds: readonly string[], playheadFrame?: number): number[] {
  const excluded = new Set(excludedClipIds);
  const points = [0];
  if (playheadFrame !== undefined && Number.isFinite(playheadFrame)) points.push(Math.max(0, Math.round(playheadFrame)));
  for (const clip of clips) if (!excluded.has(clip.id)) points.push(clip.timelineStartFrame, clipEndFrame(clip));
  return unique(points);
}

export function trackSnapPoints(clips: readonly TimedClip[], trackId: string, excludedClipIds: readonly string[]): number[] {
  const excluded = new Set(excludedClipIds);
  const points = [0];
  for (const clip of clips) if (clip.trackId === trackId && !excluded.has(clip.id)) points.push(clip.timelineStartFrame, clipEndFrame(clip));
  return unique(points);
}

export interface SnapTargetSources {
  readonly clips: readonly TimedClip[];
  readonly ignoredClipIds?: readonly string[];
  readonly playheadFrame?: number;
  readonly markers?: readonly { readonly frame: number; readonly label?: string }[];
}

export function buildSnapTargets({ clips, ignoredClipIds = [], playheadFrame, markers = [] }: SnapTargetSources): SnapTarget[] {
  const ignored = new Set(ignoredClipIds);
  const targets: SnapTarget[] = [{ frame: 0, kind: 'timeline-start' }];
  if (playheadFrame !== undefined && Number.isFinite(playheadFrame)) targets.push({ frame: Math.max(0, Math.round(playheadFrame)), kind: 'playhead' });
  for (const marker of markers) targets.push({ frame: Math.max(0, Math.round(marker.frame)), kind: 'marker', label: marker.label });
  for (const clip of clips) {
    if (ignored.has(clip.id)) continue;
    targets.push({ frame: clip.timelineStartFrame, kind: 'clip' }, { frame: clipEndFrame(clip), kind: 'clip' });
  }
  return targets;
}

export function pickSnapTarget(frames: readonly number[], targets: readonly SnapTarget[]): SnapTarget | undefined {
  const wanted = new Set(frames.map((frame) => Math.round(frame)));
  const hits = targets.filter((target) => wanted.has(target.frame));
  // Array sort is stable, so list order decides within a kind.
  return hits.sort((a, b) => KIND_PRIORITY[a.kind] - KIND_PRIORITY[b.kind])[0];
}

export function snapTargetLabel(target: SnapTarget): string {
  switch (target.kind) {
    case 'playhead':
      return '對齊播放頭';
    case 'marker':
      return target.label ? `對齊標記：${target.label}` : '對齊標記';
    case 'timeline-start':
      return '對齊開頭';
    default:
      return '對齊剪接點';
  }
}

/** The smallest correction that brings one of the edges onto its nearest point within reach. */
function bestCorrection(edges: readonly number[], points: readonly number[], threshold: number): number | undefined {
  let best: number | undefined;
  for (const edge of edges) {
    const nearest = nearestSnapPoint(edge, points);
    if (nearest === undefined) continue;
    const correction = nearest - edge;
    if (Math.abs(correction) <= threshold && (best === undefined || Math.abs(correction) < Math.abs(best))) best = correction;
  }
  return best;
}

function timelineLength(clip: TimedClip): number {
  return clip.sourceOutFrame === clip.sourceInFrame ? 0 : clipEndFrame(clip) - clip.timelineStartFrame;
}

/** The offset for a group of moved clips: the grabbed clip's own track first, then every edge. */
export function snapMoveDelta(
  clips: readonly TimedClip[],
  movedClipIds: readonly string[],
  rawDelta: number,
  initialStartFrames: Readonly<Record<string, number>>,
  snapPoints: readonly number[],
  threshold: number,
  primaryClipId: string,
  primaryTrackPoints: readonly number[] = [],
): number {
  const moved = new Set(movedClipIds);
  const movedClips = clips.filter((clip) => moved.has(clip.id));
  if (movedClips.length === 0) return rawDelta;
  const startOf = (clip: TimedClip) => initialStartFrames[clip.id] ?? clip.timelineStartFrame;
  const primary = movedClips.find((clip) => clip.id === primaryClipId);
  if (primary && primaryTrackPoints.length > 0) {
    const start = startOf(primary) + rawDelta;
    const correction = bestCorrection([start, start + timelineLength(primary)], primaryTrackPoints, threshold);
    if (correction !== undefined) return rawDelta + correction;
  }
  const edges = movedClips.flatMap((clip) => [startOf(clip) + rawDelta, startOf(clip) + timelineLength(clip) + rawDelta]);
  return rawDelta + (bestCorrection(edges, snapPoints, threshold) ?? 0);
}

export function snapSuspended(modifiers: { readonly ctrlKey?: boolean }): boolean {
  return modifiers.ctrlKey === true;
}
