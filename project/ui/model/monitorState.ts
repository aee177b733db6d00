// What the monitor shows and whether it may play: the source asset in source mode, or the timeline
// at the playhead with the clip that represents it.
import type { Asset } from './assets.ts';
import type { Clip } from './clip.ts';
import { sequenceEndFrame } from './clipTiming.ts';
import { isFiniteNumber } from './records.ts';
import { clipsSoundingAt, visualClipsAt } from './mediaPaths.ts';
import type { Track } from './tracks.ts';

export interface PlaybackIntent {
  readonly isPlaying: boolean;
  readonly playbackRate: number;
}

export interface MonitorSource {
  readonly mode: 'timeline' | 'source';
  readonly assetId?: string;
  readonly frame?: number;
}

export interface MonitorPlayback {
  readonly isPlaying: boolean;
  readonly canPlayMedia: boolean;
  readonly activeFrame: number;
  readonly activeDurationFrames: number;
  readonly playbackRate: number;
  readonly previewClipId?: string;
  readonly previewAssetId?: string;
}

interface MonitorDocument {
  readonly fps: number;
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

function clampFrame(frame: number, length: number): number {
  const whole = Number.isFinite(frame) ? frame : 0;
  return Math.min(Math.max(0, length), Math.max(0, whole));
}

/** Derives the monitor's playback state from the document, the wanted playback and the playhead. */
export function derivePlaybackState(document: MonitorDocument, intent: PlaybackIntent, playheadFrame: number, monitor: MonitorSource): MonitorPlayback {
  if (monitor.mode === 'source') {
    const asset = document.assets.find((candidate) => candidate.id === monitor.assetId);
    const length = isFiniteNumber(asset?.durationFrames) && asset.durationFrames > 0 ? asset.durationFrames : Math.round(document.fps * 5);
    const playable = !!asset && asset.path !== '' && (asset.type === 'video' || asset.type === 'audio');
    return {
      isPlaying: intent.isPlaying && playable,
      canPlayMedia: playable,
      activeFrame: clampFrame(monitor.frame ?? playheadFrame, length),
      activeDurationFrames: length,
      playbackRate: intent.playbackRate,
      previewAssetId: asset?.id,
    };
  }
  const end = sequenceEndFrame(document.clips);
  const activeFrame = clampFrame(playheadFrame, end);
  const running = intent.isPlaying && end > 0 && activeFrame < end;
  const clip = visualClipsAt(document, activeFrame)[0] ?? clipsSoundingAt(document, activeFrame)[0];
  return {
    isPlaying: running,
    canPlayMedia: end > 0,
    activeFrame,
    activeDurationFrames: end,
    playbackRate: running ? intent.playbackRate : 1,
    previewClipId: clip?.id,
    previewAssetId: clip?.assetId,
  };
}
