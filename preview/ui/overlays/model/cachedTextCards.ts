// Which text clips the monitor must draw live instead of from their cached card: a pre-rendered card
// cannot sit between a picture clip and the text, so a text overlapping a still picture is drawn by
// the page.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { isTitleClip, type Clip } from '../../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import { isTrackPlaying, type Track } from '../../../../project/ui/model/tracks.ts';

interface CardDocument {
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
  readonly tracks: readonly Track[];
}

/** A picture clip that is not video: a clip without text on an image asset or a generated picture. */
function isStillPictureClip(clip: Clip, asset: Asset | undefined): boolean {
  if (isTitleClip(clip) || !asset) return false;
  if (asset.type === 'image') return true;
  return asset.type === 'generated' && asset.generatedKind !== 'text' && asset.generatedKind !== 'music';
}

/** The two clips share timeline frames, on whichever tracks. */
function shareFrames(a: Clip, b: Clip): boolean {
  return a.timelineStartFrame < clipEndFrame(b) && b.timelineStartFrame < clipEndFrame(a);
}

/** Ids of the text clips whose cached card the monitor does not use. */
export function textClipsDrawnLive(document: CardDocument): ReadonlySet<string> {
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  const visibleVisualTracks = new Set(document.tracks.filter((track) => track.type !== 'audio' && isTrackPlaying(track, document.tracks)).map((track) => track.id));
  const pictures = document.clips.filter((clip) => visibleVisualTracks.has(clip.trackId) && isStillPictureClip(clip, assets.get(clip.assetId)));
  const live = new Set<string>();
  for (const clip of document.clips) {
    if (isTitleClip(clip) && pictures.some((picture) => shareFrames(picture, clip))) live.add(clip.id);
  }
  return live;
}
