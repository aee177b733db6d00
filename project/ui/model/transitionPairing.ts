// Where transitions take effect. A transition is only a setting on a clip (`transition` for the cut
// at its start, `transitionOut` for its end); this resolver derives from the current clip layout
// where each one sits, how long it really is, how it splits around the cut and how many frames must
// be frozen because a clip's media runs out. Nothing derived is written back, so moving, trimming or
// deleting clips never leaves a stale transition behind.
import { isStickerAsset, type Asset } from './assets.ts';
import type { Clip } from './clip.ts';
import {
  isTransitionId,
  SLIDING_TRANSITION_TYPES,
  TRANSITION_ALIGNMENTS,
  TRANSITION_EASINGS,
  type ClipTransition,
  type TransitionAlignment,
  type TransitionEasing,
  type TransitionParamValue,
} from './clipParts.ts';
import { clipPlacedFrames, normalizeClipSpeed } from './clipTiming.ts';
import { isFiniteNumber, isRecord } from './records.ts';
import type { Track } from './tracks.ts';

export { isTransitionId };
export const transitionAlignments = TRANSITION_ALIGNMENTS;
export const transitionEasings = TRANSITION_EASINGS;
export const slidingTransitionTypes = SLIDING_TRANSITION_TYPES;

export type TransitionEdge = 'in' | 'out';
export type TransitionClipKind = 'video' | 'text';

export interface ResolvedTransitionSettings {
  readonly type: string;
  readonly durationFrames: number;
  readonly alignment: TransitionAlignment;
  readonly easing: TransitionEasing;
  readonly audioCrossfade: boolean;
  readonly params: { readonly [name: string]: TransitionParamValue };
  readonly beforeFrames?: number;
}

export interface TransitionWindow {
  readonly cutFrame: number;
  readonly startFrame: number;
  readonly durationFrames: number;
  readonly beforeFrames: number;
  readonly afterFrames: number;
  readonly freezeFrames: number;
  readonly alignment: TransitionAlignment;
  readonly edge?: TransitionEdge;
}

export type TransitionPlacement =
  | {
      readonly type: 'pair' | 'split';
      readonly trackId: string;
      readonly previous: Clip;
      readonly incoming: Clip;
      readonly previousKind: TransitionClipKind;
      readonly incomingKind: TransitionClipKind;
      readonly window: TransitionWindow;
      readonly settings: ResolvedTransitionSettings;
    }
  | {
      readonly type: 'in' | 'out';
      readonly trackId: string;
      readonly clip: Clip;
      readonly kind: TransitionClipKind;
      readonly window: TransitionWindow;
      readonly settings: ResolvedTransitionSettings;
    };

/** What the resolver reads of a project. */
export interface TransitionProject {
  readonly fps: number;
  readonly clips: readonly Clip[];
  readonly tracks: readonly Track[];
  readonly assets: readonly Asset[];
}

export interface ResolveTransitionOptions {
  /** Media frames of the clip at the project's rate, or undefined when the clip has no media length. */
  readonly mediaFramesOf?: (clip: Clip) => number | undefined;
}

export interface PairMediaFrames {
  readonly previous?: number;
  readonly incoming?: number;
}

/** A stored setting as every reader takes it: valid type, known alignment and easing, crossfade on. */
export function resolveTransitionSettings(setting: ClipTransition): ResolvedTransitionSettings {
  const type = isTransitionId(setting.type) ? setting.type : 'dissolve';
  const alignment = (TRANSITION_ALIGNMENTS as readonly unknown[]).includes(setting.alignment) ? (setting.alignment as TransitionAlignment) : 'auto';
  const sliding = (SLIDING_TRANSITION_TYPES as readonly string[]).includes(type);
  const easing = (TRANSITION_EASINGS as readonly unknown[]).includes(setting.easing) ? (setting.easing as TransitionEasing) : sliding ? 'ease_in_out' : 'linear';
  const resolved: ResolvedTransitionSettings = {
    type,
    durationFrames: setting.durationFrames,
    alignment,
    easing,
    audioCrossfade: setting.audioCrossfade !== false,
    params: isRecord(setting.params) ? (setting.params as ResolvedTransitionSettings['params']) : {},
  };
  const before: unknown = setting.beforeFrames;
  return isFiniteNumber(before) ? { ...resolved, beforeFrames: Math.max(0, Math.round(before)) } : resolved;
}

/** The clip's speed clamped to 0.25..4; 1 when not a finite number. */
export const transitionSpeed = (clip: Pick<Clip, 'speed'>): number => normalizeClipSpeed(clip.speed);

/** Timeline length: a positive whole render-range length when the clip has one, else its placed length. */
export function transitionClipLength(clip: Clip): number {
  const range = clip.renderPluginRange;
  const rendered = isRecord(range) ? range.durationFrames : undefined;
  if (isFiniteNumber(rendered) && rendered > 0 && Number.isInteger(rendered)) return rendered;
  return clipPlacedFrames(clip);
}

function clipEnd(clip: Clip): number {
  return clip.timelineStartFrame + transitionClipLength(clip);
}

/** The requested length a transition can have: whole, 1..max(60, 4 s); half a second when not a number. */
export function clampTransitionFrames(frames: number, fps: number): number {
  const rate = fps > 0 ? fps : 30;
  const limit = Math.max(60, Math.round(4 * rate));
  const request = Number.isFinite(frames) ? frames : Math.round(0.5 * rate);
  return Math.min(limit, Math.max(1, Math.round(request)));
}

/** Media frames of a video or audio asset at the project rate; undefined for other assets. */
export function assetMediaFrames(asset: Asset | undefined, fps: number): number | undefined {
  if (!asset || (asset.type !== 'video' && asset.type !== 'audio')) return undefined;
  if (isFiniteNumber(asset.durationSeconds) && asset.durationSeconds > 0) return Math.floor(asset.durationSeconds * fps);
  if (isFiniteNumber(asset.durationFrames) && asset.durationFrames > 0) {
    const rate = isFiniteNumber(asset.fps) && asset.fps > 0 ? asset.fps : fps;
    return Math.floor((asset.durationFrames * fps) / rate);
  }
  return undefined;
}

/** A text card, a video, or undefined for clips that never take part (images, stickers, missing assets). */
export function transitionClipKind(clip: Clip, asset: Asset | undefined): TransitionClipKind | undefined {
  if (typeof clip.text === 'string' || asset?.generatedKind === 'text') return 'text';
  if (asset?.type === 'video' && !isStickerAsset(asset)) return 'video';
  return undefined;
}

/** Different clips on one track, the first ending exactly where the second starts. */
export function isAdjacentPair(a: Clip, b: Clip): boolean {
  return a !== b && a.id !== b.id && a.trackId === b.trackId && clipEnd(a) === b.timelineStartFrame;
}

/** Timeline frames of media before the in-point. */
export function handleBeforeFrames(clip: Clip): number {
  return Math.max(0, Math.floor(clip.sourceInFrame / transitionSpeed(clip)));
}

/** Timeline frames of media after the out-point; unlimited without a media length. */
export function handleAfterFrames(clip: Clip, mediaFrames: number | undefined): number {
  if (mediaFrames === undefined) return Number.POSITIVE_INFINITY;
  return Math.max(0, Math.floor((mediaFrames - clip.sourceOutFrame) / transitionSpeed(clip)));
}

function takesEffect(setting: ClipTransition | undefined): setting is ClipTransition {
  return setting !== undefined && isTransitionId(setting.type);
}

/**
 * The window of the cut between adjacent clips A and B, from B's `transition`. Each side may use at
 * most half of its clip; `auto` chooses the split that freezes fewest frames, then the longest, then
 * the one nearest the middle. A transition longer than the clips allow is shortened, never refused.
 */
export function pairTransitionWindow(previous: Clip, incoming: Clip, fps: number, media: PairMediaFrames = {}): TransitionWindow | undefined {
  const setting = incoming.transition;
  if (!setting || !isAdjacentPair(previous, incoming)) return undefined;
  const resolved = resolveTransitionSettings(setting);
  const length = clampTransitionFrames(setting.durationFrames, fps);
  const cut = incoming.timelineStartFrame;
  const maxBefore = Math.floor(transitionClipLength(previous) / 2);
  const maxAfter = Math.floor(transitionClipLength(incoming) / 2);
  const handleBefore = handleBeforeFrames(incoming);
  const handleAfter = handleAfterFrames(previous, media.previous);
  const frozen = (before: number, after: number): number => Math.max(0, before - handleBefore) + Math.max(0, after - handleAfter);
  const half = Math.floor(length / 2);

  let x: number;
  switch (resolved.alignment) {
    case 'end':
      x = length;
      break;
    case 'start':
      x = 0;
      break;
    case 'center':
      x = half;
      break;
    case 'custom':
      x = Math.min(length, Math.max(0, resolved.beforeFrames ?? half));
      break;
    default: {
      x = 0;
      let best: readonly [number, number, number] | undefined;
      for (let candidate = 0; candidate <= length; candidate += 1) {
        const before = Math.min(candidate, maxBefore);
        const after = Math.min(length - candidate, maxAfter);
        const key = [frozen(before, after), -(before + after), Math.abs(candidate - half)] as const;
        if (!best || key[0] < best[0] || (key[0] === best[0] && (key[1] < best[1] || (key[1] === best[1] && key[2] < best[2])))) {
          best = key;
          x = candidate;
        }
      }
    }
  }
  const before = Math.max(0, Math.min(x, maxBefore));
  const after = Math.max(0, Math.min(length - x, maxAfter));
  const total = before + after;
  if (total < 1) return undefined;
  return {
    cutFrame: cut,
    startFrame: cut - before,
    durationFrames: total,
    beforeFrames: before,
    afterFrames: after,
    freezeFrames: frozen(before, after),
    alignment: resolved.alignment,
  };
}

/** The window of a single clip edge: the clip comes in over what lies below, or leaves it. */
export function edgeTransitionWindow(clip: Clip, edge: TransitionEdge, fps: number, halve: boolean): TransitionWindow | undefined {
  const setting = edge === 'in' ? clip.transition : clip.transitionOut;
  if (!takesEffect(setting)) return undefined;
  const length = transitionClipLength(clip);
  const limit = halve ? Math.floor(length / 2) : length;
  const frames = Math.max(0, Math.min(clampTransitionFrames(setting.durationFrames, fps), limit));
  if (frames < 1) return undefined;
  if (edge === 'out') {
    const end = clip.timelineStartFrame + length;
    return { cutFrame: end, startFrame: end - frames, durationFrames: frames, beforeFrames: frames, afterFrames: 0, freezeFrames: 0, alignment: 'end', edge };
  }
  const start = clip.timelineStartFrame;
  return { cutFrame: start, startFrame: start, durationFrames: frames, beforeFrames: 0, afterFrames: frames, freezeFrames: 0, alignment: 'start', edge };
}

/** A text card counts as media of exactly its own length at speed 1: it has no handles. */
function asHandleFreeCard(clip: Clip): Clip {
  const length = transitionClipLength(clip);
  return { ...clip, sourceInFrame: 0, sourceOutFrame: length, speed: 1, renderPluginRange: undefined };
}

/** One video track's enabled clips in start order, indexed by start and end frame. */
export interface TransitionTrackClips {
  readonly sorted: readonly Clip[];
  readonly byStart: ReadonlyMap<number, readonly Clip[]>;
  readonly byEnd: ReadonlyMap<number, readonly Clip[]>;
}

function indexTrack(clips: readonly Clip[]): TransitionTrackClips {
  const sorted = clips
    .map((clip, position) => ({ clip, position }))
    .sort((a, b) => a.clip.timelineStartFrame - b.clip.timelineStartFrame || a.position - b.position)
    .map(({ clip }) => clip);
  const byStart = new Map<number, Clip[]>();
  const byEnd = new Map<number, Clip[]>();
  for (const clip of sorted) {
    byStart.set(clip.timelineStartFrame, [...(byStart.get(clip.timelineStartFrame) ?? []), clip]);
    byEnd.set(clipEnd(clip), [...(byEnd.get(clipEnd(clip)) ?? []), clip]);
  }
  return { sorted, byStart, byEnd };
}

/** Enabled clips of video tracks, grouped by track in the order of each track's first clip. */
function videoTrackClips(project: Pick<TransitionProject, 'clips' | 'tracks'>, trackIds?: readonly string[]): Map<string, Clip[]> {
  const videoTracks = new Set(project.tracks.filter((track) => track.type === 'video').map((track) => track.id));
  const wanted = trackIds && trackIds.length > 0 ? new Set(trackIds) : undefined;
  const groups = new Map<string, Clip[]>();
  for (const clip of project.clips) {
    if (clip.disabled === true || !videoTracks.has(clip.trackId) || (wanted && !wanted.has(clip.trackId))) continue;
    const group = groups.get(clip.trackId);
    if (group) group.push(clip);
    else groups.set(clip.trackId, [clip]);
  }
  return groups;
}

/** The nearest clip adjacent before the clip (the latest in start order), if any. */
export function adjacentBefore(track: TransitionTrackClips, clip: Clip): Clip | undefined {
  const candidates = (track.byEnd.get(clip.timelineStartFrame) ?? []).filter((other) => isAdjacentPair(other, clip));
  return candidates.at(-1);
}

function adjacentAfter(track: TransitionTrackClips, clip: Clip): Clip | undefined {
  return (track.byStart.get(clipEnd(clip)) ?? []).find((other) => isAdjacentPair(clip, other));
}

/**
 * Every transition that takes effect in the project, sorted by where its window starts. Only video
 * tracks take part; disabled clips and clips that are neither video nor text cards are skipped.
 */
export function resolveTransitions(project: TransitionProject, options: ResolveTransitionOptions = {}): readonly TransitionPlacement[] {
  const fps = project.fps > 0 ? project.fps : 30;
  const mediaFramesOf = options.mediaFramesOf ?? (() => undefined);
  const assetById = new Map(project.assets.map((asset) => [asset.id, asset]));
  const kindOf = (clip: Clip) => transitionClipKind(clip, assetById.get(clip.assetId));
  const placements: TransitionPlacement[] = [];

  for (const [trackId, track] of transitionTrackClips(project)) {
    for (const clip of track.sorted) {
      const kind = kindOf(clip);
      if (!kind) continue;
      const previous = adjacentBefore(track, clip);
      const next = adjacentAfter(track, clip);
      const nextTakes = next !== undefined && next.transition !== undefined && kindOf(next) !== undefined;

      if (takesEffect(clip.transition)) {
        const settings = resolveTransitionSettings(clip.transition);
        if (previous) {
          const previousKind = kindOf(previous);
          const window = previousKind && cutWindow(previous, previousKind, clip, kind, fps, mediaFramesOf);
          if (previousKind && window) {
            const type = previousKind === 'video' && kind === 'video' ? 'pair' : 'split';
            placements.push({ type, trackId, previous, incoming: clip, previousKind, incomingKind: kind, window, settings });
          }
        } else {
          const halve = (takesEffect(clip.transitionOut) && !next) || nextTakes;
          const window = edgeTransitionWindow(clip, 'in', fps, halve);
          if (window) placements.push({ type: 'in', trackId, clip, kind, window, settings });
        }
      }
      if (takesEffect(clip.transitionOut) && !next) {
        const halve = takesEffect(clip.transition) && !previous;
        const window = edgeTransitionWindow(clip, 'out', fps, halve);
        if (window) placements.push({ type: 'out', trackId, clip, kind, window, settings: resolveTransitionSettings(clip.transitionOut) });
      }
    }
  }
  return placements
    .map((placement, position) => ({ placement, position }))
    .sort((a, b) => a.placement.window.startFrame - b.placement.window.startFrame || a.position - b.position)
    .map(({ placement }) => placement);
}

/** The cut window with text cards counted as handle-free; a split freezes only its video side. */
function cutWindow(
  previous: Clip,
  previousKind: TransitionClipKind,
  incoming: Clip,
  incomingKind: TransitionClipKind,
  fps: number,
  mediaFramesOf: (clip: Clip) => number | undefined,
): TransitionWindow | undefined {
  const left = previousKind === 'text' ? asHandleFreeCard(previous) : previous;
  const right = incomingKind === 'text' ? asHandleFreeCard(incoming) : incoming;
  const media = {
    previous: previousKind === 'text' ? transitionClipLength(previous) : mediaFramesOf(previous),
    incoming: incomingKind === 'text' ? transitionClipLength(incoming) : mediaFramesOf(incoming),
  };
  const window = pairTransitionWindow(left, right, fps, media);
  if (!window || (previousKind === 'video' && incomingKind === 'video')) return window;
  let freezeFrames = 0;
  if (previousKind === 'video') freezeFrames = Math.max(0, window.afterFrames - handleAfterFrames(previous, media.previous));
  if (incomingKind === 'video') freezeFrames = Math.max(0, window.beforeFrames - handleBeforeFrames(incoming));
  return { ...window, freezeFrames };
}

/** The video tracks' enabled clips by track, indexed; shared with the cut-point finder. */
export function transitionTrackClips(project: Pick<TransitionProject, 'clips' | 'tracks'>, trackIds?: readonly string[]): ReadonlyMap<string, TransitionTrackClips> {
  return new Map([...videoTrackClips(project, trackIds)].map(([trackId, clips]) => [trackId, indexTrack(clips)]));
}
