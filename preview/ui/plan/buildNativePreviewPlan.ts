// The preview plan writer: turns the project document into the composition plan the native preview
// player plays. It decides which clips become lanes and segments, the per-frame transform rows,
// track mattes and person cut-outs, transition lanes, the instructions with their layer order and
// look-ahead, the audio lanes with their gain curves, the render size, the media key and the output
// colour. Pure apart from two memo caches held weakly per clip object.
import {
  resolveTransitions,
  assetMediaFrames,
  transitionClipLength,
  type TransitionPlacement,
  type TransitionProject,
} from '../../../project/ui/model/transitionPairing.ts';
import { isAudibleAsset, isStickerAsset, type Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { TrackMatte } from '../../../project/ui/model/clipParts.ts';
import { clipEndFrame, normalizeClipSpeed } from '../../../project/ui/model/clipTiming.ts';
import { clipColorKind } from '../../../project/ui/model/colorStandard.ts';
import { isFiniteNumber, isRecord } from '../../../project/ui/model/records.ts';
import { isTrackPlaying, type Track } from '../../../project/ui/model/tracks.ts';
import { clipTransformAt, resolveAudioVolume as clipVolumeAt } from '../../../pages/ui/clipState/index.ts';
import { audioCrossfadeEnvelopes, crossfadeGain, crossfadeKey, type CrossfadeEntry } from './audioCrossfade.ts';
import { curvesSamples, enabledCurvesEffect } from './curves.ts';
import type { AudioVolumeResolver, PreviewPlanOptions, TransformResolver } from './planOptions.ts';
import {
  alphaTransformRow,
  loopedSegments,
  splitSegmentByPreviewChunks,
  stickerTransformAt,
  textCardTransitionSegments,
  transitionUnitSides,
  transitionVideoSegments,
  type CanvasSize,
} from './planSegments.ts';
import {
  assetMediaPath,
  assetVideoPath,
  dec4,
  identityRows,
  nearest,
  orderedSegment,
  planFrameRate,
  planTransformRow,
  segmentTiming,
  simplifyGainPoints,
  type PlanSegment,
  type PlanTransformRow,
} from './planValues.ts';
import { clipBlendMode, clipNeedsAlpha, engineDrawsTrackMatte } from './previewRules.ts';

/** What the writer reads of the project (the active sequence at its root). */
export interface PlanDocument {
  readonly fps?: unknown;
  readonly assets: readonly Asset[];
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly projectRootPath?: unknown;
  readonly colorStandard?: unknown;
}

export type PlanRef = readonly [number, number];
export type PlanLayer = PlanRef | { readonly t: number };

export interface PlanLane {
  readonly trackId: string;
  readonly aux?: true;
  readonly segments: readonly PlanSegment[];
}

export interface PlanInstruction {
  readonly start: number;
  readonly end: number;
  readonly layers: readonly PlanLayer[];
  readonly prefetch?: readonly PlanRef[];
}

export interface PlanTransition {
  readonly from: PlanRef | null;
  readonly to: PlanRef | null;
  readonly plugin: string;
  readonly params: { readonly [name: string]: unknown };
  readonly easing: string;
  readonly startFrame: number;
  readonly frames: number;
  readonly freezeFrames: number;
}

export interface PlanAudioEntry extends Pick<PlanSegment, 'clipId' | 'path' | 'sourceStart' | 'duration' | 'timelineStart' | 'speed'> {
  readonly lane: number;
  readonly volumePoints: readonly (readonly [number, number])[];
}

export interface NativePreviewPlan {
  readonly duration: number;
  readonly fps: number;
  readonly renderWidth: number;
  readonly renderHeight: number;
  readonly mediaKey: string;
  readonly lanes: readonly PlanLane[];
  readonly instructions: readonly PlanInstruction[];
  readonly transitions: readonly PlanTransition[];
  readonly audio: readonly PlanAudioEntry[];
  readonly hdrOutput?: 'hlg' | 'pq';
  readonly viewTarget?: 'mac' | 'tv' | 'web';
  readonly showOverRange?: boolean;
}

/** Frames before a transition's end at which the segment after it starts being decoded. */
export const TRANSITION_LOOKAHEAD_FRAMES = 12;
/** At most this many clips share one audio lane. */
export const AUDIO_LANE_CLIPS = 40;
const DEFAULT_MAX_RENDER_DIMENSION = 1920;

interface Memo<T> {
  readonly key: string;
  readonly value: T;
}
const transformRowMemo = new WeakMap<Clip, Memo<readonly PlanTransformRow[]>>();
const gainPointMemo = new WeakMap<Clip, Memo<readonly (readonly [number, number])[]>>();

function memoised<T>(cache: WeakMap<Clip, Memo<T>>, clip: Clip, key: string, build: () => T): T {
  const held = cache.get(clip);
  if (held && held.key === key) return held.value;
  const value = build();
  cache.set(clip, { key, value });
  return value;
}

/**
 * A value kept for a record (a clip, a segment) with the inputs it was made from besides the record:
 * the document is immutable, so an unchanged clip is the same object and its value is reused while
 * those inputs stay the same (compared one by one with `Object.is`). A few values per record.
 */
interface Kept<T> {
  readonly inputs: readonly unknown[];
  readonly value: T;
}
const KEPT_PER_RECORD = 4;

function sameInputs(a: readonly unknown[], b: readonly unknown[]): boolean {
  if (a.length !== b.length) return false;
  for (let index = 0; index < a.length; index += 1) if (!Object.is(a[index], b[index])) return false;
  return true;
}

function kept<K extends object, T>(cache: WeakMap<K, Kept<T>[]>, record: K, inputs: readonly unknown[], build: () => T): T {
  const held = cache.get(record);
  if (held) for (const entry of held) if (sameInputs(entry.inputs, inputs)) return entry.value;
  const value = build();
  const entry = { inputs, value };
  if (!held) cache.set(record, [entry]);
  else held.splice(0, held.length, entry, ...held.slice(0, KEPT_PER_RECORD - 1));
  return value;
}

/** One reference record per lane and segment, shared by the instructions of every plan. */
const segmentRefs: PlanRef[][] = [];

function segmentRef(lane: number, segment: number): PlanRef {
  const refs = segmentRefs[lane] ?? (segmentRefs[lane] = []);
  return refs[segment] ?? (refs[segment] = [lane, segment]);
}

let lastSettings: { readonly values: readonly unknown[]; readonly record: object } = { values: [], record: {} };

/** One record for the settings a plan is written with, the same one while they stay the same. */
function planSettings(values: readonly unknown[]): object {
  if (!sameInputs(lastSettings.values, values)) lastSettings = { values, record: {} };
  return lastSettings.record;
}

/** A clip's segments on its lane, and whether they cover what is under them (before mattes count). */
interface ClipSegments {
  readonly segments: readonly PlanSegment[];
  readonly opaque: boolean;
  readonly written: readonly PlanSegment[];
  readonly keys: readonly string[];
  readonly starts: readonly number[];
  readonly ends: readonly number[];
}
const clipSegmentMemo = new WeakMap<Clip, Kept<ClipSegments>[]>();
const transitionSegmentMemo = new WeakMap<Clip, Kept<readonly PlanSegment[]>[]>();
const writtenSegmentMemo = new WeakMap<PlanSegment, Kept<PlanSegment>[]>();
const mediaKeyPieceMemo = new WeakMap<object, string>();

/** What a sound clip reads, over which timeline frames [a, b), and its gain curve. */
interface SoundReading {
  readonly path: string;
  readonly a: number;
  readonly b: number;
  readonly timing: Pick<PlanSegment, 'clipId' | 'sourceStart' | 'duration' | 'timelineStart' | 'speed'>;
  readonly volumePoints: readonly (readonly [number, number])[];
}
const soundReadingMemo = new WeakMap<Clip, Kept<SoundReading | null>[]>();
const soundEntryMemo = new WeakMap<Clip, Kept<PlanAudioEntry>[]>();

function isTextClip(clip: Clip, asset: Asset | undefined): boolean {
  return typeof clip.text === 'string' || asset?.generatedKind === 'text';
}

function isAnimated(clip: Clip, sticker: boolean): boolean {
  if (clip.motion?.some((keyframe) => keyframe.transform !== undefined)) return true;
  const animation = clip.clipAnimation;
  if (animation && (animation.enter || animation.exit || animation.loop)) return true;
  return sticker && clip.textTracking?.enabled === true;
}

/** Working state of one lane while the plan is written. */
interface LaneWork {
  readonly trackId: string;
  readonly aux: boolean;
  readonly segments: PlanSegment[];
  /** Each segment as written, when it was written before and has not changed since. */
  readonly written: (PlanSegment | undefined)[];
  /** Each segment's part of the media key. */
  readonly keys: string[];
  /** Each segment's first frame and the frame after it. */
  readonly starts: number[];
  readonly ends: number[];
  readonly opaque: boolean[];
  readonly hidden: boolean[];
  readonly transitions: LaneTransition[];
}

function newLane(trackId: string, aux: boolean, r: number, segments: PlanSegment[] = []): LaneWork {
  const lane: LaneWork = { trackId, aux, segments, written: [], keys: [], starts: [], ends: [], opaque: [], hidden: [], transitions: [] };
  for (const segment of segments) {
    const [start, end] = segmentFrames(segment, r);
    lane.written.push(undefined);
    lane.keys.push(mediaKeyPiece(segment));
    lane.starts.push(start);
    lane.ends.push(end);
    lane.opaque.push(false);
    lane.hidden.push(false);
  }
  return lane;
}

/** A segment's part of the media key: what it reads, from where, for how long, at which speed. */
function mediaKeyPiece(segment: PlanSegment): string {
  let piece = mediaKeyPieceMemo.get(segment);
  if (piece === undefined) {
    piece = JSON.stringify([segment.path, dec4(segment.sourceStart), dec4(segment.duration), dec4(segment.timelineStart), segment.speed]);
    mediaKeyPieceMemo.set(segment, piece);
  }
  return piece;
}

/** A clip's segments with what the plan needs of each: written with its colour source, key piece and frames. */
function withLaneParts(segments: readonly PlanSegment[], opaque: boolean, asset: Asset | undefined, r: number): ClipSegments {
  const colorSource = clipColorKind(asset);
  const written = segments.map((segment) => orderedSegment({ ...segment, colorSource }));
  const frames = segments.map((segment) => segmentFrames(segment, r));
  return {
    segments,
    opaque,
    written,
    keys: segments.map(mediaKeyPiece),
    starts: frames.map(([start]) => start),
    ends: frames.map(([, end]) => end),
  };
}

function segmentFrames(segment: PlanSegment, r: number): readonly [number, number] {
  const start = nearest(segment.timelineStart * r);
  return [start, nearest(start + (segment.duration / segment.speed) * r)];
}

/** Finds the first segment of a lane that holds a frame; quick for frames asked in rising order. */
class LaneLookup {
  private readonly spans: readonly (readonly [number, number])[];
  private readonly sorted: boolean;
  /** The latest end among the spans up to each index (for a lane in start order). */
  private readonly reach: readonly number[];
  private low = 0;
  private high = 0;

  constructor(starts: readonly number[], ends: readonly number[]) {
    this.spans = starts.map((start, index) => [start, ends[index]]);
    this.sorted = this.spans.every((span, index) => index === 0 || span[0] >= this.spans[index - 1][0]);
    const reach: number[] = [];
    if (this.sorted) for (const [, end] of this.spans) reach.push(Math.max(end, reach.length > 0 ? reach[reach.length - 1] : end));
    this.reach = reach;
  }

  /** For frames that never go down between calls. */
  rising(frame: number): number {
    if (!this.sorted) return this.at(frame);
    while (this.high < this.spans.length && this.spans[this.high][0] <= frame) this.high += 1;
    while (this.low < this.high && this.spans[this.low][1] <= frame) this.low += 1;
    for (let index = this.low; index < this.high; index += 1) if (this.spans[index][1] > frame) return index;
    return -1;
  }

  at(frame: number): number {
    if (!this.sorted) return this.spans.findIndex(([start, end]) => start <= frame && frame < end);
    // The first span ending after the frame is the first one whose reach passes it; it holds the
    // frame when it starts at or before it, and no later span can start earlier.
    let low = 0;
    let high = this.reach.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.reach[middle] > frame) high = middle;
      else low = middle + 1;
    }
    return low < this.spans.length && this.spans[low][0] <= frame ? low : -1;
  }
}

interface LaneTransition {
  readonly index: number;
  readonly start: number;
  readonly end: number;
}

/** The transitions of a lane that span a frame, in the lane's order; for frames asked in rising order. */
class TransitionSweep {
  private readonly byStart: readonly number[];
  private next = 0;
  private open: number[] = [];

  constructor(private readonly transitions: readonly LaneTransition[]) {
    this.byStart = transitions.map((_, index) => index).sort((a, b) => transitions[a].start - transitions[b].start || a - b);
  }

  spanning(frame: number): readonly LaneTransition[] {
    if (this.transitions.length === 0) return [];
    let added = false;
    while (this.next < this.byStart.length && this.transitions[this.byStart[this.next]].start <= frame) {
      this.open.push(this.byStart[this.next]);
      this.next += 1;
      added = true;
    }
    if (this.open.length === 0) return [];
    this.open = this.open.filter((index) => frame < this.transitions[index].end);
    if (added) this.open.sort((a, b) => a - b);
    return this.open.map((index) => this.transitions[index]);
  }
}

function renderSize(canvas: CanvasSize, maxRenderDimension: unknown): readonly [number, number] {
  const { width, height } = canvas;
  const limit = isFiniteNumber(maxRenderDimension) && maxRenderDimension > 0 ? maxRenderDimension : DEFAULT_MAX_RENDER_DIMENSION;
  const k = Math.min(1, limit / Math.max(width, height));
  return [Math.max(16, nearest((width * k) / 2) * 2), Math.max(16, nearest((height * k) / 2) * 2)];
}

function sameRef(a: PlanRef, b: PlanRef): boolean {
  return a[0] === b[0] && a[1] === b[1];
}

function sameLayer(a: PlanLayer, b: PlanLayer): boolean {
  if (Array.isArray(a) || Array.isArray(b)) return Array.isArray(a) && Array.isArray(b) && sameRef(a as PlanRef, b as PlanRef);
  return (a as { readonly t: number }).t === (b as { readonly t: number }).t;
}

function sameList<T>(a: readonly T[], b: readonly T[], same: (x: T, y: T) => boolean): boolean {
  if (a.length !== b.length) return false;
  for (let index = 0; index < a.length; index += 1) if (!same(a[index], b[index])) return false;
  return true;
}

function sameLayers(a: PlanInstruction, layers: readonly PlanLayer[], prefetch: readonly PlanRef[]): boolean {
  return sameList(a.layers, layers, sameLayer) && sameList(a.prefetch ?? [], prefetch, sameRef);
}

/**
 * Where the transitions of the considered clips sit, as resolving the whole project places them. Only
 * a clip with a transition and the clips that touch it take part, so each video track is resolved on
 * those alone, in the order of each track's first clip: the same placements in the same order,
 * without indexing every clip.
 */
export function placedTransitions(project: TransitionProject, mediaFramesOf: (clip: Clip) => number | undefined): readonly TransitionPlacement[] {
  const videoTrackIds = new Set(project.tracks.filter((track) => track.type === 'video').map((track) => track.id));
  const groups = new Map<string, Clip[]>();
  for (const clip of project.clips) {
    if (clip.disabled === true || !videoTrackIds.has(clip.trackId)) continue;
    const group = groups.get(clip.trackId);
    if (group) group.push(clip);
    else groups.set(clip.trackId, [clip]);
  }
  const placed: TransitionPlacement[] = [];
  for (const group of groups.values()) {
    const nextStarts = new Set<number>();
    const previousEnds = new Set<number>();
    for (const clip of group) {
      if (clip.transition === undefined && clip.transitionOut === undefined) continue;
      nextStarts.add(clip.timelineStartFrame + transitionClipLength(clip));
      previousEnds.add(clip.timelineStartFrame);
    }
    if (nextStarts.size === 0) continue;
    const taking = group.filter(
      (clip) =>
        clip.transition !== undefined ||
        clip.transitionOut !== undefined ||
        nextStarts.has(clip.timelineStartFrame) ||
        previousEnds.has(clip.timelineStartFrame + transitionClipLength(clip)),
    );
    placed.push(...resolveTransitions({ ...project, clips: taking }, { mediaFramesOf }));
  }
  // Each track's placements are in window order already; a stable sort keeps the track order on ties.
  return placed
    .map((placement, position) => ({ placement, position }))
    .sort((a, b) => a.placement.window.startFrame - b.placement.window.startFrame || a.position - b.position)
    .map(({ placement }) => placement);
}

/** The composition plan of a project for the native preview. */
export function buildNativePreviewPlan(document: PlanDocument, durationFrames: number, options: PreviewPlanOptions): NativePreviewPlan {
  const r = planFrameRate(document.fps);
  const T = isFiniteNumber(durationFrames) ? Math.max(0, Math.round(durationFrames)) : 0;
  const canvasWidth = isFiniteNumber(options.canvasWidth) && options.canvasWidth > 0 ? options.canvasWidth : 1920;
  const canvasHeight = isFiniteNumber(options.canvasHeight) && options.canvasHeight > 0 ? options.canvasHeight : 1080;
  const canvas: CanvasSize = { width: canvasWidth, height: canvasHeight };
  const aspect = canvasWidth / Math.max(1, canvasHeight);
  // Without resolvers from the monitor, a clip is drawn and heard as the page's clip state says.
  const resolveTransform: TransformResolver = options.resolveTransform ?? ((clip, frame) => clipTransformAt(clip, frame, { fps: r }));
  const resolveAudioVolume: AudioVolumeResolver = options.resolveAudioVolume ?? clipVolumeAt;
  const segmentOptions = { ...options, resolveTransform };
  const root = document.projectRootPath;
  const { tracks, clips } = document;

  // What every kept value of this plan is made with besides its own record.
  const settings = planSettings([
    r,
    canvasWidth,
    canvasHeight,
    root,
    options.previewQuality,
    options.resolveTransform,
    options.resolveAudioVolume,
    options.effectPlugins,
  ]);

  const assetById = new Map<string, Asset>();
  for (const asset of document.assets) if (!assetById.has(asset.id)) assetById.set(asset.id, asset);
  const assetOf = (clip: Clip): Asset | undefined => assetById.get(clip.assetId);
  const clipById = new Map<string, Clip>();
  for (const clip of clips) if (!clipById.has(clip.id)) clipById.set(clip.id, clip);

  // 1. Track mattes the engine draws are recorded; the others leave their clips out of the plan.
  const mattes = new Map<string, TrackMatte>();
  const hiddenSources = new Set<string>();
  const leftOut = new Set<string>();
  for (const clip of clips) {
    const matte = clip.trackMatte;
    if (!matte?.enabled || !clipById.has(matte.sourceClipId)) continue;
    if (engineDrawsTrackMatte(clip, clips, assetOf)) {
      mattes.set(clip.id, matte);
      if (matte.showSource !== true) hiddenSources.add(matte.sourceClipId);
    } else {
      leftOut.add(clip.id);
      if (matte.showSource !== true) leftOut.add(matte.sourceClipId);
    }
  }

  // 2. The clips considered.
  const considered = clips.filter((clip) => clip.disabled !== true && !leftOut.has(clip.id));
  const byTrack = new Map<string, Clip[]>();
  for (const clip of considered) {
    const group = byTrack.get(clip.trackId);
    if (group) group.push(clip);
    else byTrack.set(clip.trackId, [clip]);
  }
  for (const group of byTrack.values()) group.sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);

  // 3. One lane per seen video track, lowest first.
  const videoTracks = tracks.filter((track) => track.type === 'video' && isTrackPlaying(track, tracks)).reverse();
  const lanes: LaneWork[] = [];
  // Where the first segment of each clip with a matte, and of each matte source, lies.
  const firstSegment = new Map<string, PlanRef>();
  const matteParts = new Set<string>(hiddenSources);
  for (const [clipId, matte] of mattes) matteParts.add(clipId).add(matte.sourceClipId);
  for (const track of videoTracks) {
    const lane = newLane(track.id, false, r);
    const laneIndex = lanes.length;
    lanes.push(lane);
    for (const clip of byTrack.get(track.id) ?? []) {
      const added = clipSegments(clip);
      if (added.segments.length === 0) continue;
      if (matteParts.has(clip.id) && !firstSegment.has(clip.id)) firstSegment.set(clip.id, [laneIndex, lane.segments.length]);
      // The written segments carry the colour of the clip's asset; a second clip with the same id
      // is written with the first one's, as the plan finds clips by id.
      const ownId = clipById.get(clip.id) === clip;
      for (let index = 0; index < added.segments.length; index += 1) {
        lane.segments.push(added.segments[index]);
        lane.written.push(ownId ? added.written[index] : undefined);
        lane.keys.push(added.keys[index]);
        lane.starts.push(added.starts[index]);
        lane.ends.push(added.ends[index]);
        lane.opaque.push(added.opaque);
        lane.hidden.push(false);
      }
    }
  }

  // A clip's segments are kept with what they are made of; a sticker's are made again every time,
  // as the clip it follows may have moved.
  function clipSegments(clip: Clip): ClipSegments {
    const asset = assetOf(clip);
    const b = Math.min(T, clipEndFrame(clip));
    const card = options.textCardFiles?.[clip.id];
    const made = isStickerAsset(asset)
      ? ownSegments(clip, asset, b, card)
      : kept(clipSegmentMemo, clip, [settings, asset, b, card, options.pluginPreviewFiles?.[clip.id]], () => ownSegments(clip, asset, b, card));
    return made.opaque && (mattes.has(clip.id) || hiddenSources.has(clip.id)) ? { ...made, opaque: false } : made;
  }

  function ownSegments(clip: Clip, asset: Asset | undefined, b: number, card: string | undefined): ClipSegments {
    const start = clip.timelineStartFrame;
    const a = Math.max(0, start);
    if (isTextClip(clip, asset) && typeof card === 'string' && card !== '' && b > a) {
      const segment: PlanSegment = {
        clipId: clip.id,
        path: card,
        sourceStart: (a - start) / r,
        duration: (b - a) / r,
        timelineStart: a / r,
        speed: 1,
        transformStartFrame: a,
        transforms: identityRows(),
        // Card movies hold straight (unpremultiplied) sRGB colour with their alpha, as PNG frames do.
        alpha: 'straight',
      };
      return withLaneParts([segment], false, asset, r);
    }
    const path = asset?.type === 'video' ? assetVideoPath(asset, root, options.previewQuality) : undefined;
    if (!asset || path === undefined || b <= a) return withLaneParts([], false, asset, r);

    const sticker = isStickerAsset(asset);
    const animated = isAnimated(clip, sticker);
    const rowAt = (frame: number): PlanTransformRow =>
      sticker
        ? alphaTransformRow(planTransformRow(stickerTransformAt(clip, asset, document, frame, canvas, resolveTransform)), asset, canvas)
        : planTransformRow(resolveTransform(clip, frame));
    const rows = animated ? memoised(transformRowMemo, clip, `${a}|${b}|${aspect}`, () => Array.from({ length: b - a + 1 }, (_, k) => rowAt(a + k))) : [rowAt(a)];
    const curves = enabledCurvesEffect(clip);
    const blend = clipBlendMode(clip);
    const segment: PlanSegment = {
      ...segmentTiming(clip, a, b, r),
      path,
      transformStartFrame: a,
      transforms: rows,
      ...(curves ? { curves: curvesSamples(curves) } : {}),
      ...(sticker ? { alpha: 'straight' as const } : {}),
      ...(blend !== 'normal' ? { blend } : {}),
    };
    const [scale, x, y, rotation, opacity] = rows[0];
    const assetAspect = isFiniteNumber(asset.width) && isFiniteNumber(asset.height) && asset.height > 0 ? asset.width / asset.height : Number.NaN;
    const opaque =
      blend === 'normal' &&
      !clipNeedsAlpha(clip) &&
      rows[0].length <= 5 &&
      !sticker &&
      !animated &&
      scale >= 1 &&
      x === 0 &&
      y === 0 &&
      rotation === 0 &&
      opacity >= 1 &&
      Math.abs(assetAspect - aspect) < aspect * 0.01;
    // Sticker movies loop for as long as their clip lasts.
    const mediaFrames = sticker ? assetMediaFrames(asset, r) : undefined;
    const played = mediaFrames !== undefined ? loopedSegments(segment, mediaFrames / r) : [segment];
    return withLaneParts(
      played.flatMap((piece) => splitSegmentByPreviewChunks(piece, clip, segmentOptions, r)),
      opaque,
      asset,
      r,
    );
  }

  // 4. Mattes point at their source's first segment; hidden sources are marked. A clip cut into
  // several segments (preview chunks) carries its matte, or stays hidden, on every one of them: the
  // engine draws each segment with its own properties, so a mark on the first alone would leave the
  // later pieces unmatted or the hidden source showing.
  for (const [clipId, matte] of mattes) {
    const at = firstSegment.get(clipId);
    if (!at) continue;
    const source = firstSegment.get(matte.sourceClipId);
    const lane = lanes[at[0]];
    const written = { lane: source ? source[0] : -1, segment: source ? source[1] : -1, channel: matte.channel, inverted: matte.inverted === true };
    for (let index = at[1]; index < lane.segments.length && lane.segments[index].clipId === clipId; index += 1) {
      lane.segments[index] = { ...lane.segments[index], matte: written };
      lane.written[index] = undefined;
    }
  }
  for (const clipId of hiddenSources) {
    const at = firstSegment.get(clipId);
    if (!at) continue;
    const lane = lanes[at[0]];
    for (let index = at[1]; index < lane.segments.length && lane.segments[index].clipId === clipId; index += 1) lane.hidden[index] = true;
  }

  // 5. Transitions, each lane's sides on two auxiliary lanes of their own.
  const units = placedTransitions({ fps: r, clips: considered, tracks, assets: document.assets }, (clip) => assetMediaFrames(assetOf(clip), r));
  const unitsByTrack = new Map<string, TransitionPlacement[]>();
  for (const unit of units) {
    const group = unitsByTrack.get(unit.trackId);
    if (group) group.push(unit);
    else unitsByTrack.set(unit.trackId, [unit]);
  }
  const transitions: PlanTransition[] = [];
  const videoLaneCount = lanes.length;
  for (let laneIndex = 0; laneIndex < videoLaneCount; laneIndex += 1) {
    const lane = lanes[laneIndex];
    const outgoing: PlanSegment[] = [];
    const incoming: PlanSegment[] = [];
    const made: { from: number | null; to: number | null; unit: TransitionPlacement }[] = [];
    for (const unit of unitsByTrack.get(lane.trackId) ?? []) {
      const { startFrame, durationFrames } = unit.window;
      const videoSegments = (clip: Clip) => {
        const asset = assetOf(clip);
        return kept(transitionSegmentMemo, clip, [settings, asset, startFrame, durationFrames, options.pluginPreviewFiles?.[clip.id]], () =>
          transitionVideoSegments(clip, asset, startFrame, durationFrames, r, segmentOptions, root),
        );
      };
      if (unit.type === 'pair') {
        if (!assetOf(unit.previous) || !assetOf(unit.incoming)) continue;
        const out = videoSegments(unit.previous);
        const into = videoSegments(unit.incoming);
        if (out.length === 0 || into.length === 0) continue;
        made.push({ from: outgoing.length, to: incoming.length, unit });
        outgoing.push(...out);
        incoming.push(...into);
        continue;
      }
      for (const side of transitionUnitSides(unit)) {
        const segments =
          side.kind === 'video' ? videoSegments(side.clip) : textCardTransitionSegments(side.clip, options.textCardFiles?.[side.clip.id], startFrame, durationFrames, r);
        if (segments.length === 0) continue;
        if (side.side === 'out') {
          made.push({ from: outgoing.length, to: null, unit });
          outgoing.push(...segments);
        } else {
          made.push({ from: null, to: incoming.length, unit });
          incoming.push(...segments);
        }
      }
    }
    if (made.length === 0) continue;
    const fromLane = lanes.length;
    const toLane = fromLane + 1;
    lanes.push(newLane(`${lane.trackId}:from`, true, r, outgoing), newLane(`${lane.trackId}:to`, true, r, incoming));
    for (const { from, to, unit } of made) {
      const { settings, window } = unit;
      lane.transitions.push({ index: transitions.length, start: window.startFrame, end: window.startFrame + window.durationFrames });
      transitions.push({
        from: from === null ? null : [fromLane, from],
        to: to === null ? null : [toLane, to],
        plugin: settings.type,
        params: settings.params,
        easing: settings.easing,
        startFrame: window.startFrame,
        frames: window.durationFrames,
        freezeFrames: window.freezeFrames,
      });
    }
  }

  // 6. Person cut-outs: the matte movie of the clip's person, on one more lane.
  const cutouts: PlanSegment[] = [];
  const cutoutLane = lanes.length;
  const anyCutout = clips.some((clip) => clip.video?.effects.some((entry) => entry.type === 'personCutout' && entry.enabled));
  for (let laneIndex = 0; anyCutout && laneIndex < videoLaneCount; laneIndex += 1) {
    const lane = lanes[laneIndex];
    lane.segments.forEach((segment, index) => {
      const clip = clipById.get(segment.clipId);
      const effect = clip?.video?.effects.find((entry) => entry.type === 'personCutout' && entry.enabled);
      if (!clip || effect?.type !== 'personCutout' || !effect.matte) return;
      const matte = effect.matte;
      if (clip.sourceInFrame < matte.sourceInFrame || clip.sourceOutFrame > matte.sourceOutFrame) return;
      const path = assetMediaPath({ path: matte.path }, root);
      const cutStart = (segment.originSourceStart ?? segment.sourceStart) - matte.sourceInFrame / r;
      if (path === undefined || cutStart < -0.0005) return;
      const at = cutouts.length;
      cutouts.push({
        clipId: `${clip.id}:cutout`,
        path,
        sourceStart: Math.max(0, cutStart),
        duration: segment.duration,
        timelineStart: segment.timelineStart,
        speed: segment.speed,
        transformStartFrame: segment.transformStartFrame,
        transforms: segment.transforms,
      });
      const inverted = effect.inverted === true;
      let next: PlanSegment = { ...segment, cutout: { lane: cutoutLane, segment: at, inverted } };
      if (effect.background === 'transparent') next = { ...next, matte: { lane: cutoutLane, segment: at, channel: 'luma', inverted } };
      lane.segments[index] = next;
      lane.written[index] = undefined;
      if (next.matte) lane.opaque[index] = false;
    });
  }
  if (cutouts.length > 0) lanes.push(newLane('person-cutout', true, r, cutouts));

  // 7. Cut points bound the instructions.
  const cutSet = new Set<number>([0, T]);
  for (const lane of lanes) {
    for (let index = 0; index < lane.starts.length; index += 1) cutSet.add(lane.starts[index]).add(lane.ends[index]);
  }
  for (const transition of transitions) {
    const end = transition.startFrame + transition.frames;
    cutSet.add(transition.startFrame);
    cutSet.add(end);
    if (end - TRANSITION_LOOKAHEAD_FRAMES > transition.startFrame) cutSet.add(end - TRANSITION_LOOKAHEAD_FRAMES);
  }
  const cuts = Float64Array.from(cutSet)
    .sort()
    .filter((frame) => frame >= 0 && frame <= T);

  // 8. Instructions: layers from the top lane down, stopping under an opaque segment.
  const lookups = lanes.slice(0, videoLaneCount).map((lane) => new LaneLookup(lane.starts, lane.ends));
  const sweeps = lanes.slice(0, videoLaneCount).map((lane) => new TransitionSweep(lane.transitions));
  const instructions: { start: number; end: number; layers: PlanLayer[]; prefetch?: PlanRef[] }[] = [];
  for (let c = 0; c + 1 < cuts.length; c += 1) {
    const p = cuts[c];
    const q = cuts[c + 1];
    // Gathered from the top lane down, then turned over: the plan lists layers from the bottom up.
    const layers: PlanLayer[] = [];
    const prefetch: PlanRef[] = [];
    for (let laneIndex = videoLaneCount - 1; laneIndex >= 0; laneIndex -= 1) {
      const lane = lanes[laneIndex];
      const lookup = lookups[laneIndex];
      const spanning = sweeps[laneIndex].spanning(p);
      const at = lookup.rising(p);
      if (spanning.length > 0) {
        for (let index = spanning.length - 1; index >= 0; index -= 1) layers.push({ t: spanning[index].index });
        for (const transition of spanning) {
          if (transition.end - p > TRANSITION_LOOKAHEAD_FRAMES) continue;
          const next = lookup.at(transition.end);
          if (next >= 0 && !prefetch.some(([l, s]) => l === laneIndex && s === next)) prefetch.push([laneIndex, next]);
        }
        continue;
      }
      if (at < 0 || lane.hidden[at]) continue;
      layers.push(segmentRef(laneIndex, at));
      if (lane.opaque[at]) break;
    }
    layers.reverse();
    const previous = instructions[instructions.length - 1];
    if (previous && sameLayers(previous, layers, prefetch)) {
      previous.end = q / r;
      continue;
    }
    instructions.push(prefetch.length > 0 ? { start: p / r, end: q / r, layers, prefetch } : { start: p / r, end: q / r, layers });
  }

  // 9. Audio: every heard clip on a lane of at most 40 clips, with its gain curve.
  const audio = audioEntries();

  function audioEntries(): PlanAudioEntry[] {
    const soundTracks = new Set(tracks.filter((track) => track.type === 'audio').map((track) => track.id));
    const activeTracks = new Set(tracks.filter((track) => isTrackPlaying(track, tracks)).map((track) => track.id));
    const videoTrackIds = new Set(tracks.filter((track) => track.type === 'video').map((track) => track.id));
    const groupsOnSound = new Set(considered.filter((clip) => soundTracks.has(clip.trackId) && clip.linkGroupId != null).map((clip) => clip.linkGroupId));
    const soundClips = considered
      .filter((clip) => {
        const asset = assetOf(clip);
        if (!activeTracks.has(clip.trackId) || !isAudibleAsset(asset)) return false;
        if (soundTracks.has(clip.trackId)) return true;
        if (!videoTrackIds.has(clip.trackId) || asset?.type !== 'video' || clip.audioDetached === true) return false;
        return clip.linkGroupId == null || !groupsOnSound.has(clip.linkGroupId);
      })
      .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
    const envelopes = audioCrossfadeEnvelopes(units);
    // The clips a crossfade is kept for by their own id; a linked clip is looked up by its group.
    const crossfaded = new Set<string>();
    for (const key of envelopes.keys()) if (key.startsWith('clip:')) crossfaded.add(key.slice('clip:'.length));
    const audioLanes: { end: number; count: number }[] = [];
    // Lanes that still take a clip, in lane order (a full lane stays full).
    let open: number[] = [];
    const entries: PlanAudioEntry[] = [];
    for (const clip of soundClips) {
      const asset = assetOf(clip);
      const processed = options.audioProcessedFiles?.[clip.id];
      const entry = crossfaded.has(clip.id) || (clip.linkGroupId != null && clip.linkGroupId !== '') ? envelopes.get(crossfadeKey(clip)) : undefined;
      // The end of the timeline only matters to a sound that reaches it.
      const cut = T < clipEndFrame(clip) + (entry ? entry.post : 0) ? T : -1;
      const reading = kept(soundReadingMemo, clip, [settings, asset, processed, cut, entry ? JSON.stringify(entry) : ''], () =>
        soundReading(clip, asset, processed, entry),
      );
      if (!reading) continue;
      const { a, b } = reading;
      let laneIndex = -1;
      for (const index of open) {
        if (audioLanes[index].end <= a) {
          laneIndex = index;
          break;
        }
      }
      if (laneIndex < 0) {
        laneIndex = audioLanes.length;
        audioLanes.push({ end: b, count: 0 });
        open.push(laneIndex);
      }
      const count = audioLanes[laneIndex].count + 1;
      audioLanes[laneIndex] = { end: b, count };
      if (count >= AUDIO_LANE_CLIPS) open = open.filter((index) => index !== laneIndex);
      const { path, timing, volumePoints } = reading;
      entries.push(
        kept(soundEntryMemo, clip, [reading, laneIndex], () => ({
          clipId: clip.id,
          path,
          sourceStart: timing.sourceStart,
          duration: timing.duration,
          timelineStart: timing.timelineStart,
          speed: timing.speed,
          lane: laneIndex,
          volumePoints,
        })),
      );
    }
    return entries.sort((x, y) => x.lane - y.lane || x.timelineStart - y.timelineStart);
  }

  /** What a sound clip reads and over which frames, with its gain curve; null when it is not heard. */
  function soundReading(clip: Clip, asset: Asset | undefined, processed: string | undefined, entry: CrossfadeEntry | undefined): SoundReading | null {
    const path = typeof processed === 'string' && processed !== '' ? processed : assetMediaPath(asset, root);
    if (path === undefined) return null;
    const rate = normalizeClipSpeed(clip.speed);
    const length = assetMediaFrames(asset, r);
    const before = entry ? Math.min(entry.pre, Math.floor(clip.sourceInFrame / rate)) : 0;
    const after = entry ? (length === undefined ? entry.post : Math.min(entry.post, Math.max(0, Math.floor((length - clip.sourceOutFrame) / rate)))) : 0;
    const end = clipEndFrame(clip);
    const a = Math.max(0, clip.timelineStartFrame - before);
    const b = Math.min(T, end + after);
    if (b <= a) return null;
    const key = `${a}|${b}|${r}|${entry ? JSON.stringify(entry) : ''}`;
    const volumePoints = memoised(gainPointMemo, clip, key, () => gainPoints(clip, a, b, end, entry));
    return { path, a, b, timing: segmentTiming(clip, a, b, r), volumePoints };
  }

  function gainPoints(clip: Clip, a: number, b: number, end: number, entry: CrossfadeEntry | undefined): readonly (readonly [number, number])[] {
    const sound = isRecord(clip.audio) ? clip.audio : {};
    const fades = [sound.fadeInFrames, sound.fadeOutFrames].some((frames) => isFiniteNumber(frames) && frames > 0);
    const plugins = Array.isArray(sound.plugins) && sound.plugins.length > 0;
    const keyed = clip.motion?.some((keyframe) => isRecord(keyframe.audio)) === true;
    if (!entry && !fades && !plugins && !keyed) {
      const gain = dec4(Math.max(0, resolveAudioVolume(clip, clip.timelineStartFrame)));
      return [
        [dec4(a / r), gain],
        [dec4(b / r), gain],
      ];
    }
    const first = clip.timelineStartFrame;
    const last = Math.max(first, end - 1);
    const points: (readonly [number, number])[] = [];
    for (let frame = a; frame <= b; frame += 1) {
      const own = Math.max(0, resolveAudioVolume(clip, Math.min(last, Math.max(first, frame))));
      points.push([dec4(frame / r), dec4(own * crossfadeGain(entry, frame))]);
    }
    return simplifyGainPoints(points);
  }

  // 10.–13. Render size, media key, colour and the plan itself.
  const [renderWidth, renderHeight] = renderSize(canvas, options.maxRenderDimension);
  const clipAsset = (clipId: string) => {
    const clip = clipById.get(clipId);
    return clip ? assetOf(clip) : undefined;
  };
  const planLanes: PlanLane[] = lanes.map((lane) => ({
    trackId: lane.trackId,
    ...(lane.aux ? { aux: true as const } : {}),
    segments: lane.segments.map((segment, index) => {
      const written = lane.written[index];
      if (written) return written;
      const asset = clipAsset(segment.clipId);
      return kept(writtenSegmentMemo, segment, [asset], () => orderedSegment({ ...segment, colorSource: clipColorKind(asset) }));
    }),
  }));
  // The key is the JSON text of every segment's and sound's media reading, written from the pieces
  // kept with them.
  const soundKey = (e: PlanAudioEntry): string => {
    let piece = mediaKeyPieceMemo.get(e);
    if (piece === undefined) {
      piece = JSON.stringify([e.path, dec4(e.sourceStart), dec4(e.duration), dec4(e.timelineStart), e.speed, e.lane]);
      mediaKeyPieceMemo.set(e, piece);
    }
    return piece;
  };
  const mediaKey = `[${[...lanes.map((lane) => `[${lane.keys.join(',')}]`), ...audio.map(soundKey), JSON.stringify(dec4(T / r))].join(',')}]`;
  const plan: NativePreviewPlan = {
    duration: T / r,
    fps: r,
    renderWidth,
    renderHeight,
    mediaKey,
    lanes: planLanes,
    instructions,
    transitions,
    audio,
  };
  const standard = isRecord(document.colorStandard) ? document.colorStandard : {};
  if (standard.transfer === 'hlg' || standard.transfer === 'pq') return { ...plan, hdrOutput: standard.transfer };
  const viewer = standard.viewer === 'mac' || standard.viewer === 'tv' || standard.viewer === 'web' ? standard.viewer : 'mac';
  return { ...plan, viewTarget: viewer, showOverRange: Boolean(standard.showOverRange) };
}
