// The yes/no choices the page's own playback makes on each change: whether an element must be
// re-synchronised, started, handed over at a cut or shown as a still, and which clip comes next.
import { videoAssetHasAudio, isStickerAsset, type Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isAudibleAsset } from '../../../project/ui/model/assets.ts';
import { isPictureTrack, isTrackPlaying, trackOrderIndex, type Track } from '../../../project/ui/model/tracks.ts';

export interface ResyncFlags {
  readonly isPlaying: boolean;
  readonly playbackRate: number;
  readonly signatureUnchanged: boolean;
  readonly sourceMode: boolean;
  readonly inHandoff: boolean;
}

/** A playing element with the same media need not be sought again (unless a timeline cut is being crossed). */
export function canSkipResync(flags: ResyncFlags): boolean {
  return flags.isPlaying && flags.playbackRate > 0 && flags.signatureUnchanged && (flags.sourceMode || !flags.inHandoff);
}

/** Playing forward while the element is paused: it has to be started. */
export function needsPlayStart(flags: { readonly isPlaying: boolean; readonly reverse: boolean; readonly elementPaused: boolean }): boolean {
  return flags.isPlaying && !flags.reverse && flags.elementPaused;
}

/** Playing forward in program mode onto different media: the cut is crossed with a handoff. */
export function needsHandoff(flags: {
  readonly isPlaying: boolean;
  readonly sourceMode: boolean;
  readonly signatureChanged: boolean;
  readonly playbackRate: number;
}): boolean {
  return flags.isPlaying && !flags.sourceMode && flags.signatureChanged && flags.playbackRate > 0;
}

export function shouldResumeAfterPause(flags: {
  readonly visualMedia: boolean;
  readonly sourceMode: boolean;
  readonly isPlaying: boolean;
  readonly elementPaused: boolean;
}): boolean {
  return flags.visualMedia && !flags.sourceMode && (flags.isPlaying || !flags.elementPaused);
}

/** The still snapshot stands in while the element is not ready, unless playing (outside a handoff). */
export function showsSnapshotImage(playing: boolean, ready: boolean, snapshot: unknown, handoff = false): boolean {
  return Boolean(snapshot) && !ready && (!playing || handoff);
}

export function showsLiveSnapshotCanvas(playing: boolean, ready: boolean, live: boolean, snapshot: unknown, handoff = false): boolean {
  return live && showsSnapshotImage(playing, ready, snapshot, handoff);
}

export function clearsSnapshot(state: { readonly hasVideoMedia: boolean; readonly isPlaying: boolean }): boolean {
  return !state.isPlaying && !state.hasVideoMedia;
}

export function posterFor<T>(playing: boolean, ready: boolean, poster: T): T | undefined {
  return !playing && !ready ? poster : undefined;
}

/** The still layer (picture or placeholder) shows in program mode for anything but a video clip. */
export function showsStillLayer(sourceMode: boolean, assetType: string | undefined, hasVideoClip = true): boolean {
  return !sourceMode && (assetType !== 'video' || !hasVideoClip);
}

export function isAudioOnlyFrame(sourceMode: boolean, videoClip: unknown, audioClip: unknown): boolean {
  return !sourceMode && !videoClip && Boolean(audioClip);
}

export function hasEmbeddedAudio(asset: Asset | undefined): boolean {
  return videoAssetHasAudio(asset);
}

export function hasPreviewAudio(sourceMode: boolean, videoClip: unknown, audioClip: unknown, asset: Asset | undefined, audioAsset: Asset | undefined): boolean {
  if (sourceMode) return hasEmbeddedAudio(asset);
  return Boolean(videoClip) && Boolean(audioClip) && isAudibleAsset(audioAsset);
}

export function needsAdjacentPreload(state: {
  readonly adjacentAssetType?: string;
  readonly adjacentMediaSrc?: string;
  readonly currentMediaSrc?: string;
  readonly hasAdjacentClip: boolean;
}): boolean {
  return state.hasAdjacentClip && state.adjacentAssetType === 'video' && Boolean(state.adjacentMediaSrc) && state.adjacentMediaSrc !== state.currentMediaSrc;
}

interface ClipDocument {
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

/** The next clip of a video (not a sticker) on a playing picture track starting after the frame. */
export function nextVideoClipAfter(project: ClipDocument, frame: number, excludedId?: string): Clip | undefined {
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const tracks = new Set(project.tracks.filter((track) => isPictureTrack(track) && isTrackPlaying(track, project.tracks)).map((track) => track.id));
  return project.clips
    .filter((clip) => {
      const asset = assets.get(clip.assetId);
      return (
        clip.id !== excludedId &&
        clip.disabled !== true &&
        tracks.has(clip.trackId) &&
        asset?.type === 'video' &&
        !isStickerAsset(asset) &&
        clip.timelineStartFrame > frame
      );
    })
    .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame || trackOrderIndex(a.trackId) - trackOrderIndex(b.trackId))[0];
}

/** Identifies what a sound element plays: a change means it has to be loaded and placed again. */
export function audioSignature(
  mode: string,
  source: string,
  sourceMode: boolean,
  clip: Pick<Clip, 'id' | 'timelineStartFrame' | 'sourceInFrame' | 'sourceOutFrame'> | undefined,
): string {
  if (sourceMode || !clip) return `${mode}:${source}:source`;
  return [mode, source, clip.id, clip.timelineStartFrame, clip.sourceInFrame, clip.sourceOutFrame].join(':');
}

export function audioGraphKey(mode: string, source: string, sourceMode: boolean): string {
  return [mode, source, sourceMode ? 'source' : 'timeline'].join(':');
}
