// Assets: the media a project uses, as the document normaliser reads them.
import { clamp, isFiniteNumber, isRecord, reuseList, reuseRecord, type JsonRecord } from './records.ts';

export type AssetKind = 'video' | 'audio' | 'image' | 'subtitle' | 'generated';

export interface Asset {
  readonly id: string;
  readonly type: string;
  readonly name: string;
  readonly path: string;
  readonly fps: number;
  readonly durationFrames: number;
  readonly durationSeconds?: unknown;
  readonly sourcePath?: unknown;
  readonly generatedKind?: unknown;
  readonly width?: unknown;
  readonly height?: unknown;
  readonly colorTransfer?: unknown;
  readonly audioStreams?: unknown;
  readonly solidColor?: unknown;
  readonly objectLibrary?: unknown;
  readonly [key: string]: unknown;
}

/** Seconds an image asset lasts on the timeline when placed. */
export const IMAGE_SECONDS = 5;

/** The most frames a duration holds: beyond it frame numbers are no longer whole numbers. */
export const MAX_DURATION_FRAMES = Number.MAX_SAFE_INTEGER;

/** A duration in whole frames, 1..MAX_DURATION_FRAMES; a product that overflowed counts as the maximum. */
function durationFrames(frames: number): number {
  return clamp(Math.round(frames), 1, MAX_DURATION_FRAMES);
}

export function imageDurationFrames(fps: number): number {
  return durationFrames(fps * IMAGE_SECONDS);
}

export function normalizeAsset(stored: JsonRecord, position: number, projectFps: number): Asset {
  const normal: Record<string, unknown> = { ...stored };
  if (stored.id === undefined) normal.id = `asset_${position}`;
  if (stored.type === undefined) normal.type = 'video';
  if (stored.name === undefined) normal.name = 'Untitled asset';
  if (stored.path === undefined) normal.path = '';
  // Records from other writers may carry a wrong type; the rest of the pages count on text here.
  for (const key of ['id', 'type', 'name', 'path'] as const) {
    if (typeof normal[key] !== 'string') normal[key] = key === 'id' ? `asset_${position}` : key === 'type' ? 'video' : key === 'name' ? 'Untitled asset' : '';
  }
  if (normal.type === 'image') {
    normal.fps = projectFps;
    normal.durationSeconds = IMAGE_SECONDS;
    normal.durationFrames = imageDurationFrames(projectFps);
  } else {
    normal.fps = isFiniteNumber(stored.fps) && stored.fps > 0 ? stored.fps : projectFps;
    let frames = 1;
    if (isFiniteNumber(stored.durationFrames) && stored.durationFrames > 0) frames = stored.durationFrames;
    else if (isFiniteNumber(stored.durationSeconds) && stored.durationSeconds > 0) {
      frames = stored.durationSeconds * projectFps;
    }
    normal.durationFrames = durationFrames(frames);
  }
  return reuseRecord(stored, normal as Asset);
}

export function normalizeAssets(stored: unknown, projectFps: number): readonly Asset[] {
  if (!Array.isArray(stored)) return [];
  const assets = Array.from(stored, (entry, index) => normalizeAsset(isRecord(entry) ? entry : {}, index + 1, projectFps));
  return reuseList(stored, assets);
}

/** A video whose probe found at least one audio stream. */
export function videoAssetHasAudio(asset: Asset | undefined): boolean {
  if (asset?.type !== 'video') return false;
  const streams = asset.audioStreams;
  return Array.isArray(streams) ? streams.length > 0 : isFiniteNumber(streams) && streams > 0;
}

/** Assets whose clips are heard: audio, video with audio streams, generated music. */
export function isAudibleAsset(asset: Asset | undefined): boolean {
  if (!asset) return false;
  return asset.type === 'audio' || videoAssetHasAudio(asset) || (asset.type === 'generated' && asset.generatedKind === 'music');
}

/** Assets whose clips are seen: video, image and generated media other than music. */
export function isVisualAsset(asset: Asset | undefined): boolean {
  if (!asset) return false;
  if (asset.type === 'video' || asset.type === 'image') return true;
  return asset.type === 'generated' && asset.generatedKind !== 'music' && asset.generatedKind !== 'text';
}

export function isStickerAsset(asset: Asset | undefined): boolean {
  return isRecord(asset?.objectLibrary) && asset.objectLibrary.type === 'sticker';
}
