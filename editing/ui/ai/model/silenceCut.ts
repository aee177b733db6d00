// The silence cut of the AI workbench: which clips are heard, where nobody speaks (from each clip's
// loudness windows, padded around speech), and the command that removes those stretches from every
// track at once.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipTimelineFrames, normalizeClipSpeed } from '../../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { audioSourceClips } from '../../../../project/ui/audio/audioLeveling.ts';
import type { AudioAnalysis } from '../../../../project/ui/audio/audioLeveling.ts';

export interface SilencePreset {
  readonly id: 'standard' | 'tight';
  readonly label: string;
  readonly hint: string;
  readonly minSilenceSeconds: number;
  readonly paddingSeconds: number;
}

export const SILENCE_PRESETS: readonly SilencePreset[] = [
  { id: 'standard', label: '標準', hint: '剪掉 0.6 秒以上的停頓，保留自然換氣', minSilenceSeconds: 0.6, paddingSeconds: 0.15 },
  { id: 'tight', label: '緊湊', hint: '剪掉 0.35 秒以上的停頓，節奏比較快', minSilenceSeconds: 0.35, paddingSeconds: 0.08 },
];

export type FrameRange = readonly [number, number];

export interface SilencePreview {
  readonly ranges: readonly FrameRange[];
  readonly frames: number;
  readonly clipCount: number;
  readonly preset: SilencePreset['id'];
}

export interface AnalysedClip {
  readonly clip: Clip;
  readonly analysis: AudioAnalysis;
}

/** "s.ss秒" under a minute, else "m分s.ss秒". */
export function formatFramesAsDuration(frames: number, fps: number): string {
  const seconds = frames / fps;
  if (seconds < 60) return `${seconds.toFixed(2)}秒`;
  return `${Math.floor(seconds / 60)}分${(seconds % 60).toFixed(2)}秒`;
}

/** The heard clips to analyse: the selected ones, else those on V1 and A1. */
export function speechClipsForSilence(project: ProjectDocument, selectedIds: readonly string[]): readonly Clip[] {
  const heard = audioSourceClips(project)
    .filter((entry) => entry.track.muted !== true)
    .map((entry) => entry.clip);
  const selected = heard.filter((clip) => selectedIds.includes(clip.id));
  return selected.length > 0 ? selected : heard.filter((clip) => clip.trackId === 'v1' || clip.trackId === 'a1');
}

/** Spans with end > start, sorted, those touching merged. */
export function mergeSpans(spans: readonly FrameRange[]): FrameRange[] {
  const merged: [number, number][] = [];
  for (const [start, end] of spans.filter(([a, b]) => b > a).sort((a, b) => a[0] - b[0])) {
    const last = merged[merged.length - 1];
    if (last && start <= last[1]) last[1] = Math.max(last[1], end);
    else merged.push([start, end]);
  }
  return merged;
}

function voiceThresholdDb(analysis: AudioAnalysis): number {
  if (analysis.activeRmsDb === null || !Number.isFinite(analysis.activeRmsDb)) return -45;
  return Math.min(-30, Math.max(-50, analysis.activeRmsDb - 20));
}

/** The stretches without speech, in whole timeline frames, at least the preset's minimum long. */
export function findSilenceRanges(clips: readonly AnalysedClip[], fps: number, preset: SilencePreset): readonly FrameRange[] {
  if (clips.length === 0 || !(fps > 0)) return [];
  const pad = preset.paddingSeconds * fps;
  const minimum = preset.minSilenceSeconds * fps;
  const covered = mergeSpans(clips.map(({ clip }) => [clip.timelineStartFrame, clip.timelineStartFrame + clipTimelineFrames(clip)]));
  const voicedRaw: FrameRange[] = [];
  for (const { clip, analysis } of clips) {
    const start = clip.timelineStartFrame;
    const end = start + clipTimelineFrames(clip);
    const speed = normalizeClipSpeed(clip.speed);
    const threshold = voiceThresholdDb(analysis);
    for (const window of analysis.windows) {
      if (!(window.rmsDb >= threshold)) continue;
      voicedRaw.push([Math.max(start, start + (window.start * fps) / speed - pad), Math.min(end, start + (window.end * fps) / speed + pad)]);
    }
  }
  const voiced = mergeSpans(voicedRaw);
  const silences: FrameRange[] = [];
  for (const [from, to] of covered) {
    let cursor = from;
    for (const [a, b] of voiced) {
      if (b <= cursor || a >= to) continue;
      if (a > cursor) silences.push([cursor, Math.min(a, to)]);
      cursor = Math.max(cursor, b);
    }
    if (cursor < to) silences.push([cursor, to]);
  }
  return silences.map(([a, b]) => [Math.ceil(a), Math.floor(b)] as const).filter(([a, b]) => b - a >= Math.max(1, minimum));
}

/**
 * The cut of a preview: every track of the project is named, so titles and captions on the upper
 * tracks move with the picture and sound (a locked track makes the command refuse). The command id
 * is fixed by the caller for the preview, so a retry after a time-out is recognised by the bus
 * instead of cutting a second time.
 */
export function silenceCutCommand(project: ProjectDocument, preview: SilencePreview, commandId: string) {
  return { id: commandId, type: 'ripple_delete_ranges', ranges: preview.ranges.map(([a, b]) => [a, b]), trackIds: project.tracks.map((track) => track.id) };
}
