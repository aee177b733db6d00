// The four trim tools (ripple, roll, slip, slide): their table, the drag record the panel builds at
// mouse-down, and the computation that turns a pointer position into a whole new clip list. Every
// computation starts again from the clip list at mouse-down, so a drag never accumulates rounding.
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { formatTimeText } from '../../../../project/ui/model/audioLevels.ts';
import { clipEnd, clipLength } from '../ops/common.ts';
import { assetLengthsFor, rippleTracksForClips, textLikeClipIds } from '../ops/queries.ts';
import { rollEditAtFrame } from '../ops/roll.ts';
import { slipClips } from '../ops/trims.ts';
import type { AssetLengths, Clip, EditResult, TimelineProject, Track, TrimSide } from '../ops/types.ts';
import { editSnapPoints, snapThresholdFrames, SNAP_THRESHOLD_PX } from '../panel/model/snapping.ts';
import { rippleTrim } from './rippleTrim.ts';
import { slideClipsBetween } from './slideBetween.ts';

export type TrimTool = 'ripple' | 'roll' | 'slip' | 'slide';

export interface TrimToolEntry {
  readonly tool: TrimTool;
  readonly label: string;
  readonly shortcut: string;
  readonly hint: string;
}

/** The trim tools in toolbar order. */
export const TRIM_TOOLS: readonly TrimToolEntry[] = [
  { tool: 'ripple', label: '波紋', shortcut: 'E', hint: '拖曳片段邊緣修剪，後面的片段自動跟著前移或後推（選取工具下 Shift＋拖邊緣也可以）' },
  { tool: 'roll', label: '滾動', shortcut: 'C', hint: '拖曳兩段相接的邊緣，同時改前一段 Out 與後一段 In，總長不變' },
  { tool: 'slip', label: '外滑', shortcut: 'Y', hint: '拖曳片段，位置與長度不變，只換用素材的另一段內容（選取工具下 ⌘⌥＋拖片段也可以）' },
  { tool: 'slide', label: '內滑', shortcut: 'U', hint: '拖曳片段，內容不變，整段在前後片段之間左右滑動（選取工具下 ⌥⇧＋拖片段也可以）' },
];

export function isTrimTool(tool: unknown): tool is TrimTool {
  return tool === 'ripple' || tool === 'roll' || tool === 'slip' || tool === 'slide';
}

export function trimToolEntry(tool: TrimTool): TrimToolEntry {
  return TRIM_TOOLS.find((entry) => entry.tool === tool) as TrimToolEntry;
}

/** "{label}工具：{hint}" with its keys read out, shown when a trim tool's drag starts or its clip body is pressed. */
export function trimToolMessage(tool: TrimTool): string {
  const entry = trimToolEntry(tool);
  return shortcutText(`${entry.label}工具：${entry.hint}`);
}

/** Held modifiers in the gesture's own terms: `meta` is the command key, `ctrl` the control key. */
export interface GestureModifiers {
  readonly shift: boolean;
  readonly alt: boolean;
  readonly meta: boolean;
  readonly ctrl: boolean;
}

export const NO_MODIFIERS: GestureModifiers = { shift: false, alt: false, meta: false, ctrl: false };

/** The held modifiers of an event in the gesture's terms: the command key is Ctrl here, the control key Super. */
export function gestureModifiers(event: {
  readonly shiftKey: boolean;
  readonly altKey: boolean;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
}): GestureModifiers {
  return { shift: event.shiftKey, alt: event.altKey, meta: event.ctrlKey, ctrl: event.metaKey };
}

export interface TrimDrag {
  readonly tool: TrimTool;
  readonly tracks: readonly Track[];
  readonly clipId: string;
  readonly clipIds: readonly string[];
  readonly edge?: TrimSide;
  readonly originClientX: number;
  readonly laneWidth: number;
  readonly durationFrames: number;
  readonly originalClips: readonly Clip[];
  readonly assetDurationFramesByClipId: AssetLengths;
  readonly flexibleClipIds: readonly string[];
  readonly rippleShiftTrackIds?: readonly string[];
  readonly snapFrames: readonly number[];
  readonly snapThresholdFrames: number;
}

export interface TrimResult extends EditResult {
  readonly snappedFrame: number | null;
}

export interface TrimDragInput {
  readonly tool: TrimTool;
  readonly clipId: string;
  readonly clipIds: readonly string[];
  readonly edge?: TrimSide;
  readonly originClientX?: number;
  readonly laneWidth?: number;
  readonly durationFrames?: number;
  readonly snapEnabled?: boolean;
  readonly playheadFrame?: number;
  readonly markerFrames?: readonly number[];
}

/** The drag record for a project at mouse-down (and for the commit, which rebuilds it without snapping). */
export function buildTrimDrag(project: TimelineProject, input: TrimDragInput): TrimDrag {
  const allIds = project.clips.map((clip) => clip.id);
  const laneWidth = input.laneWidth ?? 1;
  const durationFrames = input.durationFrames ?? 1;
  const snapping = input.snapEnabled === true;
  return {
    tool: input.tool,
    tracks: project.tracks,
    clipId: input.clipId,
    clipIds: input.clipIds,
    ...(input.tool === 'ripple' || input.tool === 'roll' ? { edge: input.edge ?? 'end' } : {}),
    originClientX: input.originClientX ?? 0,
    laneWidth,
    durationFrames,
    originalClips: project.clips,
    assetDurationFramesByClipId: assetLengthsFor(project, allIds),
    flexibleClipIds: textLikeClipIds(project, allIds),
    ...(input.tool === 'ripple' ? { rippleShiftTrackIds: rippleTracksForClips(project, input.clipIds) } : {}),
    snapFrames: snapping ? [...editSnapPoints(project.clips, input.clipIds, input.playheadFrame), ...(input.markerFrames ?? [])] : [],
    snapThresholdFrames: snapping ? snapThresholdFrames(SNAP_THRESHOLD_PX, laneWidth, durationFrames) : 0,
  };
}

export const ACTIVATION_PX = 4;

/** Drags whose pointer has once moved 4 px or more from where it was pressed. */
const activated = new WeakSet<object>();

export function isTrimDragActivated(drag: TrimDrag): boolean {
  return activated.has(drag);
}

/** Frames the pointer has moved: 0 until the drag is activated, which it then stays. */
export function trimFrameDelta(drag: TrimDrag, clientX: number): number {
  const moved = clientX - drag.originClientX;
  if (!activated.has(drag)) {
    if (Math.abs(moved) < ACTIVATION_PX) return 0;
    activated.add(drag);
  }
  return Math.round((moved / Math.max(1, drag.laneWidth)) * Math.max(1, drag.durationFrames));
}

function candidatesOf(drag: TrimDrag, clip: Clip): readonly number[] {
  switch (drag.tool) {
    case 'ripple':
    case 'roll':
      return [drag.edge === 'start' ? clip.timelineStartFrame : clipEnd(clip)];
    case 'slide':
      return [clip.timelineStartFrame, clipEnd(clip)];
    default:
      return [];
  }
}

/** The delta pulled onto the nearest snap frame within reach of one of the candidate edges. */
export function snapTrimDelta(
  candidates: readonly number[],
  delta: number,
  snapFrames: readonly number[],
  threshold: number,
): { delta: number; snappedFrame: number | null } {
  if (candidates.length === 0 || snapFrames.length === 0 || threshold <= 0 || delta === 0) return { delta, snappedFrame: null };
  const own = new Set(candidates);
  let best: { distance: number; delta: number; frame: number } | undefined;
  for (const candidate of candidates) {
    for (const frame of snapFrames) {
      if (own.has(frame)) continue;
      const distance = Math.abs(frame - (candidate + delta));
      if (distance <= threshold && (best === undefined || distance < best.distance)) best = { distance, delta: frame - candidate, frame };
    }
  }
  return best ? { delta: best.delta, snappedFrame: best.frame } : { delta, snappedFrame: null };
}

function unchanged(clips: readonly Clip[], reason: string): TrimResult {
  return { clips, changed: false, reason, snappedFrame: null };
}

function lengthsWithoutFlexible(drag: TrimDrag): AssetLengths {
  const flexible = new Set(drag.flexibleClipIds);
  return Object.fromEntries(Object.entries(drag.assetDurationFramesByClipId).filter(([id]) => !flexible.has(id)));
}

function runTool(drag: TrimDrag, primary: Clip, delta: number): EditResult {
  const clips = drag.originalClips;
  switch (drag.tool) {
    case 'ripple':
      return rippleTrim({
        clips,
        clipIds: drag.clipIds,
        edge: drag.edge ?? 'end',
        deltaFrames: delta,
        assetDurationFramesByClipId: drag.assetDurationFramesByClipId,
        flexibleClipIds: drag.flexibleClipIds,
        shiftTrackIds: drag.rippleShiftTrackIds,
      });
    case 'roll':
      return rollEditAtFrame({
        clips,
        tracks: drag.tracks,
        frame: drag.edge === 'start' ? primary.timelineStartFrame : clipEnd(primary),
        deltaFrames: delta,
        anchorTrackIds: [primary.trackId],
        selectedClipIds: drag.clipIds,
        primaryClipId: primary.id,
        assetDurationFramesByClipId: drag.assetDurationFramesByClipId,
        flexibleClipIds: drag.flexibleClipIds,
      });
    case 'slip':
      if (drag.flexibleClipIds.includes(primary.id)) return { clips, changed: false, reason: 'text clip cannot slip' };
      // Dragging right shows earlier material: the source moves the other way.
      return slipClips(clips, drag.clipIds, -delta, drag.assetDurationFramesByClipId, primary.id);
    case 'slide':
      return slideClipsBetween({
        clips,
        clipIds: drag.clipIds,
        deltaFrames: delta,
        assetDurationFramesByClipId: lengthsWithoutFlexible(drag),
        primaryClipId: primary.id,
      });
    default:
      return { clips, changed: false, reason: 'unknown tool' };
  }
}

/** The trim for a frame delta already snapped: the tool's operation, the selection and the lock check. */
export function applyTrimDelta(drag: TrimDrag, delta: number, snappedFrame: number | null = null): TrimResult {
  const clips = drag.originalClips;
  const primary = clips.find((clip) => clip.id === drag.clipId);
  if (!primary) return unchanged(clips, 'clip not found');
  const result = runTool(drag, primary, delta);
  if (!result.changed) return unchanged(clips, result.reason ?? 'frameDelta is 0');
  const present = new Set(result.clips.map((clip) => clip.id));
  const kept = [...new Set(drag.clipIds)].filter((id) => present.has(id));
  const selection = kept.length === 0 ? {} : { selectedClipId: kept.includes(drag.clipId) ? drag.clipId : kept[0], selectedClipIds: kept };
  const locked = new Set(drag.tracks.filter((track) => track.locked === true).map((track) => track.id));
  const count = Math.max(clips.length, result.clips.length);
  for (let index = 0; index < count; index += 1) {
    const before = clips[index];
    const after = result.clips[index];
    if (before === after) continue;
    if ((before && locked.has(before.trackId)) || (after && locked.has(after.trackId))) return unchanged(clips, 'target track is locked');
  }
  return { ...result, ...selection, snappedFrame };
}

/** The trim for the pointer at `clientX`; `snap` false (Control held) turns snapping off. */
export function computeTrim(drag: TrimDrag, clientX: number, options: { readonly snap?: boolean } = {}): TrimResult {
  if (!drag.originalClips.some((clip) => clip.id === drag.clipId)) return unchanged(drag.originalClips, 'clip not found');
  const { delta, snappedFrame } = snappedTrimDelta(drag, clientX, options);
  return applyTrimDelta(drag, delta, snappedFrame);
}

/** The pointer's frame delta after snapping, and the frame it snapped to: what the commit action replays. */
export function snappedTrimDelta(drag: TrimDrag, clientX: number, options: { readonly snap?: boolean } = {}): { delta: number; snappedFrame: number | null } {
  const raw = trimFrameDelta(drag, clientX);
  const primary = drag.originalClips.find((clip) => clip.id === drag.clipId);
  if (!primary || options.snap === false) return { delta: raw, snappedFrame: null };
  return snapTrimDelta(candidatesOf(drag, primary), raw, drag.snapFrames, drag.snapThresholdFrames);
}

const MINUS = '\u2212';

/** "+", "−" or "±" and the amount as a duration. */
export function signedDuration(frames: number, fps: number): string {
  const sign = frames > 0 ? '+' : frames < 0 ? MINUS : '±';
  return `${sign}${formatTimeText(Math.abs(frames), fps)}`;
}

/** The live description of a changed trim; empty when nothing changed. */
export function describeTrim(drag: TrimDrag, result: EditResult, fps: number): string {
  if (!result.changed) return '';
  const before = drag.originalClips.find((clip) => clip.id === drag.clipId);
  const after = result.clips.find((clip) => clip.id === drag.clipId);
  if (!before || !after) return '';
  switch (drag.tool) {
    case 'ripple': {
      const change = clipLength(after) - clipLength(before);
      const edge = drag.edge === 'start' ? '開頭' : '結尾';
      if (change < 0) return `波紋：剪掉${edge} ${formatTimeText(-change, fps)}，${drag.edge === 'start' ? '放開後' : ''}後面的片段（每條軌）往前補`;
      return `波紋：${edge}加長 ${formatTimeText(change, fps)}，後面的片段（每條軌）往後推`;
    }
    case 'roll': {
      const endMove = clipEnd(after) - clipEnd(before);
      const moved = endMove !== 0 ? endMove : after.timelineStartFrame - before.timelineStartFrame;
      return `滾動：剪接點 ${signedDuration(moved, fps)}，總長不變`;
    }
    case 'slip':
      return `外滑：內容 ${signedDuration(after.sourceInFrame - before.sourceInFrame, fps)}（位置、長度不變）`;
    case 'slide':
      return `內滑：位置 ${signedDuration(after.timelineStartFrame - before.timelineStartFrame, fps)}（前後片段跟著修剪）`;
    default:
      return '';
  }
}

export interface GhostRange {
  readonly trackId: string;
  readonly startFrame: number;
  readonly endFrame: number;
}

export interface RippleStartPreview {
  readonly clips: readonly Clip[];
  readonly ghosts: readonly GhostRange[];
}

/**
 * While a start edge is rippled shorter, the edited clips are shown with their ends where they were
 * and the removed part as a ghost; on release the real result closes the gap instead.
 */
export function rippleStartPreview(drag: TrimDrag, result: EditResult): RippleStartPreview | null {
  if (drag.tool !== 'ripple' || drag.edge !== 'start' || !result.changed) return null;
  const edited = new Set(drag.clipIds);
  const after = new Map(result.clips.map((clip) => [clip.id, clip]));
  const cuts = new Map<string, number>();
  for (const clip of drag.originalClips) {
    if (!edited.has(clip.id)) continue;
    const now = after.get(clip.id);
    if (!now) continue;
    const c = clipLength(clip) - clipLength(now);
    if (c <= 0) return null;
    cuts.set(clip.id, c);
  }
  const ghosts: GhostRange[] = [];
  const clips = drag.originalClips.map((clip) => {
    const cut = cuts.get(clip.id);
    if (cut === undefined) return clip;
    ghosts.push({ trackId: clip.trackId, startFrame: clip.timelineStartFrame, endFrame: clip.timelineStartFrame + cut });
    const now = after.get(clip.id) as Clip;
    return { ...now, timelineStartFrame: clip.timelineStartFrame + cut };
  });
  return { clips, ghosts };
}

/** A clip of the same track touching this one on that side. */
export function adjacentClip(clips: readonly Clip[], clip: Clip, side: TrimSide): Clip | undefined {
  return clips.find(
    (other) =>
      other.id !== clip.id &&
      other.trackId === clip.trackId &&
      (side === 'start' ? clipEnd(other) === clip.timelineStartFrame : other.timelineStartFrame === clipEnd(clip)),
  );
}

/** The tool a select-tool drag on a clip body turns into while modifiers are held. */
export function modifierTool(zone: 'body' | 'trim-start' | 'trim-end', mods: GestureModifiers): 'slip' | 'slide' | undefined {
  if (mods.ctrl || zone !== 'body') return undefined;
  if (mods.meta && mods.alt && !mods.shift) return 'slip';
  if (mods.alt && mods.shift && !mods.meta) return 'slide';
  return undefined;
}
