// Which strip a clip block draws under its label: picture tiles on video rows (with the sound's
// waveform under them when the clip carries its own sound), a sticker's picture, or nothing.
import { isStickerAsset, videoAssetHasAudio, type Asset } from '../../../../../project/ui/model/assets.ts';
import { isFiniteNumber } from '../../../../../project/ui/model/records.ts';
import { resolveProjectPath } from '../../../../../project/ui/model/mediaPaths.ts';

export type StripKind = 'none' | 'sticker' | 'filmstrip';

export interface StripChoice {
  readonly kind: StripKind;
  /** The embedded sound's waveform is drawn under the pictures. */
  readonly waveform: boolean;
}

const NONE: StripChoice = { kind: 'none', waveform: false };

/**
 * Sound rows draw their waveform themselves; stickers show their picture; video rows show the
 * filmstrip, plus the waveform of a video with sound whose sound is not on a linked clip or detached.
 */
export function chooseClipStrip(asset: Asset | undefined, trackType: string, hideEmbeddedWaveform: boolean): StripChoice {
  if (trackType === 'audio' || !asset) return NONE;
  if (isStickerAsset(asset)) return { kind: 'sticker', waveform: false };
  if (trackType !== 'video') return NONE;
  return { kind: 'filmstrip', waveform: videoAssetHasAudio(asset) && !hideEmbeddedWaveform };
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : undefined;
}

/** The still picture a block shows before its frames load: the thumbnail, or an image's own file. */
export function stillPicturePath(asset: Asset, projectRoot: unknown): string | undefined {
  const root = typeof projectRoot === 'string' && projectRoot !== '' ? projectRoot : undefined;
  const path = text(asset.thumbnailPath) ?? (asset.type === 'image' ? text(asset.path) : undefined);
  if (!path || path.startsWith('generated:')) return undefined;
  return resolveProjectPath(path, root);
}

/** The file the filmstrip is made from: the asset's source path, else its path. */
export function filmstripSourcePath(asset: Asset): string | undefined {
  return text(asset.sourcePath) ?? text(asset.path);
}

/** Width over height of the asset's picture, 16:9 when unknown. */
export function assetAspect(asset: Asset): number {
  const { width, height } = asset;
  return isFiniteNumber(width) && isFiniteNumber(height) && width > 0 && height > 0 ? width / height : 16 / 9;
}
