// What the page plays at a frame of the program: the background picture clip, the clip whose sound
// goes with it, the other clips heard at the same time, the next sound clip to park, the next video
// to preload, and the files each of them loads (full-resolution file or proxy by preview quality).
import { isAudibleAsset, type Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipEndFrame, normalizeClipSpeed } from '../../../project/ui/model/clipTiming.ts';
import { assetFilePath, clipsSoundingAt, nextAudibleClip, resolveProjectPath, visualClipsAt } from '../../../project/ui/model/mediaPaths.ts';
import type { Track } from '../../../project/ui/model/tracks.ts';
import { nextVideoClipAfter } from '../../../pages/ui/playback/playbackDecisions.ts';
import { choosePreviewSource } from '../../../pages/ui/playback/previewQuality.ts';
import { clipSourceFrameAt, framesToSeconds } from '../../../pages/ui/playback/playbackTiming.ts';

export interface MediaDocument {
  readonly fps: number;
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
  readonly projectRootPath?: unknown;
}

/** One file the page loads for a clip, with the original kept so a failed proxy can fall back to it. */
export interface MediaFile {
  readonly path: string;
  readonly original?: string;
  readonly isProxy: boolean;
}

export interface ProgramMedia {
  readonly backgroundClip?: Clip;
  readonly backgroundAsset?: Asset;
  /** The file of the background clip when it is a video. */
  readonly video?: MediaFile;
  readonly audioClip?: Clip;
  readonly audioAsset?: Asset;
  /** Whether the background video's own element carries the audio clip's sound. */
  readonly soundInVideo: boolean;
  /** The file of the audio clip when it plays in a sound element of its own. */
  readonly sound?: MediaFile;
  readonly secondary: readonly { readonly clip: Clip; readonly file: MediaFile }[];
  readonly nextAudio?: { readonly clip: Clip; readonly file: MediaFile };
  readonly nextVideo?: { readonly clip: Clip; readonly file: MediaFile };
}

function rootOf(document: MediaDocument): string | undefined {
  return typeof document.projectRootPath === 'string' && document.projectRootPath !== '' ? document.projectRootPath : undefined;
}

function resolvedText(value: unknown, root: string | undefined): string | undefined {
  return typeof value === 'string' && value.trim() !== '' ? resolveProjectPath(value.trim(), root) : undefined;
}

/** The picture file of a video asset: full-resolution or proxy by quality; a failed proxy counts as missing. */
export function videoFileFor(asset: Asset, document: MediaDocument, quality: unknown, failedProxies: ReadonlySet<string>): MediaFile | undefined {
  const root = rootOf(document);
  const original = assetFilePath(asset, root);
  const proxy = resolvedText(asset.videoProxyPath, root);
  const path = choosePreviewSource(original, proxy, quality, failedProxies);
  if (!path) return undefined;
  return { path, original, isProxy: path === proxy && path !== original };
}

/** The sound file of an asset: a processed file when given, else its audio proxy, else its own file. */
export function soundFileFor(asset: Asset, document: MediaDocument, failedProxies: ReadonlySet<string>, processed?: string): MediaFile | undefined {
  const root = rootOf(document);
  const original = assetFilePath(asset, root);
  if (processed) return { path: processed, original, isProxy: false };
  const proxy = resolvedText(asset.audioProxyPath, root);
  if (proxy && !failedProxies.has(proxy)) return { path: proxy, original, isProxy: proxy !== original };
  return original ? { path: original, isProxy: false } : undefined;
}

export interface ProgramMediaOptions {
  readonly quality: unknown;
  readonly failedProxies: ReadonlySet<string>;
  /** Processed sound files by clip id, used when the monitoring mode is "processed". */
  readonly processedFiles?: ReadonlyMap<string, string>;
}

function linked(a: Clip, b: Clip | undefined): boolean {
  return b !== undefined && a.linkGroupId !== undefined && a.linkGroupId !== null && a.linkGroupId === b.linkGroupId;
}

/** The media of the program at a frame. */
export function programMediaAt(document: MediaDocument, frame: number, options: ProgramMediaOptions): ProgramMedia {
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  const backgroundClip = visualClipsAt(document, frame)[0];
  const backgroundAsset = backgroundClip ? assets.get(backgroundClip.assetId) : undefined;
  const video = backgroundAsset?.type === 'video' ? videoFileFor(backgroundAsset, document, options.quality, options.failedProxies) : undefined;
  const sounding = clipsSoundingAt(document, frame);
  const audioClip = sounding.find((clip) => clip.id === backgroundClip?.id || linked(clip, backgroundClip)) ?? sounding[0];
  const audioAsset = audioClip ? assets.get(audioClip.assetId) : undefined;
  const processed = (clip: Clip) => options.processedFiles?.get(clip.id);
  const soundInVideo = audioClip !== undefined && audioClip.id === backgroundClip?.id && video !== undefined && !processed(audioClip);
  const sound = audioClip && audioAsset && !soundInVideo ? soundFileFor(audioAsset, document, options.failedProxies, processed(audioClip)) : undefined;
  const secondary: { clip: Clip; file: MediaFile }[] = [];
  for (const clip of sounding) {
    if (clip.id === audioClip?.id) continue;
    const asset = assets.get(clip.assetId);
    const file = asset ? soundFileFor(asset, document, options.failedProxies, processed(clip)) : undefined;
    if (file) secondary.push({ clip, file });
  }
  const nextSound = nextAudibleClip(document, frame + 1, audioClip?.id);
  const nextSoundAsset = nextSound ? assets.get(nextSound.assetId) : undefined;
  const nextSoundFile =
    nextSound && nextSoundAsset && isAudibleAsset(nextSoundAsset) && !sounding.includes(nextSound)
      ? soundFileFor(nextSoundAsset, document, options.failedProxies, processed(nextSound))
      : undefined;
  const nextVideoClip = nextVideoClipAfter(document, frame, backgroundClip?.id);
  const nextVideoAsset = nextVideoClip ? assets.get(nextVideoClip.assetId) : undefined;
  const nextVideoFile = nextVideoAsset ? videoFileFor(nextVideoAsset, document, options.quality, options.failedProxies) : undefined;
  return {
    backgroundClip,
    backgroundAsset,
    video,
    audioClip,
    audioAsset,
    soundInVideo,
    sound,
    secondary,
    nextAudio: nextSound && nextSoundFile ? { clip: nextSound, file: nextSoundFile } : undefined,
    nextVideo: nextVideoClip && nextVideoFile ? { clip: nextVideoClip, file: nextVideoFile } : undefined,
  };
}

/** The element time (seconds of the source file) that shows a clip at a timeline frame. */
export function clipMediaSeconds(clip: Clip, frame: number, fps: number): number {
  return framesToSeconds(clipSourceFrameAt(clip, frame), fps);
}

/** The timeline frame a clip shows when its element is at `seconds`. */
export function timelineFrameOfMedia(clip: Clip, seconds: number, fps: number): number {
  const sourceFrame = seconds * (fps > 0 ? fps : 30);
  const local = (sourceFrame - clip.sourceInFrame) / normalizeClipSpeed(clip.speed);
  return Math.min(clipEndFrame(clip) - 1, Math.max(clip.timelineStartFrame, Math.round(clip.timelineStartFrame + local)));
}

/** Whether the next video clip starts right where the current one ends (an adjacent cut). */
export function isAdjacent(current: Clip | undefined, next: Clip | undefined): boolean {
  return current !== undefined && next !== undefined && next.timelineStartFrame <= clipEndFrame(current);
}
