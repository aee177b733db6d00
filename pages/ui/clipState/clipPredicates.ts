// Which clips the preview draws as titles: the title test of a single clip, and the titles shown at
// a frame, with overlapping subtitle cues of one track reduced to the newest one.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipTimelineFrames } from '../../../project/ui/model/clipTiming.ts';
import { isTrackPlaying, type Track } from '../../../project/ui/model/tracks.ts';

/**
 * A clip the preview treats as a title: one that carries `text` (even empty), or a labelled clip
 * of a text asset (id starting "text_"). Wider than the editor's title test, which asks for text
 * that is not blank: a title whose text was cleared is still drawn and edited as a title.
 */
export function isTitleClip(clip: { readonly text?: unknown; readonly label?: unknown; readonly assetId?: unknown }): boolean {
  if (clip.text !== undefined && clip.text !== null) return true;
  const labelled = typeof clip.label === 'string' && clip.label !== '';
  return labelled && typeof clip.assetId === 'string' && clip.assetId.startsWith('text_');
}

interface TitleDocument {
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

function isTextAsset(asset: Asset | undefined): boolean {
  return asset?.type === 'subtitle' || (asset?.type === 'generated' && asset.generatedKind === 'text');
}

/**
 * The clips drawn as titles at a frame, in project order: enabled clips off the sound tracks with
 * text, a subtitle asset or a generated text asset, on a track that plays, covering the frame.
 * When cues of one subtitle track overlap, only the one that started last (the later in project
 * order on a tie) is drawn.
 */
export function textClipsAtFrame(project: TitleDocument, frame: number): readonly Clip[] {
  const tracks = new Map(project.tracks.map((track) => [track.id, track]));
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const candidates = project.clips.filter((clip) => {
    const track = tracks.get(clip.trackId);
    if (!track || track.type === 'audio' || !isTrackPlaying(track, project.tracks)) return false;
    // A disabled clip is not drawn anywhere in the preview; a title is no exception.
    if (clip.disabled === true) return false;
    const hasText = typeof clip.text === 'string' && clip.text !== '';
    if (!hasText && !isTextAsset(assets.get(clip.assetId))) return false;
    return clip.timelineStartFrame <= frame && frame < clip.timelineStartFrame + clipTimelineFrames(clip);
  });
  const isSubtitle = (clip: Clip): boolean => assets.get(clip.assetId)?.type === 'subtitle';
  if (candidates.filter(isSubtitle).length <= 1) return candidates;
  const newestPerTrack = new Map<string, Clip>();
  for (const clip of candidates) {
    if (!isSubtitle(clip)) continue;
    const kept = newestPerTrack.get(clip.trackId);
    if (!kept || clip.timelineStartFrame >= kept.timelineStartFrame) newestPerTrack.set(clip.trackId, clip);
  }
  return candidates.filter((clip) => !isSubtitle(clip) || newestPerTrack.get(clip.trackId) === clip);
}
