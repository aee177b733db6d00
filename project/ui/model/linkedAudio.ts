// Whether a video clip's sound already lives on a separate, linked audio clip.
import type { Track } from './tracks.ts';

interface LinkedClip {
  readonly id: string;
  readonly assetId: string;
  readonly trackId: string;
  readonly linkGroupId?: unknown;
  readonly audioDetached?: unknown;
}

interface LinkedDocument<C extends LinkedClip> {
  readonly clips: readonly C[];
  readonly tracks: readonly Track[];
}

function hasLinkGroup(clip: LinkedClip): boolean {
  return clip.linkGroupId !== undefined && clip.linkGroupId !== null;
}

/** Keys of (link group, asset) pairs that have a clip on a sound track. */
function soundPartners<C extends LinkedClip>(document: LinkedDocument<C>): Set<string> {
  const soundTracks = new Set(document.tracks.filter((track) => track.type === 'audio').map((track) => track.id));
  const partners = new Set<string>();
  for (const clip of document.clips) {
    if (soundTracks.has(clip.trackId) && hasLinkGroup(clip)) partners.add(JSON.stringify([clip.linkGroupId, clip.assetId]));
  }
  return partners;
}

/** True when the clip is marked detached, or a clip of its link group and asset lies on a sound track. */
export function clipAudioIsSeparate<C extends LinkedClip>(document: LinkedDocument<C>, clip: LinkedClip): boolean {
  if (clip.audioDetached === true) return true;
  if (!hasLinkGroup(clip)) return false;
  const soundTracks = new Set(document.tracks.filter((track) => track.type === 'audio').map((track) => track.id));
  return document.clips.some(
    (other) => other.id !== clip.id && soundTracks.has(other.trackId) && other.linkGroupId === clip.linkGroupId && other.assetId === clip.assetId,
  );
}

/** Every clip on a video track whose sound is separate gets `audioDetached` true; others stay as they are. */
export function markDetachedAudio<C extends LinkedClip, D extends LinkedDocument<C>>(document: D): D {
  const partners = soundPartners(document);
  if (partners.size === 0) return document;
  const videoTracks = new Set(document.tracks.filter((track) => track.type === 'video').map((track) => track.id));
  let changed = false;
  const clips = document.clips.map((clip) => {
    const separate = videoTracks.has(clip.trackId) && clip.audioDetached !== true && hasLinkGroup(clip) && partners.has(JSON.stringify([clip.linkGroupId, clip.assetId]));
    if (!separate) return clip;
    changed = true;
    return { ...clip, audioDetached: true };
  });
  return changed ? { ...document, clips } : document;
}
