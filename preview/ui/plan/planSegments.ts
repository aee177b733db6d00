// Operations that turn one clip into plan segments where a single segment is not enough: clips inside
// a transition window that run out of media (frozen on their first or last frame), text cards inside
// a window, clips whose plug-in effects were pre-rendered into preview files, and stickers.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { normalizeClipSpeed } from '../../../project/ui/model/clipTiming.ts';
import { DEFAULT_TRANSFORM, type ClipTransform } from '../../../project/ui/model/clipTransform.ts';
import type { NativeEffect } from '../../../project/ui/model/clipVideo.ts';
import { isFiniteNumber, isRecord } from '../../../project/ui/model/records.ts';
import { defaultStickerPlacement } from '../../../project/ui/objectLibrary/model/libraryObjects.ts';
import { trackedClipTransformAt } from '../../../project/ui/tracking/model/followedTransform.ts';
import type { ResolvedTransitionSettings, TransitionClipKind, TransitionPlacement, TransitionWindow } from '../../../project/ui/model/transitionPairing.ts';
import { assetMediaFrames, transitionClipLength } from '../../../project/ui/model/transitionPairing.ts';
import { curvesSamples, enabledCurvesEffect } from './curves.ts';
import type { PluginPreviewChunk, PluginPreviewFile, PreviewPlanOptions, TransformResolver } from './planOptions.ts';
import {
  assetVideoPath,
  dec4,
  dec6,
  identityRows,
  planTransformRow,
  type PlanEffect,
  type PlanEffectTrack,
  type PlanSegment,
  type PlanTransformRow,
} from './planValues.ts';

/** A stretch of the timeline, the source frame it starts at (project frames) and whether it is frozen. */
export interface Piece {
  readonly timelineStartFrame: number;
  readonly timelineFrames: number;
  readonly sourceStartFrame: number;
  readonly hold: boolean;
}

export interface TransitionSide {
  readonly clip: Clip;
  readonly kind: TransitionClipKind;
  readonly side: 'in' | 'out';
  readonly window: TransitionWindow;
  readonly settings: ResolvedTransitionSettings;
  readonly unit: TransitionPlacement;
}

/** The clip edges of a transition that are drawn on their own: none for a pair of videos. */
export function transitionUnitSides(unit: TransitionPlacement): readonly TransitionSide[] {
  const { window, settings } = unit;
  if (!('previous' in unit)) return [{ clip: unit.clip, kind: unit.kind, side: unit.type, window, settings, unit }];
  if (unit.type === 'pair') return [];
  const out: TransitionSide = { clip: unit.previous, kind: unit.previousKind, side: 'out', window, settings, unit };
  const into: TransitionSide = { clip: unit.incoming, kind: unit.incomingKind, side: 'in', window, settings, unit };
  return unit.incomingKind === 'video' && unit.previousKind !== 'video' ? [into, out] : [out, into];
}

/**
 * The frames [t, t + n) of a clip as pieces: frozen on source frame 0 where the window reaches before
 * the media, playing, then frozen on the last media frame where it reaches past the media's end.
 */
export function holdPlayHoldPieces(
  clip: Pick<Clip, 'sourceInFrame' | 'timelineStartFrame' | 'speed'>,
  t: number,
  n: number,
  mediaLength: number | undefined,
): readonly Piece[] {
  const s = normalizeClipSpeed(clip.speed);
  const u = (frame: number) => clip.sourceInFrame + (frame - clip.timelineStartFrame) * s;
  const last = mediaLength === undefined ? Number.POSITIVE_INFINITY : Math.max(0, mediaLength - 1);
  const m = t + n;
  const g = u(t) >= 0 ? t : Math.min(m, t + Math.ceil(-u(t) / s));
  const y = u(m) <= last + 1 ? m : Math.max(g, t + Math.floor((last + 1 - u(t)) / s));
  const pieces: Piece[] = [];
  if (g > t) pieces.push({ timelineStartFrame: t, timelineFrames: g - t, sourceStartFrame: 0, hold: true });
  if (y > g) pieces.push({ timelineStartFrame: g, timelineFrames: y - g, sourceStartFrame: Math.max(0, u(g)), hold: false });
  if (m > y) {
    const frozen = Number.isFinite(last) ? last : Math.max(0, u(m - 1));
    pieces.push({ timelineStartFrame: y, timelineFrames: m - y, sourceStartFrame: frozen, hold: true });
  }
  return pieces;
}

/** Pieces of a clip whose media is its own rendered card: in-point 0, its own length, rate 1. */
export function wholeMediaPieces(clip: Clip, t: number, n: number): readonly Piece[] {
  const length = transitionClipLength(clip);
  return holdPlayHoldPieces({ sourceInFrame: 0, timelineStartFrame: clip.timelineStartFrame, speed: 1 }, t, n, length);
}

/** Media length of an asset in project frames (video and audio only). */
export const mediaLengthOf = assetMediaFrames;

function rowsOver(clip: Clip, t: number, n: number, resolve: TransformResolver): PlanTransformRow[] {
  return Array.from({ length: n + 1 }, (_, k) => planTransformRow(resolve(clip, t + k)));
}

function pieceSegment(
  base: Omit<PlanSegment, 'sourceStart' | 'duration' | 'timelineStart' | 'speed'>,
  piece: Piece,
  fps: number,
  rate: number,
  holdSeconds: number,
): PlanSegment {
  const seconds = piece.timelineFrames / fps;
  return {
    ...base,
    sourceStart: piece.sourceStartFrame / fps,
    duration: piece.hold ? holdSeconds : (piece.timelineFrames * rate) / fps,
    timelineStart: piece.timelineStartFrame / fps,
    speed: piece.hold ? holdSeconds / seconds : rate,
  };
}

/** Segments of a video clip inside a transition window [t, t + n), frozen where its media runs out. */
export function transitionVideoSegments(
  clip: Clip,
  asset: Asset | undefined,
  t: number,
  n: number,
  fps: number,
  options: PreviewPlanOptions & { readonly resolveTransform: TransformResolver },
  projectRoot: unknown,
): readonly PlanSegment[] {
  const path = assetVideoPath(asset, projectRoot, options.previewQuality);
  if (path === undefined) return [];
  const holdSeconds = 0.9 / Math.max(1, isFiniteNumber(asset?.fps) && asset.fps > 0 ? asset.fps : 60);
  const transforms = rowsOver(clip, t, n, options.resolveTransform);
  const curves = enabledCurvesEffect(clip);
  const rate = normalizeClipSpeed(clip.speed);
  return holdPlayHoldPieces(clip, t, n, mediaLengthOf(asset, fps)).map((piece) =>
    applySegmentEffects(
      pieceSegment({ clipId: clip.id, path, transformStartFrame: t, transforms, ...(curves ? { curves: curvesSamples(curves) } : {}) }, piece, fps, rate, holdSeconds),
      clip,
      options,
      fps,
    ),
  );
}

/** Segments of a text card inside a transition window; the card is its own media at rate 1. */
export function textCardTransitionSegments(clip: Clip, cardPath: string | undefined, t: number, n: number, fps: number): readonly PlanSegment[] {
  if (!cardPath) return [];
  const holdSeconds = 0.9 / Math.max(1, fps);
  return wholeMediaPieces(clip, t, n).map((piece) =>
    pieceSegment({ clipId: clip.id, path: cardPath, transformStartFrame: t, transforms: identityRows(), alpha: 'straight' }, piece, fps, 1, holdSeconds),
  );
}

/** The skin retouching plug-in, run by the engine's own skin pass. */
export const SKIN_PLUGIN_ID = 'korvel.skin.brisktrim';

function regionTrackOf(effect: NativeEffect, clip: Clip, fps: number): PlanEffectTrack | undefined {
  const track = effect.regionTrack;
  if (!track || track.points.length === 0) return undefined;
  const rate = normalizeClipSpeed(clip.speed);
  const inSeconds = clip.sourceInFrame / fps;
  return {
    key: track.key,
    t: track.points.map(([seconds]) => dec6((seconds - inSeconds) / rate)),
    x: track.points.map(([, x]) => x),
    y: track.points.map(([, , y]) => y),
  };
}

/**
 * The clip's effects as the engine runs them, and whether its exec plug-ins must come from the
 * preview cache (then only its native effects are listed).
 */
export function planEffectList(
  clip: Clip,
  registry: PreviewPlanOptions['effectPlugins'],
  fps?: number,
): { readonly effects: readonly PlanEffect[]; readonly needsCache: boolean } {
  const plugins = registry ?? {};
  const registryEmpty = Object.keys(plugins).length === 0;
  const all: PlanEffect[] = [];
  const native: PlanEffect[] = [];
  let needsCache = false;
  for (const effect of clip.video?.effects ?? []) {
    if (!effect.enabled) continue;
    if (effect.type === 'effect') {
      const track = fps === undefined ? undefined : regionTrackOf(effect, clip, fps);
      const entry: PlanEffect = { plugin: effect.id, params: effect.params, ...(track ? { track } : {}) };
      all.push(entry);
      native.push(entry);
    } else if (effect.type === 'plugin') {
      if (effect.pluginId === SKIN_PLUGIN_ID) {
        all.push({ skin: true, params: effect.params });
        continue;
      }
      const info = plugins[effect.pluginId];
      if (registryEmpty || (info?.available === true && !info.shader)) needsCache = true;
      else if (info?.available === true) all.push({ dir: info.dir, params: effect.params });
    }
  }
  return needsCache ? { effects: native, needsCache: true } : { effects: all, needsCache: false };
}

const EDGE = 0.0005;

function readyPath(file: PluginPreviewChunk | undefined): string | undefined {
  return file?.status === 'ready' && typeof file.path === 'string' && file.path !== '' ? file.path : undefined;
}

function previewFileOf(clip: Clip, options: PreviewPlanOptions): PluginPreviewFile | undefined {
  return options.pluginPreviewFiles?.[clip.id];
}

function coversSegment(file: PluginPreviewFile | undefined, segment: PlanSegment): boolean {
  if (!readyPath(file) || !file) return false;
  const end = segment.sourceStart + segment.duration;
  return segment.sourceStart >= file.rangeStart - EDGE && end <= file.rangeEnd + EDGE;
}

/** The segment reading from the clip's whole preview file when that file covers its source range. */
export function substitutePreviewFile(segment: PlanSegment, file: PluginPreviewFile | undefined): PlanSegment {
  const path = readyPath(file);
  if (!file || !path || !coversSegment(file, segment)) return segment;
  return { ...segment, path, sourceStart: Math.max(0, segment.sourceStart - file.rangeStart), originSourceStart: segment.sourceStart };
}

function withEffects(segment: PlanSegment, clip: Clip, effects: readonly PlanEffect[], fps: number): PlanSegment {
  if (effects.length === 0) return segment;
  return { ...segment, effects, effectStart: dec4(clip.timelineStartFrame / fps) };
}

/** The segment with the clip's effects, reading its preview file when the effects need one. */
export function applySegmentEffects(segment: PlanSegment, clip: Clip, options: PreviewPlanOptions, fps: number): PlanSegment {
  const { effects, needsCache } = planEffectList(clip, options.effectPlugins, fps);
  const source = needsCache ? substitutePreviewFile(segment, previewFileOf(clip, options)) : segment;
  return withEffects(source, clip, effects, fps);
}

/** A looping movie is cut into at most this many pieces; a longer loop plays once and holds. */
export const MAX_LOOP_PIECES = 2000;

/**
 * A segment of a looping movie (a sticker) that reads past the movie's end, cut into pieces that
 * start the movie again: each piece reads from the movie's start, the first from where the segment
 * starts inside it. Unchanged when it stays inside the movie or the length is unknown.
 */
export function loopedSegments(segment: PlanSegment, mediaSeconds: number | undefined): readonly PlanSegment[] {
  if (mediaSeconds === undefined || !(mediaSeconds > EDGE) || segment.sourceStart + segment.duration <= mediaSeconds + EDGE) return [segment];
  if (segment.duration / mediaSeconds > MAX_LOOP_PIECES) return [segment];
  const speed = segment.speed > 0 ? segment.speed : 1;
  const pieces: PlanSegment[] = [];
  let source = segment.sourceStart % mediaSeconds;
  let left = segment.duration;
  let timeline = segment.timelineStart;
  while (left > EDGE) {
    if (mediaSeconds - source < EDGE) source = 0;
    const take = Math.min(left, mediaSeconds - source);
    pieces.push({ ...segment, sourceStart: dec6(source), duration: dec6(take), timelineStart: dec6(timeline) });
    timeline += take / speed;
    left -= take;
    source = 0;
  }
  return pieces;
}
/**
 * The segment cut where the clip's ready preview chunks begin and end: covered parts read the chunk,
 * the rest the clip's media. Each piece gets the effects.
 */
export function splitSegmentByPreviewChunks(segment: PlanSegment, clip: Clip, options: PreviewPlanOptions, fps: number): readonly PlanSegment[] {
  const { effects, needsCache } = planEffectList(clip, options.effectPlugins, fps);
  if (!needsCache) return [withEffects(segment, clip, effects, fps)];
  const file = previewFileOf(clip, options);
  const chunks = (file?.chunks ?? []).filter((chunk) => readyPath(chunk) !== undefined).sort((a, b) => a.rangeStart - b.rangeStart);
  if (coversSegment(file, segment) || chunks.length === 0) return [withEffects(substitutePreviewFile(segment, file), clip, effects, fps)];

  const a = segment.sourceStart;
  const b = segment.sourceStart + segment.duration;
  const speed = segment.speed > 0 ? segment.speed : 1;
  const pieces: PlanSegment[] = [];
  const add = (from: number, to: number, path: string, readFrom: number) => {
    if (to - from < EDGE) return;
    pieces.push(
      withEffects(
        {
          ...segment,
          path,
          sourceStart: dec6(readFrom),
          originSourceStart: dec6(from),
          duration: dec6(to - from),
          timelineStart: dec6(segment.timelineStart + (from - a) / speed),
        },
        clip,
        effects,
        fps,
      ),
    );
  };
  let cursor = a;
  for (const chunk of chunks) {
    const from = Math.max(cursor, chunk.rangeStart);
    const to = Math.min(b, chunk.rangeEnd);
    if (to - from < EDGE) continue;
    add(cursor, from, segment.path, cursor);
    add(from, to, readyPath(chunk) as string, from - chunk.rangeStart);
    cursor = to;
  }
  add(cursor, b, segment.path, cursor);
  return pieces;
}

export interface CanvasSize {
  readonly width: number;
  readonly height: number;
}

/**
 * A sticker's transform at a frame: its own (resolved, else stored; the library's default placement
 * when it has neither a stored transform nor transform keyframes), moved by the clip it follows.
 */
export function stickerTransformAt(
  clip: Clip,
  asset: Asset | undefined,
  project: unknown,
  frame: number,
  canvas: CanvasSize,
  resolve?: TransformResolver,
): ClipTransform {
  const placed = !clip.transform && !clip.motion?.some((keyframe) => keyframe.transform !== undefined);
  const own = (subject: Clip, at: number): ClipTransform => {
    if (subject.id === clip.id && placed && asset) return { ...defaultStickerPlacement(asset, canvas) };
    return resolve?.(subject, at) ?? subject.transform ?? DEFAULT_TRANSFORM;
  };
  const clips = isRecord(project) && Array.isArray(project.clips) ? (project.clips as readonly Clip[]) : [];
  return trackedClipTransformAt(clip, { clips }, frame, own);
}

/** A sticker's plan row converted to the row of its full picture fitted into the canvas. */
export function alphaTransformRow(row: PlanTransformRow, asset: Pick<Asset, 'width' | 'height'> | undefined, canvas: CanvasSize): PlanTransformRow {
  const assetWidth = isFiniteNumber(asset?.width) && asset.width > 0 ? asset.width : canvas.width;
  const assetHeight = isFiniteNumber(asset?.height) && asset.height > 0 ? asset.height : canvas.height;
  const fit = Math.min(canvas.width / assetWidth, canvas.height / assetHeight);
  const [scale, x, y, rotation, opacity, ...stretch] = row;
  return [dec4(scale / fit), dec4((x * canvas.width) / (assetWidth * fit)), dec4((y * canvas.height) / (assetHeight * fit)), dec4(rotation), dec4(opacity), ...stretch];
}
