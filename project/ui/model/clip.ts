// The clip record: one placement of (part of) an asset on a track, and the normaliser the document
// runs on every clip of every sequence.
import { normalizeEnterAnimation, normalizeExitAnimation } from './text/textAnimation.ts';
import { clipRangeText, normalizeTextRuns } from './text/textRuns.ts';
import { normalizeTextStyle, type TextStyle } from './text/textStyle.ts';
import type { Asset } from './assets.ts';
import { normalizeClipAnimation, type ClipAnimation } from './clipAnimation.ts';
import { normalizeClipTransition, normalizeTextPackBinding, normalizeTrackMatte, type ClipTransition, type TextPackBinding, type TrackMatte } from './clipParts.ts';
import { MAX_CLIP_SPEED, MIN_CLIP_SPEED } from './clipTiming.ts';
import { normalizeClipTransform, normalizeMotion, type ClipTransform, type MotionKeyframe } from './clipTransform.ts';
import { normalizeClipVideo, type ClipVideoSettings } from './clipVideo.ts';
import { clamp, isFiniteNumber, isRecord, nonBlankText, nonNegativeFrame, reuseEqual, reuseList, toNumber, withUpdates, type JsonRecord } from './records.ts';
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

/** The stored form of a clip speed: clamped 0.25..4, two decimals, absent at 1 (and when not a number). */
export function normalizeSpeed(value: unknown): number | undefined {
  if (!isFiniteNumber(value)) return undefined;
  // Stored to two decimals; a speed that rounds to 1 is left out, so a second pass changes nothing.
  const speed = Math.round(clamp(value, MIN_CLIP_SPEED, MAX_CLIP_SPEED) * 100) / 100;
  return speed === 1 ? undefined : speed;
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

/** Asset lookups by id, built once per asset list. */
const assetIndexes = new WeakMap<readonly Asset[], ReadonlyMap<unknown, Asset>>();

function assetIndex(assets: readonly Asset[]): ReadonlyMap<unknown, Asset> {
  let index = assetIndexes.get(assets);
  if (!index) {
    const byId = new Map<unknown, Asset>();
    for (const asset of assets) if (!byId.has(asset.id)) byId.set(asset.id, asset);
    index = byId;
    assetIndexes.set(assets, index);
  }
  return index;
}

/**
 * Clips that came out of the clip rules, with the asset and track lists they were checked against.
 * Documents are never changed in place, so such a clip normalises to itself as long as those lists
 * are the same objects: edits that touch one clip do not rebuild the other thousands.
 */
const normalClips = new WeakMap<object, ClipContext>();

/** One clip at its 1-based position in its list. Never fails; unusable sub-records are dropped. */
export function normalizeClip(stored: JsonRecord, position: number, context: ClipContext): Clip {
  const known = normalClips.get(stored);
  if (known && known.assets === context.assets && known.tracks === context.tracks) return stored as Clip;
  const result = buildClip(stored, position, context);
  normalClips.set(result, { assets: context.assets, tracks: context.tracks });
  return result;
}

function buildClip(stored: JsonRecord, position: number, context: ClipContext): Clip {
  const { assets } = context;
  // A blank asset id is written as the first asset's id, so the clip is checked against that asset
  // too: an asset whose own id is blank must not lend the clip its length now and lose it on reload.
  const assetId = nonBlankText(stored.assetId) === undefined ? (assets[0]?.id ?? `missing_asset_${position}`) : stored.assetId;
  const asset = assetIndex(assets).get(assetId) ?? assets[0];
  const range = sourceRange(stored, asset);
  const placed = stored.timelineDurationFrames;
  const keepLength = isFiniteNumber(placed) && placed > 0 && Math.round(placed) === range.out - range.in;
  const label = nonBlankText(stored.label) !== undefined ? stored.label : nonBlankText(stored.text) !== undefined ? stored.text : (asset?.name ?? `Clip ${position}`);
  const hasStyle = stored.textStyle !== undefined && stored.textStyle !== null;
  return withUpdates<Clip>(stored, {
    id: nonBlankText(stored.id) === undefined ? `clip_${position}` : stored.id,
    assetId,
    trackId: chooseTrack(stored, asset, context),
    sourceInFrame: range.in,
    sourceOutFrame: range.out,
    timelineStartFrame: nonNegativeFrame(stored.timelineStartFrame, 0),
    timelineDurationFrames: keepLength ? placed : undefined,
    label,
    textStyle: hasStyle ? reuseStyle(stored.textStyle) : stored.textStyle,
    textRuns: reuseEqual(stored.textRuns, normalizeTextRuns(clipRangeText(stored), stored.textRuns)),
    enterAnimation: presentRecord(stored.enterAnimation, normalizeEnterAnimation),
    exitAnimation: presentRecord(stored.exitAnimation, normalizeExitAnimation),
    transform: isRecord(stored.transform) ? normalizeClipTransform(stored.transform) : undefined,
    video: normalizeClipVideo(stored.video),
    trackMatte: normalizeTrackMatte(stored.trackMatte),
    source: stored.source === 'ai' || stored.source === 'generated' ? stored.source : 'user',
    clipAnimation: normalizeClipAnimation(stored.clipAnimation),
    textPackBinding: normalizeTextPackBinding(stored.textPackBinding),
    textTracking: isRecord(stored.textTracking) ? normalizeTextTracking(stored.textTracking) : undefined,
    motion: normalizeMotion(stored.motion),
    transition: normalizeClipTransition(stored.transition),
    transitionOut: stored.transitionOut === undefined ? undefined : normalizeClipTransition(stored.transitionOut),
    speed: normalizeSpeed(stored.speed),
  });
}

/** A stored sub-record that is present (not null) through its normaliser, keeping its identity when already normal. */
function presentRecord<T>(stored: unknown, normalize: (value: unknown) => T): T | unknown {
  return stored === undefined || stored === null ? stored : reuseEqual(stored, normalize(stored));
}

/** A stored text style that is already normal keeps its identity. */
function reuseStyle(stored: unknown): TextStyle {
  const normal = normalizeTextStyle(stored);
  return reuseEqual(stored, normal);
}

export function normalizeClips(stored: unknown, context: ClipContext): readonly Clip[] {
  if (!Array.isArray(stored)) return [];
  const clips = Array.from(stored, (entry, index) => normalizeClip(isRecord(entry) ? entry : {}, index + 1, context));
  return reuseList(stored, clips);
}
