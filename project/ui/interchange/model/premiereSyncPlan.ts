// The sequence plan the "⇄ 同步 Pr" button sends to Premiere Pro: the media clips with their tracks,
// source ranges, speeds and volumes, the titles as one SRT text, and what could not go along. Pure.
import type { Clip } from '../../model/clip.ts';
import { clipEndFrame, normalizeClipSpeed } from '../../model/clipTiming.ts';
import { videoAssetHasAudio } from '../../model/assets.ts';
import { writeSrt } from '../../model/srt.ts';
import {
  assetOf,
  byStartThenId,
  clipLabel,
  clipVolume,
  fileNameSafe,
  hasMovedTransform,
  hasTransitions,
  hasVideoEffects,
  isEnabledClip,
  isNestedSequenceAsset,
  isTextClip,
  mediaFilePath,
  planCanvas,
  planFps,
  planMediaKind,
  PRODUCT_NAME,
  trackPlace,
  trackSkipReason,
  UNTITLED_NAME,
  type PlanMediaKind,
  type SkippedEntry,
  type SyncDocument,
} from './planParts.ts';

/** One media clip of the sequence; track indexes count from 0, −1 for none. */
export interface PremiereMediaEntry {
  readonly id: string;
  readonly label: string;
  readonly path: string;
  readonly mediaKind: PlanMediaKind;
  readonly timelineStartFrame: number;
  readonly timelineDurationFrames: number;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly sourceFps: number;
  readonly speed: number;
  readonly videoTrack: number;
  readonly audioTrack: number;
  readonly volume: number;
}

export interface PremiereSyncPlan {
  readonly schema: 1;
  readonly revision: string;
  readonly projectId: string;
  readonly sequenceName: string;
  readonly fps: number;
  readonly width: number;
  readonly height: number;
  readonly durationFrames: number;
  readonly videoTrackCount: number;
  readonly audioTrackCount: number;
  readonly clips: readonly PremiereMediaEntry[];
  readonly srt: string;
  readonly srtFileName: string;
  readonly skipped: readonly SkippedEntry[];
}

export const PREMIERE_SKIP = {
  missingAsset: '找不到素材',
  nested: '巢狀序列：Pr 沒有對應，先略過',
  notMedia: '不是實際的影音檔（文字卡、純色或生成畫面）',
  effects: '有特效、轉場或位置縮放，Pr 讀不懂，只帶過去時間與剪裁',
} as const;

/** The project name as a file name: characters no file system takes become "_"; ".srt" after it. */
export function srtFileNameOf(projectName: string): string {
  const safe = fileNameSafe(projectName);
  return `${safe === '' ? PRODUCT_NAME : safe}.srt`;
}

/** Frame ranges already taken on each audio index. */
class AudioLanes {
  private readonly lanes: [number, number][][] = [];

  reserve(index: number, start: number, end: number): void {
    (this.lanes[index] ??= []).push([start, end]);
  }

  /** The first index with nothing in [start, end), which is then reserved. */
  place(start: number, end: number): number {
    let index = 0;
    while ((this.lanes[index] ?? []).some(([from, to]) => from < end && start < to)) index += 1;
    this.reserve(index, start, end);
    return index;
  }
}

export interface PremierePlanOptions {
  readonly revision?: string;
  readonly now?: () => number;
}

export function buildPremiereSyncPlan(document: SyncDocument, options: PremierePlanOptions = {}): PremiereSyncPlan {
  const fps = planFps(document.fps);
  const { width, height } = planCanvas(document);
  const clips = document.clips.filter(isEnabledClip).sort(byStartThenId);
  const lanes = new AudioLanes();
  for (const clip of clips) {
    const place = trackPlace(clip.trackId);
    if (place?.kind === 'audio') lanes.reserve(place.number - 1, clip.timelineStartFrame, clipEndFrame(clip));
  }
  const entries: PremiereMediaEntry[] = [];
  const titles: Clip[] = [];
  const skipped: SkippedEntry[] = [];
  let altered = 0;
  for (const clip of clips) {
    if (isTextClip(clip)) {
      if (clip.text.trim() !== '') titles.push(clip);
      continue;
    }
    const asset = assetOf(document, clip);
    const label = clipLabel(clip, asset);
    const skip = (reason: string) => skipped.push({ label, reason });
    if (!asset) {
      skip(PREMIERE_SKIP.missingAsset);
      continue;
    }
    if (isNestedSequenceAsset(asset)) {
      skip(PREMIERE_SKIP.nested);
      continue;
    }
    const mediaKind = planMediaKind(asset);
    const path = mediaFilePath(asset, document.projectRootPath);
    if (!mediaKind || path === undefined) {
      skip(PREMIERE_SKIP.notMedia);
      continue;
    }
    const place = trackPlace(clip.trackId);
    if (!place) {
      skip(trackSkipReason(clip.trackId));
      continue;
    }
    const start = clip.timelineStartFrame;
    const end = clipEndFrame(clip);
    let videoTrack = -1;
    let audioTrack = -1;
    if (place.kind === 'audio') {
      audioTrack = place.number - 1;
    } else {
      videoTrack = place.number - 1;
      if (videoAssetHasAudio(asset) && clip.audioDetached !== true) audioTrack = lanes.place(start, end);
    }
    if (hasVideoEffects(clip) || hasTransitions(clip) || hasMovedTransform(clip)) altered += 1;
    entries.push({
      id: clip.id,
      label,
      path,
      mediaKind,
      timelineStartFrame: start,
      timelineDurationFrames: Math.max(1, end - start),
      sourceInFrame: clip.sourceInFrame,
      sourceOutFrame: clip.sourceOutFrame,
      sourceFps: fps,
      speed: normalizeClipSpeed(clip.speed),
      videoTrack,
      audioTrack,
      volume: clipVolume(clip),
    });
  }
  if (altered > 0) skipped.push({ label: `${altered} 個片段`, reason: PREMIERE_SKIP.effects });
  const lastEnd = Math.max(0, ...entries.map((entry) => entry.timelineStartFrame + entry.timelineDurationFrames), ...titles.map(clipEndFrame));
  const name = document.name.trim();
  return {
    schema: 1,
    revision: options.revision ?? String((options.now ?? Date.now)()),
    projectId: document.id,
    sequenceName: `${PRODUCT_NAME}｜${name === '' ? UNTITLED_NAME : name}`,
    fps,
    width,
    height,
    durationFrames: lastEnd,
    videoTrackCount: Math.max(1, ...entries.map((entry) => entry.videoTrack + 1)),
    audioTrackCount: Math.max(1, ...entries.map((entry) => entry.audioTrack + 1)),
    clips: entries,
    srt: writeSrt(titles, fps),
    srtFileName: srtFileNameOf(document.name),
    skipped,
  };
}
