// Media paths in the pages: which references are files, resolving them against the project folder,
// playable addresses, and which clips are seen or heard at a frame.
import { isAudibleAsset, isStickerAsset, isVisualAsset, type Asset } from './assets.ts';
import type { Clip } from './clip.ts';
import { clipEndFrame } from './clipTiming.ts';
import { clipAudioIsSeparate } from './linkedAudio.ts';
import { isRecord } from './records.ts';
import { renderServiceMediaUrl } from '../../../pages/ground/service/renderServiceOrigin.ts';
import { isPictureTrack, isTrackPlaying, trackOrderIndex, type Track } from './tracks.ts';

/** The desktop shell's own URL scheme (pages are served at korvel://localhost/). */
export const DESKTOP_SCHEME = 'korvel';

const VIRTUAL_PREFIXES = ['generated:', 'http:', 'https:', 'blob:', 'data:', 'asset:', `${DESKTOP_SCHEME}:`];

/** Generated, web, blob, data and app-scheme references are not files. */
export function isVirtualMediaReference(path: string): boolean {
  const lower = path.trim().toLowerCase();
  return VIRTUAL_PREFIXES.some((prefix) => lower.startsWith(prefix));
}

function isWebAddress(path: string): boolean {
  return /^https?:/i.test(path);
}

function joinToRoot(root: string, relative: string): string {
  return `${root.replace(/\/+$/, '')}/${relative.replace(/^\/+/, '')}`;
}

/** Absolute paths and web addresses as they are; a relative path joined to the root; none without a root. */
export function resolveProjectPath(path: string, projectRoot: string | undefined): string | undefined {
  if (path.startsWith('/') || isWebAddress(path)) return path;
  if (!projectRoot) return undefined;
  return joinToRoot(projectRoot, path);
}

export interface PlaybackEnvironment {
  /** The desktop shell's local-file address of a path; absent outside the desktop shell. */
  readonly localFileUrl?: (path: string) => string;
  readonly serviceOrigin?: string;
  /** The render service's secret, for its media addresses. */
  readonly serviceToken?: string;
}

/** A web address as it is; else the shell's local-file address, or the render service's media address. */
export function playableUrl(path: string, environment: PlaybackEnvironment): string {
  if (isWebAddress(path)) return path;
  if (environment.localFileUrl) return environment.localFileUrl(path);
  return renderServiceMediaUrl(path, environment.serviceOrigin, environment.serviceToken);
}

/**
 * The file of an asset: the first of `sourcePath` and `path` that is real text and not a virtual
 * reference, taken when absolute, or joined to an absolute project root (without a leading "./").
 */
export function assetFilePath(asset: { readonly sourcePath?: unknown; readonly path?: unknown }, projectRoot: unknown): string | undefined {
  const root = typeof projectRoot === 'string' && projectRoot.startsWith('/') ? projectRoot : undefined;
  for (const candidate of [asset.sourcePath, asset.path]) {
    if (typeof candidate !== 'string') continue;
    const path = candidate.trim();
    if (path === '' || isVirtualMediaReference(path)) continue;
    if (path.startsWith('/')) return path;
    if (root) return joinToRoot(root, path.replace(/^\.\//, ''));
  }
  return undefined;
}

interface MediaDocument {
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

function covers(clip: Clip, frame: number): boolean {
  return clip.timelineStartFrame <= frame && frame < clipEndFrame(clip);
}

function byTrackThenStart(a: Clip, b: Clip): number {
  return trackOrderIndex(a.trackId) - trackOrderIndex(b.trackId) || a.timelineStartFrame - b.timelineStartFrame;
}

function assetLookup(document: MediaDocument): (clip: Clip) => Asset | undefined {
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  return (clip) => assets.get(clip.assetId);
}

function isEnabled(clip: Clip): boolean {
  return clip.disabled !== true;
}

/**
 * Whether a clip's own sound plays: a disabled clip is silent, and a clip on a picture track whose
 * sound lives on a linked sound clip leaves it to that clip, so it is not heard twice.
 */
function soundsItself(document: MediaDocument, clip: Clip, soundTracks: ReadonlySet<string>): boolean {
  if (!isEnabled(clip)) return false;
  return soundTracks.has(clip.trackId) || !clipAudioIsSeparate(document, clip);
}

function soundTrackIds(document: MediaDocument): Set<string> {
  return new Set(document.tracks.filter((track) => track.type === 'audio').map((track) => track.id));
}

/** Tracks that play (by the solo and mute rules); only picture tracks when `picture` is set. */
function playingTracks(document: MediaDocument, picture: boolean): Set<string> {
  return new Set(document.tracks.filter((track) => (!picture || isPictureTrack(track)) && isTrackPlaying(track, document.tracks)).map((track) => track.id));
}

/** Clips heard at a frame: audible clips on audible tracks covering it, by track then start. */
export function clipsSoundingAt(document: MediaDocument, frame: number): readonly Clip[] {
  const assetOf = assetLookup(document);
  const tracks = playingTracks(document, false);
  const soundTracks = soundTrackIds(document);
  return document.clips
    .filter((clip) => tracks.has(clip.trackId) && isAudibleAsset(assetOf(clip)) && covers(clip, frame) && soundsItself(document, clip, soundTracks))
    .sort(byTrackThenStart);
}

/** Every clip heard somewhere on the timeline: audible clips on audible tracks, by track then start. */
export function audibleClips(document: MediaDocument): readonly Clip[] {
  const assetOf = assetLookup(document);
  const tracks = playingTracks(document, false);
  const soundTracks = soundTrackIds(document);
  return document.clips.filter((clip) => tracks.has(clip.trackId) && isAudibleAsset(assetOf(clip)) && soundsItself(document, clip, soundTracks)).sort(byTrackThenStart);
}

/** The next audible clip starting at or after the frame, by start then track. */
export function nextAudibleClip(document: MediaDocument, frame: number, excludeId?: string): Clip | undefined {
  const assetOf = assetLookup(document);
  const tracks = playingTracks(document, false);
  const soundTracks = soundTrackIds(document);
  return document.clips
    .filter(
      (clip) =>
        clip.id !== excludeId &&
        tracks.has(clip.trackId) &&
        isAudibleAsset(assetOf(clip)) &&
        clip.timelineStartFrame >= frame &&
        soundsItself(document, clip, soundTracks),
    )
    .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame || trackOrderIndex(a.trackId) - trackOrderIndex(b.trackId))[0];
}

/** Visual clips (stickers excluded) on visible tracks covering the frame, top track first. */
export function visualClipsAt(document: MediaDocument, frame: number): readonly Clip[] {
  const assetOf = assetLookup(document);
  const tracks = playingTracks(document, true);
  return document.clips
    .filter((clip) => {
      const asset = assetOf(clip);
      return isEnabled(clip) && tracks.has(clip.trackId) && isVisualAsset(asset) && !isStickerAsset(asset) && covers(clip, frame);
    })
    .sort(byTrackThenStart);
}

export interface StickerOverlay {
  readonly clip: Clip;
  readonly active: boolean;
}

/** Sticker clips shown at the frame plus up to three starting within the lookahead, top track first. */
export function stickerOverlaysAt(document: MediaDocument, frame: number, lookahead: number): readonly StickerOverlay[] {
  const assetOf = assetLookup(document);
  const tracks = playingTracks(document, true);
  const stickers = document.clips.filter((clip) => isEnabled(clip) && tracks.has(clip.trackId) && isStickerAsset(assetOf(clip)));
  const active = stickers.filter((clip) => covers(clip, frame));
  const upcoming = stickers
    .filter((clip) => clip.timelineStartFrame > frame && clip.timelineStartFrame <= frame + lookahead)
    .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame)
    .slice(0, 3);
  const order = (a: Clip, b: Clip): number => byTrackThenStart(a, b) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
  return [...active.map((clip) => ({ clip, active: true })), ...upcoming.map((clip) => ({ clip, active: false }))].sort((a, b) => order(a.clip, b.clip));
}

const NATIVE_EFFECT_TYPES = new Set(['plugin', 'effect']);

/**
 * The document the page draws over the native preview: video assets become transparent
 * placeholders, sound assets lose their files, and clips of video lose the effects the native
 * engine draws. A document without video, audio or music is used as it is.
 */
export function documentUnderNativePreview<D extends MediaDocument>(document: D): D {
  const relevant = document.assets.some((asset) => asset.type === 'video' || asset.type === 'audio' || (asset.type === 'generated' && asset.generatedKind === 'music'));
  if (!relevant) return document;
  const videoIds = new Set<string>();
  const assets = document.assets.map((asset): Asset => {
    if (asset.type === 'video') {
      videoIds.add(asset.id);
      const { sourcePath: _s, videoProxyPath: _v, audioProxyPath: _a, audioStreams: _t, thumbnailPath: _p, ...rest } = asset;
      return { ...rest, type: 'generated', generatedKind: 'image', solidColor: 'transparent', path: `generated://native-preview/${asset.id}` };
    }
    if (asset.type === 'audio' || (asset.type === 'generated' && asset.generatedKind === 'music')) {
      const { sourcePath: _s, audioProxyPath: _a, ...rest } = asset;
      return { ...rest, path: '' };
    }
    return asset;
  });
  const clips = document.clips.map((clip) => {
    if (!videoIds.has(clip.assetId) || !clip.video) return clip;
    const effects = clip.video.effects.filter((effect) => !NATIVE_EFFECT_TYPES.has(effect.type));
    return effects.length === clip.video.effects.length ? clip : { ...clip, video: { ...clip.video, effects } };
  });
  return { ...document, assets, clips };
}

/** Whether a sticker asset is drawn by the page: a picture, a video, or its native placeholder. */
export function isPageDrawnSticker(asset: Asset): boolean {
  if (!isStickerAsset(asset)) return false;
  if (asset.type === 'image' || asset.type === 'video') return true;
  return asset.type === 'generated' && asset.solidColor === 'transparent' && isRecord(asset.objectLibrary);
}
