// Which clips the beat detection and video enhance dialogs take: never a title; beats need sound
// (an audio asset, or a video with sound), enhance a picture (a video or an image).
import { videoAssetHasAudio, type Asset } from '../model/assets.ts';
import type { Clip } from '../model/clip.ts';

interface ToolProject {
  readonly assets: readonly Asset[];
}

const isTitle = (clip: Clip) => typeof clip.text === 'string' && clip.text !== '';
const assetOf = (project: ToolProject, clip: Clip) => project.assets.find((asset) => asset.id === clip.assetId);

export function acceptsBeatDetection(project: ToolProject, clip: Clip): boolean {
  const asset = assetOf(project, clip);
  return !isTitle(clip) && (asset?.type === 'audio' || (asset?.type === 'video' && videoAssetHasAudio(asset)));
}

export function acceptsVideoEnhance(project: ToolProject, clip: Clip): boolean {
  const asset = assetOf(project, clip);
  return !isTitle(clip) && (asset?.type === 'video' || asset?.type === 'image');
}
