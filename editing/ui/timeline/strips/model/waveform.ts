// The sound waveform of a clip block: one image per asset covering the whole asset, cropped so the
// clip's source range fills the block, and the shared requests that make the image in the core.
import { assetFilePath } from '../../../../../project/ui/model/mediaPaths.ts';
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import { isFiniteNumber } from '../../../../../project/ui/model/records.ts';
import type { Clip } from '../../ops/types.ts';

export const WAVEFORM_OUTSIDE_DESKTOP = '真實音訊波形需要桌面版執行環境。';
export const WAVEFORM_NO_SOURCE = '素材缺少可分析的聲音來源或專案位置。';

/** Only images of the current waveform format count; any other recorded path is asked for again. */
export function currentWaveformPath(asset: Asset | undefined): string | undefined {
  const path = asset?.waveformPath;
  if (typeof path !== 'string') return undefined;
  const trimmed = path.trim();
  return trimmed.toLowerCase().endsWith('.v3.png') ? trimmed : undefined;
}

export interface WaveformCrop {
  readonly leftPercent: number;
  readonly widthPercent: number;
}

/**
 * How the whole-asset image is stretched over the block so the clip's source range fills it, or
 * nothing when the asset's length or the range is unusable. Works in source frames, so speed does
 * not matter.
 */
export function waveformCrop(clip: Pick<Clip, 'sourceInFrame' | 'sourceOutFrame'>, asset: Pick<Asset, 'durationFrames'> | undefined): WaveformCrop | undefined {
  const total = asset && isFiniteNumber(asset.durationFrames) ? Math.round(asset.durationFrames) : Number.NaN;
  if (!(total > 0)) return undefined;
  const start = Math.min(Math.max(Math.round(clip.sourceInFrame), 0), total - 1);
  const end = Math.min(Math.max(Math.round(clip.sourceOutFrame), start + 1), total);
  const across = end - start;
  if (!(across > 0)) return undefined;
  return { widthPercent: (total / across) * 100, leftPercent: start === 0 ? 0 : (-start / across) * 100 };
}

/** The CSS background position along x that shifts the stretched image by the crop's left edge. */
export function waveformBackgroundPositionX(crop: WaveformCrop): number {
  if (Math.abs(crop.widthPercent - 100) <= 0.0001) return 0;
  return (crop.leftPercent / (100 - crop.widthPercent)) * 100;
}

/** The core's waveform command: answers {outputPath} or rejects with a message. */
export type EnsureAudioWaveform = (args: { readonly assetId: string; readonly sourcePath: string; readonly projectRootPath: string }) => Promise<unknown>;

export interface WaveformRequests {
  /** The waveform image's path, or a rejection with a message the strip does not show. */
  requestAudioWaveform(asset: Asset, projectRootPath: unknown): Promise<string>;
}

/**
 * Waveform requests shared while they run: two blocks of one asset at once send one command. Settled
 * requests are forgotten, so a later block asks again (the core answers from its cache).
 */
export function createWaveformRequests(ensure: EnsureAudioWaveform, desktop: () => boolean): WaveformRequests {
  const inFlight = new Map<string, Promise<string>>();
  return {
    requestAudioWaveform(asset, projectRootPath) {
      if (!desktop()) return Promise.reject(WAVEFORM_OUTSIDE_DESKTOP);
      const root = typeof projectRootPath === 'string' && projectRootPath.startsWith('/') ? projectRootPath : undefined;
      const sourcePath = assetFilePath(asset, root);
      if (!root || !sourcePath) return Promise.reject(WAVEFORM_NO_SOURCE);
      const key = [root, asset.id, sourcePath].join('\n');
      const shared = inFlight.get(key);
      if (shared) return shared;
      const request = (async () => {
        const reply = await ensure({ assetId: asset.id, sourcePath, projectRootPath: root });
        const outputPath = typeof reply === 'object' && reply !== null ? (reply as { outputPath?: unknown }).outputPath : undefined;
        if (typeof outputPath !== 'string' || outputPath === '') throw 'failed to read the waveform path';
        return outputPath;
      })().finally(() => inFlight.delete(key));
      inFlight.set(key, request);
      return request;
    },
  };
}
