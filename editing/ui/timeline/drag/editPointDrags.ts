// Drags that start on an edit point: the roll handle moves the cut (the left clip's end and the right
// clip's start together), and the single-side trim handles move one side of it only.
import { expandWithLinkedClips, findRollPairs } from '../ops/index.ts';
import { assetLengthsFor, textLikeClipIds } from '../ops/queries.ts';
import { rollEditAtFrame } from '../ops/roll.ts';
import type { AssetLengths, Clip, EditResult, TimelineProject, Track, TrimSide } from '../ops/types.ts';
import { editSnapPoints, snapFrame, snapThresholdFrames, SNAP_THRESHOLD_PX } from '../panel/model/snapping.ts';
import type { EditPoint } from '../panel/model/selection.ts';
import { trimSelectionEdge } from '../trim/selectionTrim.ts';
import { ACTIVATION_PX } from '../trim/trimTools.ts';

export type EditPointSide = 'left-end' | 'right-start';

interface EditPointDragBase {
  readonly tracks: readonly Track[];
  readonly point: EditPoint;
  readonly trackId: string;
  readonly originClientX: number;
  readonly laneWidth: number;
  readonly durationFrames: number;
  readonly originalClips: readonly Clip[];
  readonly assetDurationFramesByClipId: AssetLengths;
  readonly snapPoints: readonly number[];
  readonly snapThresholdFrames: number;
}

export interface RollEditDrag extends EditPointDragBase {
  readonly selectedClipIds: readonly string[];
  readonly flexibleClipIds: readonly string[];
}

export interface SingleSideTrimDrag extends EditPointDragBase {
  readonly clipIds: readonly string[];
  readonly edge: EditPointSide;
}

export interface EditPointPointer {
  readonly originClientX: number;
  readonly laneWidth: number;
  readonly durationFrames: number;
  readonly snapEnabled: boolean;
  readonly playheadFrame: number;
  readonly markerFrames: readonly number[];
}

const activated = new WeakSet<object>();

export function isEditPointDragActivated(drag: object): boolean {
  return activated.has(drag);
}

/**
 * Frames the edit point moves for the pointer: 0 inside the 4 px dead zone (until the drag once left
 * it), else the pointer's frames snapped onto the drag's points other than the edit point itself.
 */
export function editPointDelta(
  pointerX: number,
  originClientX: number,
  laneWidth: number,
  durationFrames: number,
  originFrame: number,
  snapPoints: readonly number[],
  threshold: number,
  drag: object,
): number {
  if (!activated.has(drag)) {
    if (Math.abs(pointerX - originClientX) < ACTIVATION_PX) return 0;
    activated.add(drag);
  }
  const raw = Math.round(((pointerX - originClientX) / Math.max(1, laneWidth)) * Math.max(1, durationFrames));
  const points = snapPoints.filter((point) => point !== originFrame);
  if (points.length === 0 || threshold <= 0) return raw;
  return snapFrame(originFrame + raw, points, threshold) - originFrame;
}

function snapSetup(project: TimelineProject, edited: readonly string[], pointer: EditPointPointer, frame: number) {
  if (!pointer.snapEnabled) return { snapPoints: [], snapThresholdFrames: 0 };
  const points = [...editSnapPoints(project.clips, edited, pointer.playheadFrame), ...pointer.markerFrames].filter((point) => point !== frame);
  return { snapPoints: points, snapThresholdFrames: snapThresholdFrames(SNAP_THRESHOLD_PX, pointer.laneWidth, pointer.durationFrames) };
}

export function makeRollEditDrag(
  project: TimelineProject,
  point: EditPoint,
  trackId: string,
  selectedClipIds: readonly string[],
  pointer: EditPointPointer,
): RollEditDrag {
  const edited = findRollPairs(project.clips, point.frame, [trackId], selectedClipIds).editedClipIds;
  const allIds = project.clips.map((clip) => clip.id);
  return {
    tracks: project.tracks,
    point,
    trackId,
    selectedClipIds,
    originClientX: pointer.originClientX,
    laneWidth: pointer.laneWidth,
    durationFrames: pointer.durationFrames,
    originalClips: project.clips,
    assetDurationFramesByClipId: assetLengthsFor(project, allIds),
    flexibleClipIds: textLikeClipIds(project, allIds),
    ...snapSetup(project, edited, pointer, point.frame),
  };
}

/** The roll for a delta already snapped; the commit action replays it. */
export function applyRollEditDrag(drag: RollEditDrag, deltaFrames: number): EditResult {
  return rollEditAtFrame({
    clips: drag.originalClips,
    tracks: drag.tracks,
    frame: drag.point.frame,
    deltaFrames,
    anchorTrackIds: [drag.trackId],
    selectedClipIds: drag.selectedClipIds,
    assetDurationFramesByClipId: drag.assetDurationFramesByClipId,
    flexibleClipIds: drag.flexibleClipIds,
  });
}

export function rollEditDragDelta(drag: RollEditDrag, pointerX: number): number {
  return editPointDelta(pointerX, drag.originClientX, drag.laneWidth, drag.durationFrames, drag.point.frame, drag.snapPoints, drag.snapThresholdFrames, drag);
}

export function sideClipId(point: EditPoint, edge: EditPointSide): string {
  return edge === 'left-end' ? point.leftClipId : point.rightClipId;
}

export function sideTrimEdge(edge: EditPointSide): TrimSide {
  return edge === 'left-end' ? 'end' : 'start';
}

export function makeSingleSideTrimDrag(
  project: TimelineProject,
  point: EditPoint,
  edge: EditPointSide,
  trackId: string,
  selectedClipIds: readonly string[],
  pointer: EditPointPointer,
): SingleSideTrimDrag {
  const clipIds = expandWithLinkedClips(project.clips, sideClipId(point, edge), selectedClipIds);
  return {
    tracks: project.tracks,
    point,
    trackId,
    clipIds,
    edge,
    originClientX: pointer.originClientX,
    laneWidth: pointer.laneWidth,
    durationFrames: pointer.durationFrames,
    originalClips: project.clips,
    assetDurationFramesByClipId: assetLengthsFor(
      project,
      project.clips.map((clip) => clip.id),
    ),
    ...snapSetup(project, clipIds, pointer, point.frame),
  };
}

export function applySingleSideTrim(drag: SingleSideTrimDrag, deltaFrames: number): EditResult {
  return trimSelectionEdge({
    clips: drag.originalClips,
    tracks: drag.tracks,
    clipIds: drag.clipIds,
    edge: sideTrimEdge(drag.edge),
    deltaFrames,
    assetDurationFramesByClipId: drag.assetDurationFramesByClipId,
    primaryClipId: sideClipId(drag.point, drag.edge),
  });
}

export function singleSideTrimDelta(drag: SingleSideTrimDrag, pointerX: number): number {
  return editPointDelta(pointerX, drag.originClientX, drag.laneWidth, drag.durationFrames, drag.point.frame, drag.snapPoints, drag.snapThresholdFrames, drag);
}

/** "單邊修剪…" when the drag starts, or "多選修剪…" when the side takes several clips along. */
export function singleSideTrimMessage(drag: SingleSideTrimDrag): string {
  const left = drag.edge === 'left-end';
  if (drag.clipIds.length > 1) return `多選修剪：一起調整 ${drag.clipIds.length} 段的 ${left ? 'Out' : 'In'}。`;
  return left ? '單邊修剪：只調整左側 Out；右側 In 與後面 clips 不動。' : '單邊修剪：只調整右側 In；左側 Out 與後面 clips 不動。';
}
