// The clip record: one placement of (part of) an asset on a track, and the normaliser the document
// runs on every clip of every sequence.
import { normalizeTextStyle, type TextStyle } from '../../../titles/ui/model/textStyle.ts';
import type { Asset } from './assets.ts';
import { normalizeClipAnimation, type ClipAnimation } from './clipAnimation.ts';
import {
  normalizeClipTransition,
  normalizeTextPackBinding,
  normalizeTrackMatte,
  type ClipTransition,
  type TextPackBinding,
  type TrackMatte,
} from './clipParts.ts';
import { MAX_CLIP_SPEED, MIN_CLIP_SPEED } from './clipTiming.ts';
import { normalizeClipTransform, normalizeMotion, type ClipTransform, type MotionKeyframe } from './clipTransform.ts';
import { normalizeClipVideo, type ClipVideoSettings } from './clipVideo.ts';
import { clamp, isFiniteNumber, isRecord, nonBlankText, nonNegativeFrame, reuseList, reuseRecord, toNumber, type JsonRecord } from './records.ts';
import { normalizeTextTracking, type TextTracking } from './textTracking.ts';
import { targetVideoTrackId, type Track } from './tracks.ts';

export type ClipSource = 'user' | 'ai' | 'generated';

export interface Clip {
  readonly id: string;
  readonly assetId: string;
  readonly trackId: string;
  readonly timelineStartFrame: number;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly timelineDurationFrames?: number;
  readonly speed?: number;
  readonly label: string;
  readonly text?: unknown;
  readonly source: ClipSource;
  readonly transform?: ClipTransform;
  readonly motion?: readonly MotionKeyframe[];
  readonly video?: ClipVideoSettings;
  readonly audio?: unknown;
  readonly trackMatte?: TrackMatte;
  readonly transition?: ClipTransition;
  readonly transitionOut?: ClipTransition;
  readonly clipAnimation?: ClipAnimation;
  readonly textPackBinding?: TextPackBinding;
  readonly textTracking?: TextTracking;
  readonly textStyle?: TextStyle;
  readonly disabled?: unknown;
  readonly linkGroupId?: unknown;
  readonly audioDetached?: unknown;
  readonly [key: string]: unknown;
}

/** What the clip normaliser checks a clip against. */
export interface ClipContext {
  readonly assets: readonly Asset[];
  readonly tracks: readonly Track[];
}

/** A title clip carries text that is not blank. */
export function isTitleClip(clip: { readonly text?: unknown }): boolean {
  return typeof clip.text === 'string' && clip.text.trim() !== '';
}

function isTextLikeAsset(asset: Asset | undefined): boolean {
  return asset?.type === 'subtitle' || (asset?.type === 'generated' && asset.generatedKind === 'text');
}

/** Clips that may run past their asset's length: titles, subtitles, images and generated text or images. */
function isFreeLength(stored: JsonRecord, asset: Asset | undefined): boolean {
  if (isTitleClip(stored) || asset?.type === 'subtitle' || asset?.type === 'image') return true;
  return asset?.type === 'generated' && (asset.generatedKind === 'text' || asset.generatedKind === 'image');
}

function normalizeSpeed(value: unknown): number | undefined {
  if (!isFiniteNumber(value)) return undefined;
  const speed = clamp(value, MIN_CLIP_SPEED, MAX_CLIP_SPEED);
  if (Math.abs(speed - 1) <= 0.001) return undefined;
  return Math.round(speed * 100) / 100;
}

function chooseTrack(stored: JsonRecord, asset: Asset | undefined, context: ClipContext): string {
  if (typeof stored.trackId === 'string' && context.tracks.some((track) => track.id === stored.trackId)) {
    return stored.trackId;
  }
  if (isTitleClip(stored) || isTextLikeAsset(asset)) return targetVideoTrackId(context);
  if (asset?.type === 'audio' || (asset?.type === 'generated' && asset.generatedKind === 'music')) return 'a1';
  return 'v1';
}

function sourceRange(stored: JsonRecord, asset: Asset | undefined): { in: number; out: number } {
  const length = Math.max(1, Math.round(isFiniteNumber(asset?.durationFrames) ? asset.durationFrames : 1));
  if (isFreeLength(stored, asset)) {
    const upper = Math.max(length, nonNegativeFrame(stored.sourceOutFrame, length));
    const storedIn = toNumber(stored.sourceInFrame);
    const start = Number.isFinite(storedIn) ? Math.round(storedIn) : 0;
    return { in: start, out: Math.max(start + 1, nonNegativeFrame(stored.sourceOutFrame, upper)) };
  }
  const start = clamp(nonNegativeFrame(stored.sourceInFrame, 0), 0, length - 1);
  return { in: start, out: Math.max(start + 1, Math.min(length, nonNegativeFrame(stored.sourceOutFrame, length))) };
}

function setOrDelete(record: Record<string, unknown>, key: string, value: unknown): void {
  if (value === undefined) delete record[key];
  else record[key] = value;
}

/** One clip at its 1-based position in its list. Never fails; unusable sub-records are dropped. */
export function normalizeClip(stored: JsonRecord, position: number, context: ClipContext): Clip {
  const { assets } = context;
  const asset = assets.find((candidate) => candidate.id === stored.assetId) ?? assets[0];
  const normal: Record<string, unknown> = { ...stored };
  normal.id = nonBlankText(stored.id) === undefined ? `clip_${position}` : stored.id;
  normal.assetId = nonBlankText(stored.assetId) === undefined ? (assets[0]?.id ?? `missing_asset_${position}`) : stored.assetId;
  normal.trackId = chooseTrack(stored, asset, context);
  const range = sourceRange(stored, asset);
  normal.sourceInFrame = range.in;
  normal.sourceOutFrame = range.out;
  normal.timelineStartFrame = nonNegativeFrame(stored.timelineStartFrame, 0);
  const placed = stored.timelineDurationFrames;
  const keepLength = isFiniteNumber(placed) && placed > 0 && Math.round(placed) === range.out - range.in;
  setOrDelete(normal, 'timelineDurationFrames', keepLength ? placed : undefined);
  normal.label =
    nonBlankText(stored.label) !== undefined
      ? stored.label
      : nonBlankText(stored.text) !== undefined
        ? stored.text
        : (asset?.name ?? `Clip ${position}`);
  if (stored.textStyle !== undefined && stored.textStyle !== null) normal.textStyle = reuseStyle(stored.textStyle);
  setOrDelete(normal, 'transform', isRecord(stored.transform) ? normalizeClipTransform(stored.transform) : undefined);
  setOrDelete(normal, 'video', normalizeClipVideo(stored.video));
  setOrDelete(normal, 'trackMatte', normalizeTrackMatte(stored.trackMatte));
  normal.source = stored.source === 'ai' || stored.source === 'generated' ? stored.source : 'user';
  setOrDelete(normal, 'clipAnimation', normalizeClipAnimation(stored.clipAnimation));
  setOrDelete(normal, 'textPackBinding', normalizeTextPackBinding(stored.textPackBinding));
  setOrDelete(normal, 'textTracking', isRecord(stored.textTracking) ? normalizeTextTracking(stored.textTracking) : undefined);
  setOrDelete(normal, 'motion', normalizeMotion(stored.motion));
  setOrDelete(normal, 'transition', normalizeClipTransition(stored.transition));
  if (stored.transitionOut !== undefined) setOrDelete(normal, 'transitionOut', normalizeClipTransition(stored.transitionOut));
  setOrDelete(normal, 'speed', normalizeSpeed(stored.speed));
  return reuseRecord(stored, normal as Clip);
}

/** A stored text style that is already normal keeps its identity. */
function reuseStyle(stored: unknown): TextStyle {
  const normal = normalizeTextStyle(stored);
  return deepEqual(stored, normal) ? (stored as TextStyle) : normal;
}

function deepEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (Array.isArray(a)) {
    return Array.isArray(b) && a.length === b.length && a.every((value, index) => deepEqual(value, b[index]));
  }
  if (!isRecord(a) || !isRecord(b)) return false;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  return keysA.length === keysB.length && keysA.every((key, index) => keysB[index] === key && deepEqual(a[key], b[key]));
}

export function normalizeClips(stored: unknown, context: ClipContext): readonly Clip[] {
  if (!Array.isArray(stored)) return [];
  const clips = stored.map((entry, index) => normalizeClip(isRecord(entry) ? entry : {}, index + 1, context));
  return reuseList(stored, clips);
}
