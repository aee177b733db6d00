// Levelling and ducking from loudness analyses: the level plug-in that brings a clip's speech to a
// target level, the ducking plug-in whose curve lowers music wherever speech is heard on another
// track, the edits of that curve, and the key that tells whether anything an analysis depended on
// has changed since.
import type { Asset } from '../model/assets.ts';
import { videoAssetHasAudio } from '../model/assets.ts';
import type { Clip } from '../model/clip.ts';
import { clipTimelineFrames, type ClipTimingFields } from '../model/clipTiming.ts';
import type { ProjectDocument } from '../model/document.ts';
import { clipAudioIsSeparate } from '../model/linkedAudio.ts';
import { clamp, isFiniteNumber, isRecord } from '../model/records.ts';
import type { Track } from '../model/tracks.ts';
import { normalizeAudioPlugins, pluginGainDbAt, type AudioPluginInstance } from './audioPlugins.ts';

/** One tenth-of-a-second window of an analysis. */
export interface AnalysisWindow {
  readonly start: number;
  readonly end: number;
  readonly rmsDb: number;
}

/** The loudness of one stretch of media, as the analysis command answers it. */
export interface AudioAnalysis {
  readonly windows: readonly AnalysisWindow[];
  readonly peakDb: number;
  readonly activeRmsDb: number | null;
  readonly duration: number;
}

export type SpeechRange = readonly [number, number];

type LevelDocument = Pick<ProjectDocument, 'id' | 'fps' | 'clips' | 'tracks' | 'assets' | 'projectRootPath'>;

export interface SoundClipEntry {
  readonly clip: Clip;
  readonly asset: Asset;
  readonly track: Track;
}

function speedOf(clip: { readonly speed?: unknown }): number {
  return isFiniteNumber(clip.speed) && clip.speed > 0 ? clip.speed : 1;
}

/** The clips that carry sound, each with its asset and track. */
export function audioSourceClips(document: Pick<ProjectDocument, 'clips' | 'tracks' | 'assets'>): readonly SoundClipEntry[] {
  const entries: SoundClipEntry[] = [];
  for (const clip of document.clips) {
    const asset = document.assets.find((candidate) => candidate.id === clip.assetId);
    const track = document.tracks.find((candidate) => candidate.id === clip.trackId);
    if (!asset || !track || clip.disabled === true || (typeof clip.text === 'string' && clip.text !== '')) continue;
    const sounds = asset.type === 'audio' || (videoAssetHasAudio(asset) && !clipAudioIsSeparate(document, clip));
    if (sounds) entries.push({ clip, asset, track });
  }
  return entries;
}

function withoutAnalysisKeys(audio: unknown): unknown {
  if (!isRecord(audio)) return audio ?? null;
  return { ...audio, plugins: normalizeAudioPlugins(audio.plugins).map(({ analysisKey: _key, ...rest }) => rest) };
}

/** One text of everything an analysis of these clips depends on: equal texts mean nothing relevant changed. */
export function audioAnalysisKey(document: LevelDocument, clips: readonly Clip[]): string {
  return JSON.stringify({
    id: document.id,
    projectRootPath: document.projectRootPath ?? null,
    fps: document.fps,
    clips: clips.map((clip) => {
      const asset = document.assets.find((candidate) => candidate.id === clip.assetId);
      return {
        id: clip.id,
        assetId: clip.assetId,
        trackId: clip.trackId,
        sourceInFrame: clip.sourceInFrame,
        sourceOutFrame: clip.sourceOutFrame,
        timelineStartFrame: clip.timelineStartFrame,
        timelineDurationFrames: clip.timelineDurationFrames ?? null,
        speed: clip.speed ?? null,
        audio: withoutAnalysisKeys(clip.audio),
        motion: clip.motion ?? null,
        asset: asset ? { path: asset.path, sourcePath: asset.sourcePath ?? null, durationFrames: asset.durationFrames, fps: asset.fps } : null,
      };
    }),
    tracks: document.tracks.map((track) => ({ id: track.id, locked: track.locked ?? false, muted: track.muted ?? false, solo: track.solo })),
  });
}

/** The source stretch of a clip to analyse, in seconds. */
export function analysisRangeFor(clip: Clip, fps: number): { readonly startSeconds: number; readonly durationSeconds: number } {
  return {
    startSeconds: clip.sourceInFrame / fps,
    durationSeconds: Math.min((clip.sourceOutFrame - clip.sourceInFrame) / fps, (clipTimelineFrames(clip) * speedOf(clip)) / fps),
  };
}

export const NO_SPEECH_FOR_LEVEL = '這段沒有足夠的有聲內容，沒有變更音量。';

/** A level plug-in bringing the speech to the target, keeping the source's peak at or below −1 dBFS. */
export function levelPluginFromAnalysis(analysis: AudioAnalysis, key: string, targetDb: number): AudioPluginInstance | { readonly error: string } {
  if (analysis.activeRmsDb === null) return { error: NO_SPEECH_FOR_LEVEL };
  const gain = Math.max(-60, Math.min(24, targetDb - analysis.activeRmsDb, -1 - analysis.peakDb));
  return { id: 'korvel.audio.level', version: 1, enabled: true, gainDb: gain, points: [], analysisKey: key };
}

/** The timeline ranges where a clip's windows are at or above the threshold. */
export function speechRangesFromAnalysis(analysis: AudioAnalysis, clip: Clip, fps: number, thresholdDb: number): readonly SpeechRange[] {
  const speed = speedOf(clip);
  const clipEnd = clip.timelineStartFrame + clipTimelineFrames(clip);
  const ranges: SpeechRange[] = [];
  for (const window of analysis.windows) {
    if (!(window.rmsDb >= thresholdDb)) continue;
    const start = clip.timelineStartFrame + (window.start * fps) / speed;
    const end = Math.min(clipEnd, clip.timelineStartFrame + (window.end * fps) / speed);
    if (end > start) ranges.push([start, end]);
  }
  return ranges;
}

/** A ducking plug-in: the music lowered by the depth over every speech range, with ramps before and after. */
export function duckPluginFromRanges(
  ranges: readonly SpeechRange[],
  musicClip: Clip,
  fps: number,
  depthDb: number,
  attackSeconds: number,
  releaseSeconds: number,
  key: string,
  referenceTrackId: string,
): AudioPluginInstance {
  const attack = Math.max(1, attackSeconds * fps);
  const release = Math.max(1, releaseSeconds * fps);
  const length = clipTimelineFrames(musicClip);
  const depth = -Math.abs(depthDb);
  const merged: [number, number][] = [];
  for (const [start, end] of [...ranges].sort((a, b) => a[0] - b[0])) {
    const last = merged[merged.length - 1];
    if (last && start <= last[1] + attack + release) last[1] = Math.max(last[1], end);
    else merged.push([start, end]);
  }
  const points: [number, number][] = [
    [0, 0],
    [length, 0],
  ];
  for (const [rangeStart, rangeEnd] of merged) {
    const s = rangeStart - musicClip.timelineStartFrame;
    const e = rangeEnd - musicClip.timelineStartFrame;
    if (e + release <= 0 || s - attack >= length) continue;
    const shape = (frame: number): number => {
      if (frame <= s - attack || frame >= e + release) return 0;
      if (frame < s) return (depth * (frame - (s - attack))) / attack;
      if (frame <= e) return depth;
      return depth * (1 - (frame - e) / release);
    };
    points.push([0, shape(0)], [length, shape(length)]);
    for (const corner of [
      [s - attack, 0],
      [s, depth],
      [e, depth],
      [e + release, 0],
    ] as const) {
      if (corner[0] > 0 && corner[0] < length) points.push([corner[0], corner[1]]);
    }
  }
  const lowest = new Map<number, number>();
  for (const [frame, db] of points) lowest.set(frame, Math.min(lowest.get(frame) ?? 0, db) + 0);
  return {
    id: 'korvel.audio.duck',
    version: 1,
    enabled: true,
    gainDb: 0,
    points: [...lowest.entries()].sort((a, b) => a[0] - b[0]).map(([frame, db]) => [frame, db] as const),
    analysisKey: key,
    referenceTrackId,
    anchorSourceInFrame: musicClip.sourceInFrame,
    anchorSpeed: speedOf(musicClip),
  };
}

const SPEECH_NAME = /旁白|人聲|口白|講話|voice|vo\b|narrat/i;
const MUSIC_NAME = /配樂|音樂|音效|music|bgm|sfx/i;

/** The track whose speech should drive the ducking of a music clip. */
export function chooseDuckReferenceTrack(
  document: Pick<ProjectDocument, 'clips' | 'tracks' | 'assets'>,
  musicClip: Clip | undefined,
  candidateTrackIds: readonly string[],
): string {
  const first = candidateTrackIds[0] ?? '';
  if (!musicClip || candidateTrackIds.length === 0) return first;
  const musicStart = musicClip.timelineStartFrame;
  const musicEnd = musicStart + clipTimelineFrames(musicClip);
  const sounds = audioSourceClips(document);
  let best = first;
  let bestScore = 0;
  for (const trackId of candidateTrackIds) {
    const track = document.tracks.find((candidate) => candidate.id === trackId);
    let overlap = 0;
    for (const { clip } of sounds) {
      if (clip.trackId !== trackId) continue;
      const start = Math.max(musicStart, clip.timelineStartFrame);
      const end = Math.min(musicEnd, clip.timelineStartFrame + clipTimelineFrames(clip));
      overlap += Math.max(0, end - start);
    }
    if (overlap <= 0) continue;
    const name = track?.name ?? '';
    const nameWeight = SPEECH_NAME.test(name) ? 10 : MUSIC_NAME.test(name) ? 0.2 : 1;
    const score = overlap * nameWeight * (track?.type === 'audio' ? 1.5 : 1);
    if (score > bestScore) {
      best = trackId;
      bestScore = score;
    }
  }
  return best;
}

type CurveClip = ClipTimingFields;

function finite(...values: readonly number[]): boolean {
  return values.every((value) => Number.isFinite(value));
}

/** The curve with its points as absolute source frames (anchor 0, speed 1). */
export function duckCurveToSource(plugin: AudioPluginInstance): AudioPluginInstance {
  const anchor = plugin.anchorSourceInFrame ?? 0;
  const speed = plugin.anchorSpeed ?? 1;
  return { ...plugin, points: plugin.points.map(([frame, db]) => [anchor + frame * speed, db] as const), anchorSourceInFrame: 0, anchorSpeed: 1 };
}

/** The curve's points as frames of the clip, with their index. */
export function duckCurveDisplayPoints(plugin: AudioPluginInstance, clip: CurveClip): readonly { readonly index: number; readonly frame: number; readonly db: number }[] {
  const speed = speedOf(clip);
  return duckCurveToSource(plugin).points.map(([frame, db], index) => ({ index, frame: (frame - clip.sourceInFrame) / speed, db }));
}

/** The clip's curve over its length: the ends and the points in between, as [clip frame, dB]. */
export function duckCurvePolyline(plugin: AudioPluginInstance, clip: CurveClip): readonly (readonly [number, number])[] {
  const source = duckCurveToSource(plugin);
  const speed = speedOf(clip);
  const length = clipTimelineFrames(clip);
  const inner = duckCurveDisplayPoints(plugin, clip)
    .filter((point) => point.frame > 0 && point.frame < length)
    .map((point) => [point.frame, point.db] as const);
  return [[0, pluginGainDbAt(source, clip.sourceInFrame)], ...inner, [length, pluginGainDbAt(source, clip.sourceInFrame + length * speed)]];
}

/** The point moved to a clip frame and level, kept between its neighbours and within the clip. */
export function moveDuckPoint(plugin: AudioPluginInstance, clip: CurveClip, index: number, frame: number, db: number): AudioPluginInstance {
  if (!finite(index, frame, db)) return plugin;
  const source = duckCurveToSource(plugin);
  const points = source.points;
  if (index < 0 || index >= points.length || !Number.isInteger(index)) return plugin;
  const speed = speedOf(clip);
  const clipEnd = clip.sourceInFrame + clipTimelineFrames(clip) * speed;
  const low = Math.max(index > 0 ? points[index - 1]![0] + 0.001 : -Infinity, clip.sourceInFrame);
  const high = Math.min(index < points.length - 1 ? points[index + 1]![0] - 0.001 : Infinity, clipEnd);
  if (low > high) return plugin;
  const next = points.slice();
  next[index] = [clamp(clip.sourceInFrame + Math.round(frame) * speed, low, high), clamp(db, -60, 0)];
  return { ...source, points: next };
}

/** A point added at a clip frame (replacing one of the same frame). */
export function addDuckPoint(plugin: AudioPluginInstance, clip: CurveClip, frame: number, db: number): AudioPluginInstance {
  if (!finite(frame, db)) return plugin;
  const source = duckCurveToSource(plugin);
  const sourceFrame = clip.sourceInFrame + clamp(Math.round(frame), 0, clipTimelineFrames(clip)) * speedOf(clip);
  const points = source.points.filter(([existing]) => existing !== sourceFrame);
  points.push([sourceFrame, clamp(db, -60, 0)]);
  points.sort((a, b) => a[0] - b[0]);
  return { ...source, points };
}

/** The point removed, unless the curve would keep fewer than two. */
export function removeDuckPoint(plugin: AudioPluginInstance, index: number): AudioPluginInstance {
  if (!Number.isFinite(index) || index < 0 || index >= plugin.points.length || plugin.points.length <= 2) return plugin;
  return { ...plugin, points: plugin.points.filter((_, at) => at !== index) };
}
