// What the source monitor plays: the asset's picture (full file or proxy by quality) with its own
// sound, or an audio asset in a sound element.
import type { Asset } from '../../../project/ui/model/assets.ts';
import { hasEmbeddedAudio } from '../../../pages/ui/playback/playbackDecisions.ts';
import { soundFileFor, videoFileFor, type MediaDocument, type ProgramMedia } from './programMedia.ts';

export function sourceMediaOf(asset: Asset, document: MediaDocument, quality: unknown, failedProxies: ReadonlySet<string>): ProgramMedia {
  if (asset.type === 'video') {
    const video = videoFileFor(asset, document, quality, failedProxies);
    return { backgroundAsset: asset, video, audioAsset: asset, soundInVideo: video !== undefined && hasEmbeddedAudio(asset), secondary: [] };
  }
  if (asset.type === 'audio') {
    return { audioAsset: asset, sound: soundFileFor(asset, document, failedProxies), soundInVideo: false, secondary: [] };
  }
  return { backgroundAsset: asset, soundInVideo: false, secondary: [] };
}
