// What the Premiere and After Effects sync plans share: the project's frame rate and canvas, where a
// clip's file is on disk, which timeline track a clip sits on, and the entries left behind. Pure.
import type { Asset } from '../../model/assets.ts';
import { canvasSizeForStyleGuide, type CanvasSize } from '../../model/canvas.ts';
import type { Clip } from '../../model/clip.ts';
import type { ProjectDocument } from '../../model/document.ts';
import { DEFAULT_TRANSFORM } from '../../model/clipTransform.ts';
import { isFiniteNumber, isRecord, nonBlankText } from '../../model/records.ts';

/** The product name every synced sequence and composition starts with. */
export const PRODUCT_NAME = '柯維迅裁';
export const UNTITLED_NAME = '未命名專案';

/** A name as a file name: characters no file system takes (and control characters) become "_", trimmed. */
export function fileNameSafe(name: string): string {
  // eslint-disable-next-line no-control-regex
  return name.replace(/[\\/:*?"<>|\u0000-\u001f\u007f]/gu, '_').trim();
}

/** What a plan leaves behind and why. */
export interface SkippedEntry {
  readonly label: string;
  readonly reason: string;
}

/** The document fields the plans read. */
export type SyncDocument = Pick<ProjectDocument, 'id' | 'name' | 'fps' | 'styleGuide' | 'assets' | 'clips' | 'projectRootPath'>;

/** The plan's frame rate: the project's, 30 when it is 0 or missing, at least 1. */
export function planFps(fps: unknown): number {
  return Math.max(1, isFiniteNumber(fps) && fps !== 0 ? fps : 30);
}

export function planCanvas(document: SyncDocument): CanvasSize {
  return canvasSizeForStyleGuide(document.styleGuide);
}

/** A timeline track as the other applications number it: "v1" is video 1, "a2" audio 2. */
export interface TrackPlace {
  readonly kind: 'video' | 'audio';
  readonly number: number;
}

export function trackPlace(trackId: string): TrackPlace | undefined {
  const found = /^([va])(\d+)$/u.exec(trackId);
  if (!found) return undefined;
  return { kind: found[1] === 'v' ? 'video' : 'audio', number: Number(found[2]) };
}

export const trackSkipReason = (trackId: string) => `軌道 ${trackId} 沒有對應`;

export function isEnabledClip(clip: Clip): boolean {
  return clip.disabled !== true;
}

/** A clip with a text field is a title, whatever its text holds. */
export function isTextClip(clip: Clip): clip is Clip & { readonly text: string } {
  return typeof clip.text === 'string';
}

export function isNestedSequenceAsset(asset: Asset): boolean {
  return typeof asset.nestedSequenceId === 'string' && asset.nestedSequenceId !== '';
}

/** Kinds of asset the other applications can read as files. */
export type PlanMediaKind = 'video' | 'audio' | 'image';

export function planMediaKind(asset: Asset): PlanMediaKind | undefined {
  return asset.type === 'video' || asset.type === 'audio' || asset.type === 'image' ? asset.type : undefined;
}

/**
 * The file of an asset on disk: its `path`, else its `sourcePath`, trimmed; nothing for a web or app
 * address; an absolute path as it is; a relative one joined to the project folder (none without one).
 */
export function mediaFilePath(asset: Asset, projectRootPath: unknown): string | undefined {
  const reference = nonBlankText(asset.path)?.trim() ?? nonBlankText(asset.sourcePath)?.trim();
  if (reference === undefined || reference.includes('://')) return undefined;
  if (reference.startsWith('/')) return reference;
  const root = typeof projectRootPath === 'string' ? projectRootPath.trim().replace(/\/+$/u, '') : '';
  if (root === '') return undefined;
  return `${root}/${reference.replace(/^\.\//u, '').replace(/^\/+/u, '')}`;
}

/** The clip's label, else its asset's name, else its id. */
export function clipLabel(clip: Clip, asset: Asset | undefined): string {
  return nonBlankText(clip.label) ?? nonBlankText(asset?.name) ?? clip.id;
}

export function assetOf(document: SyncDocument, clip: Clip): Asset | undefined {
  return document.assets.find((asset) => asset.id === clip.assetId);
}

export function numberOr(value: unknown, fallback: number): number {
  return isFiniteNumber(value) ? value : fallback;
}

/** The clip's sound volume when it is a number, else 1. */
export function clipVolume(clip: Clip): number {
  return isRecord(clip.audio) && isFiniteNumber(clip.audio.volume) ? clip.audio.volume : 1;
}

export function hasVideoEffects(clip: Clip): boolean {
  return (clip.video?.effects.length ?? 0) > 0;
}

export function hasTransitions(clip: Clip): boolean {
  return (clip.transition !== undefined && clip.transition !== null) || (clip.transitionOut !== undefined && clip.transitionOut !== null);
}

/** A transform other than the resting one (scale 1, no offset or rotation, full opacity). */
export function hasMovedTransform(clip: Clip): boolean {
  const transform = clip.transform;
  if (!transform) return false;
  return (['scale', 'xPercent', 'yPercent', 'rotation', 'opacity'] as const).some((key) => numberOr(transform[key], DEFAULT_TRANSFORM[key]) !== DEFAULT_TRANSFORM[key]);
}

/** Start frame order, ties by id. */
export function byStartThenId(a: Clip, b: Clip): number {
  return a.timelineStartFrame - b.timelineStartFrame || compareText(a.id, b.id);
}

export function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}
