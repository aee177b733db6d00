// Clip drags: a press on a clip block or one of its edge handles becomes a move (overwrite, insert,
// to another track, onto a new track, or an Option-drag copy), an edge trim (alone, with link
// partners, or with the whole selection) or, while Shift is held on an edge, a ripple trim. Each
// pointer position is turned into a step (the frames and track the drag asks for) and the step into
// a whole new clip list from the list at mouse-down; the commit action replays the same step.
import { addTrack } from '../../../../project/ui/model/tracks.ts';
import { clipEnd, hasText } from '../ops/common.ts';
import { canMoveBetween, insertMoveClips, LinkGroupMapper, moveClips, planClipsTrackMove } from '../ops/moves.ts';
import { textLikeClipIds } from '../ops/queries.ts';
import { trimClipEnd, trimClipStart, trimClipsToFrame } from '../ops/trims.ts';
import type { AssetLengths, Clip, ClipMoveRequest, EditResult, TimelineProject, Track } from '../ops/types.ts';
import type { GhostRange, TrimDrag } from '../trim/trimTools.ts';
import { applyTrimDelta, buildTrimDrag, describeTrim, rippleStartPreview, snappedTrimDelta, type GestureModifiers } from '../trim/trimTools.ts';
import { trimSelectionEdge } from '../trim/selectionTrim.ts';
import {
  buildSnapTargets,
  pickSnapTarget,
  snapFrame,
  snapMoveDelta,
  snapThresholdFrames,
  trackSnapPoints,
  SNAP_THRESHOLD_PX,
  type SnapTarget,
} from '../panel/model/snapping.ts';
import { duplicateDrag } from './duplicateDrag.ts';

export type ClipDragMode = 'move' | 'trim-start' | 'trim-end';
export type DragEditKind = 'move' | 'overwrite' | 'insert' | 'duplicate' | 'trim' | 'ripple' | 'new-track';

/** What the drag decided at mouse-down; the commit action is given it back with the step. */
export interface ClipDragPlan {
  readonly clipId: string;
  readonly mode: ClipDragMode;
  readonly clipIds: readonly string[];
  readonly selectionTrim: boolean;
  readonly duplicateMode: boolean;
  readonly soloLinkDrag: boolean;
  /** "{milliseconds}_{pointer x}": makes the ids of clips this drag creates unique. */
  readonly dragSeed: string;
  /** Edge drags with the select tool prepare a ripple for while Shift is held. */
  readonly rippleReady: boolean;
}

export interface ClipDragPointer {
  readonly originClientX: number;
  readonly originClientY: number;
  readonly originScrollLeft: number;
  readonly laneWidth: number;
  readonly durationFrames: number;
  readonly snapEnabled: boolean;
  readonly playheadFrame: number;
  readonly markerFrames: readonly number[];
}

export interface ClipDrag extends ClipDragPlan {
  readonly tracks: readonly Track[];
  readonly originScrollLeft: number;
  readonly originClientX: number;
  readonly originClientY: number;
  readonly laneWidth: number;
  readonly durationFrames: number;
  readonly originalClips: readonly Clip[];
  readonly initialTimelineStartFrame: number;
  readonly initialTimelineEndFrame: number;
  readonly initialTimelineStartFrames: { readonly [clipId: string]: number };
  readonly duplicateClipIdsByOriginalId: { readonly [clipId: string]: string };
  readonly duplicateLinkGroupIdsByOriginalId: { readonly [clipId: string]: unknown };
  readonly assetDurationFramesByClipId: AssetLengths;
  /** Every acted-on clip is a title or a text-like clip: inserts push only their own tracks. */
  readonly textOnly: boolean;
  readonly rippleDrag?: TrimDrag;
}

/** The frames and track a pointer position asks for, after snapping and bounds. */
export type ClipDragStep =
  | { readonly kind: 'move'; readonly deltaFrames: number; readonly targetTrackId?: string; readonly insert: boolean; readonly newTrackType?: 'video' | 'audio' }
  | { readonly kind: 'edge'; readonly frame: number }
  | { readonly kind: 'selection-trim'; readonly deltaFrames: number }
  | { readonly kind: 'ripple'; readonly deltaFrames: number };

export interface DragResult extends EditResult {
  readonly editKind?: DragEditKind;
  readonly snapTarget?: SnapTarget;
  readonly rippleDisplayClips?: readonly Clip[];
  readonly rippleGhosts?: readonly GhostRange[];
  readonly rippleDescription?: string;
  readonly newTrackType?: 'video' | 'audio';
  readonly newTrackId?: string;
  readonly newTrackClipIds?: readonly string[];
  readonly newTrackStartFrame?: number;
  readonly newTrackEndFrame?: number;
}

/** What the panel knows at each pointer move. */
export interface ClipDragEnv {
  readonly sourceEditMode: 'insert' | 'overwrite';
  readonly snapEnabled: boolean;
  readonly playheadFrame: number;
  readonly markers: readonly { readonly frame: number; readonly label?: string }[];
  readonly scrollLeft: number;
  readonly fps: number;
  /** The track whose row holds the pointer's y. */
  readonly trackAtY?: (clientY: number) => string | undefined;
  /** Offered when the host can put clips on a new track: the top of the topmost video row, the bottom of the last audio row. */
  readonly newTrackZone?: { readonly topVideoRowTop: number; readonly bottomAudioRowBottom: number };
}

export const CLIP_DRAG_ACTIVATION_PX = 4;
export const VERTICAL_MOVE_PX = 18;
const NEW_TRACK_MARGIN_PX = 2;

function isFreeLength(clip: Clip, project: TimelineProject): boolean {
  if (hasText(clip)) return true;
  const asset = project.assets.find((candidate) => candidate.id === clip.assetId);
  if (asset?.type === 'subtitle' || asset?.type === 'image') return true;
  return asset?.type === 'generated' && (asset.generatedKind === 'text' || asset.generatedKind === 'image');
}

export function makeClipDrag(project: TimelineProject, plan: ClipDragPlan, pointer: ClipDragPointer): ClipDrag {
  const clips = project.clips;
  const grabbed = clips.find((clip) => clip.id === plan.clipId);
  const acted = clips.filter((clip) => plan.clipIds.includes(clip.id));
  const lengths: Record<string, number> = {};
  const starts: Record<string, number> = {};
  const copyIds: Record<string, string> = {};
  const copyGroups: Record<string, unknown> = {};
  const groups = new LinkGroupMapper((group, n) => `${group}_option_copy_${plan.dragSeed}_${n}`);
  plan.clipIds.forEach((id, index) => {
    const clip = clips.find((candidate) => candidate.id === id);
    if (!clip) return;
    starts[id] = clip.timelineStartFrame;
    copyIds[id] = `clip_${id}_option_copy_${plan.dragSeed}_${index}`;
    if ('linkGroupId' in clip && clip.linkGroupId !== undefined) copyGroups[id] = groups.map(clip.linkGroupId);
    const length = project.assets.find((asset) => asset.id === clip.assetId)?.durationFrames;
    if (!isFreeLength(clip, project) && typeof length === 'number' && Number.isFinite(length)) lengths[id] = length;
  });
  const edge = plan.mode === 'trim-start' ? 'start' : 'end';
  const rippleDrag =
    plan.rippleReady && plan.mode !== 'move'
      ? buildTrimDrag(project, {
          tool: 'ripple',
          clipId: plan.clipId,
          clipIds: plan.clipIds,
          edge,
          originClientX: pointer.originClientX,
          laneWidth: pointer.laneWidth,
          durationFrames: pointer.durationFrames,
          snapEnabled: pointer.snapEnabled,
          playheadFrame: pointer.playheadFrame,
          markerFrames: pointer.markerFrames,
        })
      : undefined;
  return {
    ...plan,
    tracks: project.tracks,
    originScrollLeft: pointer.originScrollLeft,
    originClientX: pointer.originClientX,
    originClientY: pointer.originClientY,
    laneWidth: pointer.laneWidth,
    durationFrames: pointer.durationFrames,
    originalClips: clips,
    initialTimelineStartFrame: grabbed?.timelineStartFrame ?? 0,
    initialTimelineEndFrame: grabbed ? clipEnd(grabbed) : 0,
    initialTimelineStartFrames: starts,
    duplicateClipIdsByOriginalId: copyIds,
    duplicateLinkGroupIdsByOriginalId: copyGroups,
    assetDurationFramesByClipId: lengths,
    textOnly: acted.length > 0 && textLikeClipIds(project, plan.clipIds).length === acted.length,
    ...(rippleDrag ? { rippleDrag } : {}),
  };
}

// ---- from pointer to step -------------------------------------------------------------------------

const activated = new WeakSet<ClipDrag>();

export function isClipDragActivated(drag: ClipDrag): boolean {
  return activated.has(drag);
}

interface SnapLists {
  readonly targets: readonly SnapTarget[];
  readonly points: readonly number[];
  readonly trackPoints: readonly number[];
  readonly threshold: number;
}

function snapLists(drag: ClipDrag, env: ClipDragEnv, mods: GestureModifiers): SnapLists {
  const grabbed = drag.originalClips.find((clip) => clip.id === drag.clipId);
  const active = env.snapEnabled && !mods.ctrl;
  const moved = drag.mode === 'move' && !drag.duplicateMode ? drag.clipIds : [];
  const own = new Set<number>();
  if (drag.mode === 'move' && !drag.duplicateMode) {
    for (const clip of drag.originalClips) if (drag.clipIds.includes(clip.id)) own.add(clip.timelineStartFrame).add(clipEnd(clip));
  } else if (drag.mode === 'trim-start') own.add(drag.initialTimelineStartFrame);
  else if (drag.mode === 'trim-end') own.add(drag.initialTimelineEndFrame);
  const trackPoints = grabbed ? trackSnapPoints(drag.originalClips, grabbed.trackId, moved).filter((frame) => !own.has(frame)) : [];
  if (!active) return { targets: [], points: [], trackPoints, threshold: 0 };
  const targets = buildSnapTargets({ clips: drag.originalClips, ignoredClipIds: moved, playheadFrame: env.playheadFrame, markers: env.markers });
  const points = [...new Set(targets.map((target) => target.frame))].filter((frame) => !own.has(frame));
  return { targets, points, trackPoints, threshold: snapThresholdFrames(SNAP_THRESHOLD_PX, drag.laneWidth, drag.durationFrames) };
}

/** The track under the pointer when a vertical move is allowed and the grabbed clip may go there. */
function verticalTarget(drag: ClipDrag, grabbed: Clip, pointerY: number, mods: GestureModifiers, env: ClipDragEnv): { allowed: boolean; trackId?: string } {
  const allowed = !mods.shift && Math.abs(pointerY - drag.originClientY) >= VERTICAL_MOVE_PX;
  if (!allowed) return { allowed };
  const id = env.trackAtY?.(pointerY);
  const from = drag.tracks.find((track) => track.id === grabbed.trackId);
  const to = drag.tracks.find((track) => track.id === id);
  if (!from || !to || to.locked === true || !canMoveBetween(grabbed, from, to)) return { allowed };
  return { allowed, trackId: to.id };
}

/** The kind of new track the grabbed clip may go to: its own track's kind; none from a text track. */
function newTrackKindFor(drag: ClipDrag, grabbed: Clip): 'video' | 'audio' | undefined {
  const type = drag.tracks.find((track) => track.id === grabbed.trackId)?.type;
  return type === 'video' || type === 'audio' ? type : undefined;
}

function newTrackType(drag: ClipDrag, grabbed: Clip, pointerY: number, env: ClipDragEnv): 'video' | 'audio' | undefined {
  const zone = env.newTrackZone;
  const kind = newTrackKindFor(drag, grabbed);
  if (!zone || !kind) return undefined;
  if (kind === 'video') return pointerY < zone.topVideoRowTop - NEW_TRACK_MARGIN_PX ? 'video' : undefined;
  return pointerY > zone.bottomAudioRowBottom + NEW_TRACK_MARGIN_PX ? 'audio' : undefined;
}

export interface ClipDragComputation {
  readonly result: DragResult;
  /** What the commit action replays; none before the drag is activated. */
  readonly step?: ClipDragStep;
}

export function computeClipDrag(drag: ClipDrag, pointerX: number, pointerY: number, mods: GestureModifiers, env: ClipDragEnv): ClipDragComputation {
  const clips = drag.originalClips;
  if (!activated.has(drag)) {
    if (Math.hypot(pointerX - drag.originClientX, pointerY - drag.originClientY) < CLIP_DRAG_ACTIVATION_PX) {
      return { result: { clips, changed: false, reason: 'drag not activated' } };
    }
    activated.add(drag);
  }
  const grabbed = clips.find((clip) => clip.id === drag.clipId);
  if (!grabbed) return { result: { clips, changed: false, reason: 'clip not found' } };
  const scrollShift = env.scrollLeft - drag.originScrollLeft;
  const x = pointerX + scrollShift;

  if (drag.rippleDrag && mods.shift && !mods.alt && !mods.meta) {
    const snapped = snappedTrimDelta(drag.rippleDrag, x, { snap: !mods.ctrl });
    const step: ClipDragStep = { kind: 'ripple', deltaFrames: snapped.delta };
    const result = applyClipDragStep(drag, step, env);
    const target: SnapTarget | undefined =
      result.changed && snapped.snappedFrame !== null
        ? { frame: snapped.snappedFrame, kind: snapped.snappedFrame === env.playheadFrame ? 'playhead' : 'clip' }
        : undefined;
    return { result: target ? { ...result, snapTarget: target } : result, step };
  }

  const rawDelta = Math.round(((x - drag.originClientX) / Math.max(1, drag.laneWidth)) * drag.durationFrames);
  const snap = snapLists(drag, env, mods);

  if (drag.mode === 'move') {
    const vertical = verticalTarget(drag, grabbed, pointerY, mods, env);
    const smallest = Math.min(...Object.values(drag.initialTimelineStartFrames));
    const snapped = snapMoveDelta(clips, drag.clipIds, rawDelta, drag.initialTimelineStartFrames, snap.points, snap.threshold, drag.clipId, snap.trackPoints);
    const delta = Math.max(-smallest, snapped);
    const newTrack = vertical.allowed ? newTrackType(drag, grabbed, pointerY, env) : undefined;
    const insert = (env.sourceEditMode === 'insert' && !mods.meta) || (env.sourceEditMode === 'overwrite' && mods.meta);
    const step: ClipDragStep = {
      kind: 'move',
      deltaFrames: delta,
      insert,
      ...(vertical.trackId !== undefined && vertical.trackId !== grabbed.trackId ? { targetTrackId: vertical.trackId } : {}),
      ...(newTrack ? { newTrackType: newTrack } : {}),
    };
    const result = applyClipDragStep(drag, step, env);
    if (snap.threshold > 0 && delta !== rawDelta && result.editKind !== 'new-track') {
      const movedIds = result.editKind === 'duplicate' ? (result.selectedClipIds ?? []) : drag.clipIds;
      const edges = result.clips.filter((clip) => movedIds.includes(clip.id)).flatMap((clip) => [clip.timelineStartFrame, clipEnd(clip)]);
      const target = pickSnapTarget(edges, snap.targets);
      if (target) return { result: { ...result, snapTarget: target }, step };
    }
    return { result, step };
  }

  const initialEdge = drag.mode === 'trim-start' ? drag.initialTimelineStartFrame : drag.initialTimelineEndFrame;
  const rawEdge = initialEdge + rawDelta;
  const snappedEdge = snapFrame(rawEdge, snap.points, snap.threshold);
  if (drag.selectionTrim) {
    const step: ClipDragStep = { kind: 'selection-trim', deltaFrames: snappedEdge - initialEdge };
    const result = applyClipDragStep(drag, step, env);
    const landed = result.clips.find((clip) => clip.id === drag.clipId);
    const edgeNow = landed ? (drag.mode === 'trim-start' ? landed.timelineStartFrame : clipEnd(landed)) : undefined;
    const target = snappedEdge !== rawEdge && edgeNow === snappedEdge ? pickSnapTarget([snappedEdge], snap.targets) : undefined;
    return { result: target ? { ...result, snapTarget: target } : result, step };
  }
  const others = clips.filter((clip) => !drag.clipIds.includes(clip.id) && clips.some((mine) => drag.clipIds.includes(mine.id) && mine.trackId === clip.trackId));
  let frame: number;
  if (drag.mode === 'trim-start') {
    const lower = Math.max(0, ...others.map(clipEnd).filter((end) => end <= grabbed.timelineStartFrame));
    frame = Math.max(lower, snappedEdge);
  } else {
    const upper = Math.min(Number.MAX_SAFE_INTEGER, ...others.map((clip) => clip.timelineStartFrame).filter((start) => start >= clipEnd(grabbed)));
    frame = Math.min(upper, snappedEdge);
  }
  const step: ClipDragStep = { kind: 'edge', frame };
  const result = applyClipDragStep(drag, step, env);
  const target = frame !== rawEdge && snap.targets.length > 0 ? pickSnapTarget([frame], snap.targets) : undefined;
  return { result: target ? { ...result, snapTarget: target } : result, step };
}

// ---- from step to clip list -----------------------------------------------------------------------

function rippleResult(drag: ClipDrag, deltaFrames: number, env: Pick<ClipDragEnv, 'fps'>): DragResult {
  const ripple = drag.rippleDrag as TrimDrag;
  const result = applyTrimDelta(ripple, deltaFrames);
  const preview = rippleStartPreview(ripple, result);
  return {
    ...result,
    editKind: 'ripple',
    rippleDisplayClips: preview?.clips ?? (result.changed ? result.clips : drag.originalClips),
    rippleGhosts: preview?.ghosts ?? [],
    ...(result.changed ? { rippleDescription: describeTrim(ripple, result, env.fps) } : {}),
  };
}

function overwriteKind(before: readonly Clip[], after: readonly Clip[], movedIds: readonly string[]): 'overwrite' | 'move' {
  if (before.length !== after.length) return 'overwrite';
  const now = new Map(after.map((clip) => [clip.id, clip]));
  const covered = before.some((clip) => {
    if (movedIds.includes(clip.id)) return false;
    const later = now.get(clip.id);
    return !later || later.timelineStartFrame !== clip.timelineStartFrame || later.sourceInFrame !== clip.sourceInFrame || later.sourceOutFrame !== clip.sourceOutFrame;
  });
  return covered ? 'overwrite' : 'move';
}

function newTrackId(tracks: readonly Track[], type: 'video' | 'audio'): string | undefined {
  const added = addTrack({ tracks }, type);
  return added.ok ? added.track.id : undefined;
}

function moveResult(drag: ClipDrag, step: Extract<ClipDragStep, { kind: 'move' }>): DragResult {
  const clips = drag.originalClips;
  const grabbed = clips.find((clip) => clip.id === drag.clipId) as Clip;
  const delta = step.deltaFrames;
  let trackMap: { readonly [clipId: string]: string } = {};
  if (step.targetTrackId !== undefined && step.targetTrackId !== grabbed.trackId) {
    const plan = planClipsTrackMove(clips, drag.clipIds, drag.tracks, drag.clipId, step.targetTrackId);
    if (plan.ok) trackMap = plan.trackByClipId;
  }
  if (drag.duplicateMode) {
    const result = duplicateDrag({
      clips,
      tracks: drag.tracks,
      clipIds: drag.clipIds,
      grabbedClipId: drag.clipId,
      deltaFrames: delta,
      trackByClipId: trackMap,
      copyIdByClipId: drag.duplicateClipIdsByOriginalId,
      copyGroupByClipId: drag.duplicateLinkGroupIdsByOriginalId,
      dragSeed: drag.dragSeed,
    });
    return { ...result, editKind: 'duplicate' };
  }
  const order = [drag.clipId, ...drag.clipIds.filter((id) => id !== drag.clipId)].filter((id) => drag.initialTimelineStartFrames[id] !== undefined);
  const moves: ClipMoveRequest[] = order.map((id) => ({
    clipId: id,
    toFrame: drag.initialTimelineStartFrames[id] + delta,
    ...(trackMap[id] !== undefined ? { toTrackId: trackMap[id] } : {}),
  }));
  // A new track takes the grabbed clip's own kind only: picture to a video track, sound to an audio track.
  const newTrack = step.newTrackType && newTrackKindFor(drag, grabbed) === step.newTrackType ? newTrackId(drag.tracks, step.newTrackType) : undefined;
  if (step.newTrackType && newTrack) {
    const onTrack = order.filter((id) => clips.find((clip) => clip.id === id)?.trackId === grabbed.trackId);
    const rest = moves.filter((move) => !onTrack.includes(move.clipId));
    let base: readonly Clip[] = clips;
    if (rest.length > 0) {
      const moved = moveClips(clips, rest, drag.tracks, { overwrite: true, makeClipId: (clip) => `${clip.id}_after_overwrite_${drag.dragSeed}` });
      if (!moved.changed && moved.reason !== 'moves do not change clips') return { ...moved, editKind: 'new-track' };
      base = moved.changed ? moved.clips : clips;
    }
    const shifted = base.map((clip) =>
      onTrack.includes(clip.id) ? { ...clip, timelineStartFrame: Math.max(0, drag.initialTimelineStartFrames[clip.id] + delta) } : clip,
    );
    const placed = shifted.filter((clip) => onTrack.includes(clip.id));
    return {
      clips: shifted,
      changed: true,
      selectedClipId: drag.clipId,
      selectedClipIds: order,
      editKind: 'new-track',
      newTrackType: step.newTrackType,
      newTrackId: newTrack,
      newTrackClipIds: onTrack,
      newTrackStartFrame: Math.min(...placed.map((clip) => clip.timelineStartFrame)),
      newTrackEndFrame: Math.max(...placed.map(clipEnd)),
    };
  }
  if (step.insert) {
    const shiftTracks = drag.textOnly
      ? [...new Set(moves.map((move) => move.toTrackId ?? (clips.find((clip) => clip.id === move.clipId) as Clip).trackId))]
      : drag.tracks.filter((track) => track.locked !== true).map((track) => track.id);
    const result = insertMoveClips(clips, moves, drag.tracks, shiftTracks, (clip) => `${clip.id}_after_insert_${drag.dragSeed}`);
    return { ...result, editKind: 'insert' };
  }
  const result = moveClips(clips, moves, drag.tracks, { overwrite: true, makeClipId: (clip) => `${clip.id}_after_overwrite_${drag.dragSeed}` });
  return { ...result, editKind: result.changed ? overwriteKind(clips, result.clips, drag.clipIds) : 'move' };
}

/** The clip list a step gives; the same for the preview and for the commit. */
export function applyClipDragStep(drag: ClipDrag, step: ClipDragStep, env: Pick<ClipDragEnv, 'playheadFrame' | 'fps'> = { playheadFrame: -1, fps: 30 }): DragResult {
  const clips = drag.originalClips;
  if (!clips.some((clip) => clip.id === drag.clipId)) return { clips, changed: false, reason: 'clip not found' };
  switch (step.kind) {
    case 'ripple':
      if (!drag.rippleDrag) return { clips, changed: false, reason: 'frameDelta is 0' };
      return rippleResult(drag, step.deltaFrames, env);
    case 'move':
      return moveResult(drag, step);
    case 'selection-trim': {
      const result = trimSelectionEdge({
        clips,
        tracks: drag.tracks,
        clipIds: drag.clipIds,
        edge: drag.mode === 'trim-start' ? 'start' : 'end',
        deltaFrames: step.deltaFrames,
        assetDurationFramesByClipId: drag.assetDurationFramesByClipId,
        primaryClipId: drag.clipId,
      });
      return { ...result, editKind: 'trim' };
    }
    case 'edge': {
      const side = drag.mode === 'trim-start' ? 'start' : 'end';
      const result =
        drag.clipIds.length > 1
          ? trimClipsToFrame(clips, drag.clipIds, side, step.frame, drag.assetDurationFramesByClipId, drag.clipId)
          : side === 'start'
            ? trimClipStart(clips, drag.clipId, step.frame)
            : trimClipEnd(clips, drag.clipId, step.frame, drag.assetDurationFramesByClipId[drag.clipId]);
      return { ...result, editKind: 'trim' };
    }
    default:
      return { clips, changed: false, reason: 'unknown drag' };
  }
}
