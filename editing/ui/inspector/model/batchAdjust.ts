// Adjusting several selected clips together, relative to how they looked when the selection was made:
// positions move by an offset, sizes grow by a factor, rotation turns by an angle, keyframes move along;
// text clips also take a font size factor and a common weight or colour. Always computed from the
// snapshot, so a slider moved back restores the clips.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { MotionKeyframe } from '../../../../project/ui/model/clipTransform.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';

export interface TransformDeltas {
  readonly moveX: number;
  readonly moveY: number;
  readonly scaleFactor: number;
  readonly rotateBy: number;
  readonly opacity?: number;
}

export interface TextDeltas {
  readonly fontSizeFactor: number;
  readonly fontFamily?: string;
  readonly fontWeight?: number;
  readonly color?: string;
}

export const DEFAULT_TRANSFORM_DELTAS: TransformDeltas = { moveX: 0, moveY: 0, scaleFactor: 1, rotateBy: 0 };
export const DEFAULT_TEXT_DELTAS: TextDeltas = { fontSizeFactor: 1 };

interface Project {
  readonly assets: readonly Asset[];
  readonly tracks: readonly Track[];
}

export interface BatchClasses {
  readonly sound: readonly Clip[];
  readonly locked: readonly Clip[];
  readonly text: readonly Clip[];
  /** Text clips included: the transform deltas apply to them too. */
  readonly picture: readonly Clip[];
}

/** Sorts the selection into sound, locked, text and picture clips, in selection order. */
export function classifyBatchClips(project: Project, clips: readonly Clip[]): BatchClasses {
  const sound: Clip[] = [];
  const locked: Clip[] = [];
  const text: Clip[] = [];
  const picture: Clip[] = [];
  for (const clip of clips) {
    const asset = project.assets.find((entry) => entry.id === clip.assetId);
    const track = project.tracks.find((entry) => entry.id === clip.trackId);
    if (track?.type === 'audio' || asset?.type === 'audio') {
      sound.push(clip);
      continue;
    }
    if (track?.locked === true) {
      locked.push(clip);
      continue;
    }
    const isText =
      asset?.type !== 'video' &&
      asset?.type !== 'image' &&
      (asset?.type === 'subtitle' || track?.type === 'text' || typeof clip.text === 'string' || clip.textStyle !== undefined);
    if (isText) {
      text.push(clip);
      picture.push(clip);
    } else if (asset?.type === 'video' || asset?.type === 'image' || asset?.type === 'generated') picture.push(clip);
  }
  return { sound, locked, text, picture };
}

const round4 = (value: number) => Math.round(value * 10000) / 10000;
const clamp01 = (value: number) => Math.min(1, Math.max(0, value));
const num = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

export function transformDeltasAtDefault(deltas: TransformDeltas): boolean {
  return deltas.moveX === 0 && deltas.moveY === 0 && deltas.scaleFactor === 1 && deltas.rotateBy === 0 && deltas.opacity === undefined;
}

export function textDeltasAtDefault(deltas: TextDeltas): boolean {
  return deltas.fontSizeFactor === 1 && deltas.fontFamily === undefined && deltas.fontWeight === undefined && deltas.color === undefined;
}

function adjustKeyframe(keyframe: MotionKeyframe, deltas: TransformDeltas, staticOpacity: number): MotionKeyframe {
  const transform = keyframe.transform;
  if (!transform) return keyframe;
  const next: Record<string, number> = { ...(transform as Record<string, number>) };
  if (typeof transform.xPercent === 'number') next.xPercent = round4(transform.xPercent + deltas.moveX);
  if (typeof transform.yPercent === 'number') next.yPercent = round4(transform.yPercent + deltas.moveY);
  if (typeof transform.scale === 'number') next.scale = round4(transform.scale * deltas.scaleFactor);
  if (typeof transform.rotation === 'number') next.rotation = round4(transform.rotation + deltas.rotateBy);
  if (typeof transform.opacity === 'number' && deltas.opacity !== undefined) {
    next.opacity = staticOpacity <= 0.0001 ? clamp01(deltas.opacity) : clamp01(round4((transform.opacity * deltas.opacity) / staticOpacity));
  }
  return { ...keyframe, transform: next };
}

/** A picture clip from its snapshot with the transform deltas; stretch factors and other keys stay. */
export function adjustPictureClip(snapshot: Clip, deltas: TransformDeltas): Clip {
  if (transformDeltasAtDefault(deltas)) return snapshot;
  const base: { readonly [key: string]: unknown } = snapshot.transform ?? {};
  const staticOpacity = num(base.opacity, 1);
  const transform = {
    ...base,
    scale: round4(num(base.scale, 1) * deltas.scaleFactor),
    xPercent: round4(num(base.xPercent, 0) + deltas.moveX),
    yPercent: round4(num(base.yPercent, 0) + deltas.moveY),
    rotation: round4(num(base.rotation, 0) + deltas.rotateBy),
    opacity: deltas.opacity === undefined ? staticOpacity : clamp01(deltas.opacity),
  };
  const motion = snapshot.motion?.map((keyframe) => adjustKeyframe(keyframe, deltas, staticOpacity));
  return { ...snapshot, transform, ...(motion ? { motion } : {}) };
}

const scaledSize = (size: number, factor: number) => Math.max(4, Math.round(size * factor));

function scaleRunSizes(list: unknown, factor: number, key: 'fontSize' | 'style'): unknown {
  if (!Array.isArray(list)) return list;
  return list.map((entry: unknown) => {
    if (entry === null || typeof entry !== 'object') return entry;
    const record = entry as Record<string, unknown>;
    if (key === 'fontSize') return typeof record.fontSize === 'number' ? { ...record, fontSize: scaledSize(record.fontSize, factor) } : record;
    const style = record.style as Record<string, unknown> | undefined;
    return style && typeof style.fontSize === 'number' ? { ...record, style: { ...style, fontSize: scaledSize(style.fontSize, factor) } } : record;
  });
}

/** A text clip's style with the text deltas: sizes scaled (runs and layers too), common values on the clip style. */
export function adjustTextClip(clip: Clip, snapshot: Clip, deltas: TextDeltas): Clip {
  if (textDeltasAtDefault(deltas)) return clip;
  const style: Record<string, unknown> = { ...normalizeTextStyle(snapshot.textStyle) };
  let next: Clip = clip;
  if (deltas.fontSizeFactor !== 1) {
    style.fontSize = scaledSize(num(style.fontSize, 1), deltas.fontSizeFactor);
    const record = snapshot as unknown as Record<string, unknown>;
    next = {
      ...next,
      textRuns: scaleRunSizes(record.textRuns, deltas.fontSizeFactor, 'fontSize'),
      textGraphicLayers: scaleRunSizes(record.textGraphicLayers, deltas.fontSizeFactor, 'style'),
    } as Clip;
    if (record.textRuns === undefined) next = omit(next, 'textRuns');
    if (record.textGraphicLayers === undefined) next = omit(next, 'textGraphicLayers');
  }
  if (deltas.fontFamily !== undefined) style.fontFamily = deltas.fontFamily;
  if (deltas.fontWeight !== undefined) style.fontWeight = deltas.fontWeight;
  if (deltas.color !== undefined) style.color = deltas.color;
  return { ...next, textStyle: style as unknown as Clip['textStyle'] };
}

function omit(clip: Clip, key: string): Clip {
  const { [key]: _dropped, ...rest } = clip as unknown as Record<string, unknown>;
  return rest as unknown as Clip;
}

/** Every adjusted clip of the selection, computed from the snapshot. */
export function adjustBatch(snapshot: readonly Clip[], classes: BatchClasses, transform: TransformDeltas, text: TextDeltas): readonly Clip[] {
  const textIds = new Set(classes.text.map((clip) => clip.id));
  const pictureIds = new Set(classes.picture.map((clip) => clip.id));
  return snapshot
    .filter((clip) => pictureIds.has(clip.id))
    .map((clip) => {
      const moved = adjustPictureClip(clip, transform);
      return textIds.has(clip.id) ? adjustTextClip(moved, clip, text) : moved;
    });
}

const fingerprints = new WeakMap<Clip, string>();

/** A clip's look as the panel follows it: static transform, text style basics and keyframe transforms. */
export function batchFingerprint(clip: Clip): string {
  const cached = fingerprints.get(clip);
  if (cached !== undefined) return cached;
  const t: { readonly [key: string]: unknown } = clip.transform ?? {};
  const f = (value: unknown, fallback: number) => num(value, fallback).toFixed(3);
  const style = (clip.textStyle ?? {}) as Record<string, unknown>;
  const parts = [
    f(t.scale, 1),
    f(t.xPercent, 0),
    f(t.yPercent, 0),
    f(t.rotation, 0),
    f(t.opacity, 1),
    String(style.fontSize),
    String(style.fontFamily),
    String(style.fontWeight),
    String(style.color),
  ];
  for (const keyframe of clip.motion ?? []) {
    const k = keyframe.transform;
    if (k) parts.push(`${keyframe.frameOffset}:${f(k.scale, 1)},${f(k.xPercent, 0)},${f(k.yPercent, 0)},${f(k.rotation, 0)},${f(k.opacity, 1)}`);
  }
  const print = parts.join('|');
  fingerprints.set(clip, print);
  return print;
}

/** A typed number for a batch field: empty or not a number keeps `current`; clamped to min and (unless allowed) max. */
export function typedBatchValue(text: string, current: number, min: number, max: number, beyondMax: boolean): number {
  const value = Number(text);
  if (text.trim() === '' || !Number.isFinite(value)) return current;
  const low = Math.max(min, value);
  return beyondMax ? low : Math.min(max, low);
}
