// Where a transition can go and what the editor puts there: cut points between adjacent clips that
// can take one, the default transition, fitting a transition to the media available so it freezes no
// frames, the targets of the transition commands, and the display names of transition kinds.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { TRANSITION_EASINGS, type ClipTransition, type TransitionEasing } from '../../../../project/ui/model/clipParts.ts';
import { isFiniteNumber, isRecord, omitKeys } from '../../../../project/ui/model/records.ts';
import {
  adjacentBefore,
  assetMediaFrames,
  isAdjacentPair,
  resolveTransitions,
  transitionClipKind,
  transitionClipLength,
  transitionTrackClips,
  type TransitionPlacement,
  type TransitionProject,
} from '../../../../project/ui/model/transitionPairing.ts';

/** A cut between two adjacent clips that can both take a transition. */
export interface TransitionCutPoint {
  readonly trackId: string;
  readonly previous: Clip;
  readonly incoming: Clip;
  /** The incoming clip's start. */
  readonly frame: number;
}

const BUILT_IN_LABELS: { readonly [type: string]: string } = {
  dissolve: '交叉淡化',
  dipToBlack: '淡入黑',
  dipToWhite: '淡入白',
  dipToColor: '淡入顏色',
  push: '推入',
  slide: '滑入',
  wipe: '擦除',
  zoomIn: '放大進入',
  zoomOut: '縮小進入',
  blur: '模糊淡化',
};

/** The name users see for a transition kind: the built-in name, else the plug-in's name, else the id. */
export function transitionLabel(type: string, pluginName?: string): string {
  return BUILT_IN_LABELS[type] ?? (pluginName !== undefined && pluginName.trim() !== '' ? pluginName : type);
}

function assetsById(assets: readonly Asset[]): ReadonlyMap<string, Asset> {
  return new Map(assets.map((asset) => [asset.id, asset]));
}

/** Cuts on the video tracks (limited to `trackIds` when given) where a transition can go, by frame. */
export function transitionCutPoints(project: TransitionProject, trackIds?: readonly string[]): readonly TransitionCutPoint[] {
  const byId = assetsById(project.assets);
  const capable = (clip: Clip) => transitionClipKind(clip, byId.get(clip.assetId)) !== undefined;
  const points: TransitionCutPoint[] = [];
  for (const [trackId, track] of transitionTrackClips(project, trackIds)) {
    for (const incoming of track.sorted) {
      const previous = adjacentBefore(track, incoming);
      if (previous && capable(previous) && capable(incoming)) points.push({ trackId, previous, incoming, frame: incoming.timelineStartFrame });
    }
  }
  return points
    .map((point, position) => ({ point, position }))
    .sort((a, b) => a.point.frame - b.point.frame || a.position - b.position)
    .map(({ point }) => point);
}

/** The cut point closest to the frame within the distance; the earlier one in the list on a tie. */
export function nearestCutPoint(points: readonly TransitionCutPoint[], frame: number, maxDistance: number): TransitionCutPoint | undefined {
  let best: TransitionCutPoint | undefined;
  for (const point of points) {
    const distance = Math.abs(point.frame - frame);
    if (distance <= maxDistance && (!best || distance < Math.abs(best.frame - frame))) best = point;
  }
  return best;
}

/** The user's chosen default: the transition without its length, and the length in seconds. */
export interface DefaultTransitionChoice {
  readonly transition: Omit<ClipTransition, 'durationFrames'>;
  readonly durationSeconds: number;
}

export const DEFAULT_TRANSITION_STORAGE_KEY = 'korvel.transition.userDefault';

function isDefaultChoice(value: unknown): value is DefaultTransitionChoice {
  return isRecord(value) && isRecord(value.transition) && typeof value.transition.type === 'string' && isFiniteNumber(value.durationSeconds) && value.durationSeconds > 0;
}

/** The stored default converted to frames at this rate, or undefined when none is stored or it is unreadable. */
export function readDefaultTransitionChoice(fps: number, storage: Pick<Storage, 'getItem'> | undefined = globalThis.localStorage): ClipTransition | undefined {
  let stored: unknown;
  try {
    const text = storage?.getItem(DEFAULT_TRANSITION_STORAGE_KEY);
    stored = typeof text === 'string' ? JSON.parse(text) : undefined;
  } catch {
    return undefined;
  }
  if (!isDefaultChoice(stored)) return undefined;
  return { ...stored.transition, durationFrames: Math.max(1, Math.round(stored.durationSeconds * Math.max(1, fps))) } as ClipTransition;
}

/** Stores the default in seconds, without `beforeFrames` and without a custom alignment; failures are ignored. */
export function storeDefaultTransitionChoice(transition: ClipTransition, fps: number, storage: Pick<Storage, 'setItem'> | undefined = globalThis.localStorage): void {
  const { durationFrames, beforeFrames: _before, alignment, ...rest } = transition;
  const kept = alignment !== undefined && alignment !== 'custom' ? { ...rest, alignment } : rest;
  const choice: DefaultTransitionChoice = { transition: kept, durationSeconds: durationFrames / Math.max(1, fps) };
  try {
    storage?.setItem(DEFAULT_TRANSITION_STORAGE_KEY, JSON.stringify(choice));
  } catch {
    // Browser storage may be full or switched off; the default then lasts only for this choice.
  }
}

/**
 * The transition "+" and the toggle command add: the user's default when one is stored (`userDefault`,
 * already in frames), else a half-second dissolve; merged with the overrides.
 */
export function defaultTransition(fps: number, overrides: Partial<ClipTransition> = {}, userDefault?: ClipTransition): ClipTransition {
  const base: ClipTransition = userDefault ?? { type: 'dissolve', durationFrames: Math.max(1, Math.round(fps * 0.5)) };
  return { ...base, ...overrides } as ClipTransition;
}

/**
 * Frames the placement of a transition between the two clips would freeze (0 without a placement),
 * worked out on a document of just those clips and their assets.
 */
function freezeCounter(project: TransitionProject, previous: Clip, incoming: Clip): (transition: ClipTransition) => number {
  const fps = project.fps > 0 ? project.fps : 30;
  const assets = project.assets.filter((asset) => asset.id === previous.assetId || asset.id === incoming.assetId);
  const byId = assetsById(assets);
  const mediaFramesOf = (clip: Clip) => assetMediaFrames(byId.get(clip.assetId), fps);
  return (transition) => {
    const withTransition = { ...incoming, transition };
    const placements = resolveTransitions({ fps, tracks: project.tracks, assets, clips: [previous, withTransition] }, { mediaFramesOf });
    const placement = placements.find((entry) => (entry.type === 'pair' || entry.type === 'split') && entry.incoming === withTransition);
    return placement?.window.freezeFrames ?? 0;
  };
}

function automaticPlacement(transition: ClipTransition): ClipTransition {
  return omitKeys(transition, ['alignment', 'beforeFrames']) as ClipTransition;
}

/** Shortest length the fitting shortens to. */
const MIN_FITTED_FRAMES = 4;

/**
 * The transition adjusted so its placement between the clips freezes no frames: unchanged when it
 * already freezes none; else with automatic placement; else automatic and shortened one frame at a
 * time down to 4 frames; unchanged when nothing helps.
 */
export function fitTransition(project: TransitionProject, previous: Clip, incoming: Clip, transition: ClipTransition): ClipTransition {
  const frozenFrames = freezeCounter(project, previous, incoming);
  if (frozenFrames(transition) === 0) return transition;
  const automatic = automaticPlacement(transition);
  if (transition.alignment !== undefined && transition.alignment !== 'auto' && frozenFrames(automatic) === 0) return automatic;
  for (let frames = transition.durationFrames - 1; frames >= MIN_FITTED_FRAMES; frames -= 1) {
    const shorter = { ...automatic, durationFrames: frames };
    if (frozenFrames(shorter) === 0) return shorter;
  }
  return transition;
}

/**
 * The cut points a command that adds transitions acts on: with two or more selected clips the cuts
 * between selected clips, when there are any; else with a selection the cuts before selected clips;
 * with no selection the cut nearest the playhead within one second.
 */
export function transitionTargets(project: TransitionProject, selectedClipIds: readonly string[], playheadFrame: number): readonly TransitionCutPoint[] {
  const points = transitionCutPoints(project);
  const selected = new Set(selectedClipIds);
  if (selected.size >= 2) {
    const between = points.filter((point) => selected.has(point.previous.id) && selected.has(point.incoming.id));
    if (between.length > 0) return between;
  }
  if (selected.size > 0) return points.filter((point) => selected.has(point.incoming.id));
  const fps = project.fps > 0 ? project.fps : 30;
  const nearest = nearestCutPoint(points, playheadFrame, Math.round(fps));
  return nearest ? [nearest] : [];
}

/** Whether fitting changed the length or the placement of a requested transition. */
export function fittingChanged(requested: ClipTransition, fitted: ClipTransition): boolean {
  return requested.durationFrames !== fitted.durationFrames || requested.alignment !== fitted.alignment || requested.beforeFrames !== fitted.beforeFrames;
}

function isEasing(value: unknown): value is TransitionEasing {
  return (TRANSITION_EASINGS as readonly unknown[]).includes(value);
}

export interface AppliedTransitions {
  readonly clips: readonly Clip[];
  /** Transitions whose length or placement the fitting changed. */
  readonly adjusted: number;
}

/**
 * Puts a transition of `type` on the incoming clip of every cut point: the default transition (with
 * the clip's current length when it has a transition), no parameters, the easing when it is a known
 * one, fitted to the media.
 */
export function applyTransitionType(
  project: TransitionProject,
  points: readonly TransitionCutPoint[],
  type: string,
  easing?: string,
  userDefault?: ClipTransition,
): AppliedTransitions {
  const fps = project.fps > 0 ? project.fps : 30;
  const changes = new Map<string, ClipTransition>();
  let adjusted = 0;
  for (const point of points) {
    const current = point.incoming.transition;
    const base = defaultTransition(fps, current ? { durationFrames: current.durationFrames } : {}, userDefault);
    const withoutEasing = omitKeys({ ...base, type, params: {} }, ['easing']) as ClipTransition;
    const requested: ClipTransition = isEasing(easing) ? { ...withoutEasing, easing } : withoutEasing;
    const fitted = fitTransition(project, point.previous, point.incoming, requested);
    if (fittingChanged(requested, fitted)) adjusted += 1;
    changes.set(point.incoming.id, fitted);
  }
  const clips = project.clips.map((clip) => {
    const transition = changes.get(clip.id);
    return transition ? { ...clip, transition } : clip;
  });
  return { clips, adjusted };
}

/** A free clip edge where a transition from or into transparency can go. */
export interface TransitionEdgePoint {
  readonly trackId: string;
  readonly clip: Clip;
  readonly edge: 'in' | 'out';
  /** The clip's start for an in edge, its end for an out edge. */
  readonly frame: number;
}

/** Every transition-capable clip's edges with no adjacent clip on that side, by frame. */
export function transitionEdgePoints(project: TransitionProject, trackIds?: readonly string[]): readonly TransitionEdgePoint[] {
  const byId = assetsById(project.assets);
  const points: TransitionEdgePoint[] = [];
  for (const [trackId, track] of transitionTrackClips(project, trackIds)) {
    const followed = new Set<string>();
    for (const clip of track.sorted) {
      const previous = adjacentBefore(track, clip);
      if (previous) followed.add(previous.id);
    }
    for (const clip of track.sorted) {
      if (transitionClipKind(clip, byId.get(clip.assetId)) === undefined) continue;
      if (!adjacentBefore(track, clip)) points.push({ trackId, clip, edge: 'in', frame: clip.timelineStartFrame });
      if (!followed.has(clip.id)) points.push({ trackId, clip, edge: 'out', frame: clip.timelineStartFrame + transitionClipLength(clip) });
    }
  }
  return points.sort((a, b) => a.frame - b.frame);
}

/** The longest length, from the transition's own down to 1, whose placement freezes no frames; 1 when none; 0 without a transition. */
export function longestFreezeFreeLength(project: TransitionProject, previous: Clip, incoming: Clip): number {
  const transition = incoming.transition;
  if (!transition) return 0;
  const frozenFrames = freezeCounter(project, previous, incoming);
  for (let frames = transition.durationFrames; frames >= 1; frames -= 1) {
    if (frozenFrames({ ...transition, durationFrames: frames }) === 0) return frames;
  }
  return 1;
}

/** What dragging a bar's handle proposes. */
export type HandlePatch = Pick<ClipTransition, 'durationFrames'> & { readonly alignment?: 'custom'; readonly beforeFrames?: number };

/**
 * The patch of a handle drag moved by `movement` frames: a cut's transition grows on both sides (only
 * the dragged side with Alt) within 1..240 frames; an edge transition, or one beside a locked clip,
 * changes only its length.
 */
export function handleDragPatch(
  start: { readonly beforeFrames: number; readonly afterFrames: number; readonly durationFrames: number },
  handle: 'left' | 'right',
  movement: number,
  options: { readonly alt: boolean; readonly sides: boolean },
): HandlePatch {
  const clamp = (frames: number) => Math.min(240, Math.max(1, frames));
  if (!options.sides) return { durationFrames: clamp(start.durationFrames + (handle === 'right' ? movement : -movement)) };
  const grow = handle === 'right' ? movement : -movement;
  let before = Math.max(0, start.beforeFrames + (options.alt && handle === 'right' ? 0 : grow));
  let after = Math.max(0, start.afterFrames + (options.alt && handle === 'left' ? 0 : grow));
  const total = clamp(before + after);
  if (total !== before + after) {
    if (options.alt) {
      if (handle === 'right') after = Math.max(0, total - before);
      else before = Math.max(0, total - after);
    } else {
      const share = before + after === 0 ? 0.5 : before / (before + after);
      before = Math.round(total * share);
      after = total - before;
    }
  }
  return { alignment: 'custom', beforeFrames: before, durationFrames: before + after };
}

/** Whether a clip of the cut sits on a locked track; a drag then changes only the transition's length. */
export function placementNeighbourLocked(project: Pick<TransitionProject, 'tracks'>, placement: TransitionPlacement): boolean {
  const clips = 'incoming' in placement ? [placement.previous, placement.incoming] : [placement.clip];
  return clips.some((clip) => project.tracks.some((track) => track.id === clip.trackId && track.locked === true));
}

/** The frames before and after the cut a placement yields when the cut is asked for `beforeFrames` before it. */
export type YieldedSides = (beforeFrames: number) => { readonly beforeFrames: number; readonly afterFrames: number } | undefined;

/** Frames within which a moved bar snaps to start, center or end. */
const MOVE_SNAP_FRAMES = 2;

/**
 * Where moving a cut's bar by `movement` frames puts it: the frames before the cut become those at the
 * press minus the movement, kept within what the clips yield for all of the length before the cut and
 * for none of it, and snapped to start, center or end within two frames of them.
 */
export function barMoveAlignment(
  start: { readonly beforeFrames: number; readonly durationFrames: number },
  movement: number,
  yields: YieldedSides,
): Pick<ClipTransition, 'alignment' | 'beforeFrames'> {
  const length = start.durationFrames;
  const atPress = start.beforeFrames;
  const upper = Math.max(atPress, yields(length)?.beforeFrames ?? atPress);
  const lower = Math.min(atPress, length - (yields(0)?.afterFrames ?? length - atPress));
  const before = Math.min(upper, Math.max(lower, atPress - movement));
  const snaps: readonly (readonly [number, 'start' | 'center' | 'end'])[] = [
    [0, 'start'],
    [Math.floor(length / 2), 'center'],
    [length, 'end'],
  ];
  for (const [frames, alignment] of snaps) {
    if (frames >= lower && frames <= upper && Math.abs(before - frames) <= MOVE_SNAP_FRAMES) return { alignment };
  }
  return { alignment: 'custom', beforeFrames: before };
}

/**
 * Whether a clip's incoming transition needs the clip's own badge because no transition layer shows it:
 * the clip is off a video track, or it or the clip right before it cannot take a transition.
 */
export function transitionBadgeShown(project: TransitionProject, clip: Clip): boolean {
  if (!clip.transition) return false;
  if (project.tracks.find((track) => track.id === clip.trackId)?.type !== 'video') return true;
  const byId = assetsById(project.assets);
  const capable = (candidate: Clip) => transitionClipKind(candidate, byId.get(candidate.assetId)) !== undefined;
  if (!capable(clip)) return true;
  const previous = project.clips.filter((other) => other.disabled !== true && isAdjacentPair(other, clip)).at(-1);
  return previous !== undefined && !capable(previous);
}
