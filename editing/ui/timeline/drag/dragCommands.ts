// The commits of the timeline's drags and trims: each replays the drag's request (what was grabbed
// and the frames and track the pointer asked for) on the current document with the same operation
// the preview used, and commits the result through the editor's one commit step as one undo entry.
// Requests arrive as plain values (from the panel or the Agent bus) and are checked here.
import { addTrack } from '../../../../project/ui/model/tracks.ts';
import type { TimelineEditContext } from '../commands/timelineEditor.ts';
import { changesLockedTracks, editReasonMessage, lockedTrackMessage } from '../ops/index.ts';
import type { EditResult, TrimSide } from '../ops/types.ts';
import type { EditPoint } from '../panel/model/selection.ts';
import { trimSelectionEdge } from '../trim/selectionTrim.ts';
import { applyTrimDelta, buildTrimDrag, isTrimTool, type TrimTool } from '../trim/trimTools.ts';
import { assetLengthsFor } from '../ops/queries.ts';
import { applyClipDragStep, makeClipDrag, type ClipDragMode, type ClipDragPlan, type ClipDragStep, type DragResult } from './clipDrag.ts';
import { applyRollEditDrag, makeRollEditDrag } from './editPointDrags.ts';
import { textPackGuardViolations } from '../../../../project/ui/model/textPackGuard.ts';

export interface ClipDragRequest {
  readonly plan: ClipDragPlan;
  readonly step: ClipDragStep;
}

export interface TrimToolRequest {
  readonly tool: TrimTool;
  readonly clipId: string;
  readonly clipIds: readonly string[];
  readonly edge?: TrimSide;
  readonly deltaFrames: number;
}

export interface EditPointRollRequest {
  readonly frame: number;
  readonly trackId: string;
  readonly leftClipId: string;
  readonly rightClipId: string;
  readonly selectedClipIds: readonly string[];
  readonly deltaFrames: number;
}

export interface SelectionTrimCommand {
  readonly clipIds: readonly string[];
  readonly edge: TrimSide;
  readonly deltaFrames: number;
  readonly primaryClipId?: string;
}

// ---- reading requests ---------------------------------------------------------------------------------

type Loose = { readonly [key: string]: unknown };

const isRecord = (value: unknown): value is Loose => typeof value === 'object' && value !== null && !Array.isArray(value);
const isFrame = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const isText = (value: unknown): value is string => typeof value === 'string' && value !== '';
const isIds = (value: unknown): value is readonly string[] => Array.isArray(value) && value.length > 0 && value.length <= 10_000 && value.every(isText);
const isSide = (value: unknown): value is TrimSide => value === 'start' || value === 'end';
const MODES: readonly ClipDragMode[] = ['move', 'trim-start', 'trim-end'];

function readStep(value: unknown): ClipDragStep | undefined {
  if (!isRecord(value)) return undefined;
  switch (value.kind) {
    case 'move': {
      if (!isFrame(value.deltaFrames) || typeof value.insert !== 'boolean') return undefined;
      if (value.targetTrackId !== undefined && !isText(value.targetTrackId)) return undefined;
      if (value.newTrackType !== undefined && value.newTrackType !== 'video' && value.newTrackType !== 'audio') return undefined;
      return {
        kind: 'move',
        deltaFrames: Math.round(value.deltaFrames),
        insert: value.insert,
        ...(value.targetTrackId !== undefined ? { targetTrackId: value.targetTrackId as string } : {}),
        ...(value.newTrackType !== undefined ? { newTrackType: value.newTrackType as 'video' | 'audio' } : {}),
      };
    }
    case 'edge':
      return isFrame(value.frame) ? { kind: 'edge', frame: Math.round(value.frame) } : undefined;
    case 'selection-trim':
    case 'ripple':
      return isFrame(value.deltaFrames) ? { kind: value.kind, deltaFrames: Math.round(value.deltaFrames) } : undefined;
    default:
      return undefined;
  }
}

export function readClipDragRequest(args: Loose): ClipDragRequest | undefined {
  const plan = args.plan;
  if (!isRecord(plan)) return undefined;
  if (!isText(plan.clipId) || !MODES.includes(plan.mode as ClipDragMode) || !isIds(plan.clipIds) || !isText(plan.dragSeed)) return undefined;
  if (!/^[\w-]{1,64}$/u.test(plan.dragSeed)) return undefined;
  const step = readStep(args.step);
  if (!step) return undefined;
  return {
    plan: {
      clipId: plan.clipId,
      mode: plan.mode as ClipDragMode,
      clipIds: plan.clipIds,
      selectionTrim: plan.selectionTrim === true,
      duplicateMode: plan.duplicateMode === true,
      soloLinkDrag: plan.soloLinkDrag === true,
      dragSeed: plan.dragSeed,
      rippleReady: plan.rippleReady === true,
    },
    step,
  };
}

export function readTrimToolRequest(args: Loose): TrimToolRequest | undefined {
  if (!isTrimTool(args.tool) || !isText(args.clipId) || !isIds(args.clipIds) || !isFrame(args.deltaFrames)) return undefined;
  if (args.edge !== undefined && !isSide(args.edge)) return undefined;
  return {
    tool: args.tool,
    clipId: args.clipId,
    clipIds: args.clipIds,
    deltaFrames: Math.round(args.deltaFrames),
    ...(args.edge ? { edge: args.edge as TrimSide } : {}),
  };
}

export function readEditPointRollRequest(args: Loose): EditPointRollRequest | undefined {
  const { frame, trackId, leftClipId, rightClipId, selectedClipIds, deltaFrames } = args;
  if (!isFrame(frame) || !isText(trackId) || !isText(leftClipId) || !isText(rightClipId) || !isFrame(deltaFrames)) return undefined;
  if (selectedClipIds !== undefined && !(Array.isArray(selectedClipIds) && selectedClipIds.every(isText))) return undefined;
  return {
    frame: Math.round(frame),
    trackId,
    leftClipId,
    rightClipId,
    selectedClipIds: (selectedClipIds as string[] | undefined) ?? [],
    deltaFrames: Math.round(deltaFrames),
  };
}

export function readSelectionTrimCommand(args: Loose): SelectionTrimCommand | undefined {
  if (!isIds(args.clipIds) || !isSide(args.edge) || !isFrame(args.deltaFrames)) return undefined;
  if (args.primaryClipId !== undefined && !isText(args.primaryClipId)) return undefined;
  return { clipIds: args.clipIds, edge: args.edge, deltaFrames: args.deltaFrames, ...(args.primaryClipId ? { primaryClipId: args.primaryClipId as string } : {}) };
}

// ---- commits -----------------------------------------------------------------------------------------

export interface DragCommands {
  commitClipDrag(request: ClipDragRequest): boolean;
  commitTrimTool(request: TrimToolRequest): boolean;
  commitEditPointRoll(request: EditPointRollRequest): boolean;
  commitSelectionTrim(request: SelectionTrimCommand): boolean;
}

const NO_POINTER = { originClientX: 0, originClientY: 0, originScrollLeft: 0, laneWidth: 1, durationFrames: 1, snapEnabled: false, playheadFrame: 0, markerFrames: [] };

export function createDragCommands(context: TimelineEditContext): DragCommands {
  const { state } = context;

  /** A changed result is committed with its selection; an unchanged one shows its reason and changes nothing. */
  function commit(result: EditResult, fallbackIds: readonly string[]): boolean {
    if (!result.changed) {
      const text = editReasonMessage(result.reason, state.document.clips);
      if (text !== '') context.refuse(text);
      return false;
    }
    const present = new Set(result.clips.map((clip) => clip.id));
    const ids = result.selectedClipIds ?? fallbackIds.filter((id) => present.has(id));
    return context.commitTimelineClips(result.clips, result.selectedClipId ?? ids[0], ids);
  }

  /** Adds the track the drag asked for and puts the listed clips on it, as one undo step with the clips. */
  function commitOnNewTrack(result: DragResult): boolean {
    const current = state.document;
    const type = result.newTrackType as 'video' | 'audio';
    const added = addTrack(current, type, undefined, new Date(context.now()));
    if (!added.ok) return context.refuse(added.reason);
    const id = added.track.id;
    const onTrack = new Set(result.newTrackClipIds ?? []);
    const clips = result.clips.map((clip) => (onTrack.has(clip.id) ? { ...clip, trackId: id } : clip));
    const [violation] = (context.services.textPackViolations ?? textPackGuardViolations)(current.clips, clips);
    if (violation) return context.refuse(violation.message);
    if (changesLockedTracks(current, clips)) return context.refuse(lockedTrackMessage(current));
    context.history.commitTimelineSnapshot(context.history.makeTimelineSnapshot());
    const present = new Set(clips.map((clip) => clip.id));
    const selected = (result.selectedClipIds ?? []).filter((clipId) => present.has(clipId));
    state.selectedClipId = result.selectedClipId ?? selected[0] ?? '';
    state.selectedClipIds = selected;
    context.replaceDocument({ ...added.project, clips });
    context.report('success', `已新增 ${id.toUpperCase()} 軌，片段放上去了。`);
    return true;
  }

  return {
    commitClipDrag({ plan, step }) {
      const drag = makeClipDrag(state.document, plan, NO_POINTER);
      const result = applyClipDragStep(drag, step);
      if (result.changed && result.editKind === 'new-track') return commitOnNewTrack(result);
      return commit(result, plan.clipIds);
    },
    commitTrimTool(request) {
      const drag = buildTrimDrag(state.document, { tool: request.tool, clipId: request.clipId, clipIds: request.clipIds, edge: request.edge });
      return commit(applyTrimDelta(drag, request.deltaFrames), request.clipIds);
    },
    commitEditPointRoll(request) {
      const point: EditPoint = {
        frame: request.frame,
        key: `${request.leftClipId}:${request.rightClipId}`,
        leftClipId: request.leftClipId,
        rightClipId: request.rightClipId,
      };
      const drag = makeRollEditDrag(state.document, point, request.trackId, request.selectedClipIds, NO_POINTER);
      return commit(applyRollEditDrag(drag, request.deltaFrames), [request.leftClipId, request.rightClipId]);
    },
    commitSelectionTrim(request) {
      const document = state.document;
      const result = trimSelectionEdge({
        clips: document.clips,
        tracks: document.tracks,
        clipIds: request.clipIds,
        edge: request.edge,
        deltaFrames: request.deltaFrames,
        assetDurationFramesByClipId: assetLengthsFor(document, request.clipIds),
        ...(request.primaryClipId ? { primaryClipId: request.primaryClipId } : {}),
      });
      return commit(result, request.clipIds);
    },
  };
}
