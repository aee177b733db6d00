// The audio studio's pure part: its tools, the tone presets, the targets of an analysis and the
// preview of the plug-ins a finished analysis gives, recomputed from the latest document.
import {
  audioAnalysisKey,
  audioSourceClips,
  duckPluginFromRanges,
  levelPluginFromAnalysis,
  speechRangesFromAnalysis,
  type AudioAnalysis,
  type SoundClipEntry,
} from '../../../../project/ui/audio/audioLeveling.ts';
import {
  denoiseSummary,
  fxSummary,
  removeClipAudioPlugin,
  setClipAudioPlugin,
  stemsSummary,
  type AudioPluginId,
  type AudioPluginInstance,
  type ToneSettings,
} from '../../../../project/ui/audio/audioPlugins.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipTimelineFrames } from '../../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';

export type AudioStudioTool = 'level' | 'duck' | 'voice' | 'tone' | 'fx' | 'stems' | 'denoise';
export type AudioStudioScope = 'clip' | 'selected' | 'track';

export const AUDIO_STUDIO_TOOLS: readonly { readonly tool: AudioStudioTool; readonly label: string; readonly pluginId: AudioPluginId }[] = [
  { tool: 'level', label: '音量一致', pluginId: 'korvel.audio.level' },
  { tool: 'duck', label: '配樂退後', pluginId: 'korvel.audio.duck' },
  { tool: 'voice', label: '人聲清楚', pluginId: 'korvel.audio.voice' },
  { tool: 'tone', label: '等化／壓縮', pluginId: 'korvel.audio.tone' },
  { tool: 'fx', label: '聲音效果', pluginId: 'korvel.audio.fx' },
  { tool: 'stems', label: '人聲分離', pluginId: 'korvel.audio.stems' },
  { tool: 'denoise', label: '說話降噪', pluginId: 'korvel.audio.denoise' },
];

/** The tool that edits a plug-in id; none for other ids. */
export function audioStudioToolFor(pluginId: string): AudioStudioTool | undefined {
  return AUDIO_STUDIO_TOOLS.find((entry) => entry.pluginId === pluginId)?.tool;
}

export const TONE_PRESETS: readonly { readonly id: string; readonly label: string; readonly tone: ToneSettings }[] = [
  { id: 'flat', label: '原音', tone: { low: 0, mid: 0, high: 0, compress: 0 } },
  { id: 'warm', label: '人聲溫暖', tone: { low: 3, mid: -1, high: 0, compress: 35 } },
  { id: 'bright', label: '人聲清亮', tone: { low: -2, mid: 2, high: 3, compress: 35 } },
  { id: 'radio', label: 'Podcast 廣播感', tone: { low: 2, mid: 1, high: 2, compress: 65 } },
  { id: 'muffled', label: '去悶', tone: { low: -3, mid: 0, high: 4, compress: 0 } },
];

/** A number field's range. */
export interface FieldRange {
  readonly label: string;
  readonly min: number;
  readonly max: number;
  readonly step: number;
}
export const FIELD_TARGET: FieldRange = { label: '目標平均音量（dBFS）', min: -40, max: -8, step: 1 };
export const FIELD_DEPTH: FieldRange = { label: '降低音量（dB）', min: 0, max: 40, step: 1 };
export const FIELD_ATTACK: FieldRange = { label: '提前降低（秒）', min: 0.02, max: 3, step: 0.05 };
export const FIELD_RELEASE: FieldRange = { label: '恢復時間（秒）', min: 0.05, max: 5, step: 0.05 };
export const FIELD_THRESHOLD: FieldRange = { label: '有聲門檻（dBFS）', min: -70, max: -10, step: 1 };

/** The value a field's text gives on leaving it: the last value for empty text, else the number clamped. */
export function committedFieldValue(text: string, last: number, range: FieldRange): number {
  if (text.trim() === '') return last;
  const value = Number(text);
  if (!Number.isFinite(value)) return last;
  return Math.min(range.max, Math.max(range.min, value));
}

export interface LevelSettings {
  readonly targetDb: number;
  readonly depthDb: number;
  readonly attackSeconds: number;
  readonly releaseSeconds: number;
  readonly thresholdDb: number;
}
export const DEFAULT_LEVEL_SETTINGS: LevelSettings = { targetDb: -20, depthDb: 12, attackSeconds: 0.15, releaseSeconds: 0.6, thresholdDb: -38 };

type StudioDocument = Pick<ProjectDocument, 'id' | 'fps' | 'clips' | 'tracks' | 'assets' | 'projectRootPath'>;

/** The sound clips a run works on: on unlocked tracks, matching the scope. */
export function analysisTargets(document: StudioDocument, current: SoundClipEntry, scope: AudioStudioScope, selectedIds: readonly string[]): readonly SoundClipEntry[] {
  return audioSourceClips(document).filter(({ clip, track }) => {
    if (track.locked === true) return false;
    if (scope === 'selected') return selectedIds.includes(clip.id);
    if (scope === 'track') return clip.trackId === current.clip.trackId;
    return clip.id === current.clip.id;
  });
}

/** The tracks that may hold the speech ducking listens to: other, unmuted tracks with sound clips. */
export function speechTrackCandidates(document: StudioDocument, current: SoundClipEntry): readonly string[] {
  const sounds = audioSourceClips(document);
  return document.tracks
    .filter((track) => track.id !== current.clip.trackId && track.muted !== true && sounds.some(({ clip }) => clip.trackId === track.id))
    .map((track) => track.id);
}

/** A finished analysis, kept until it is applied or anything it depended on changes. */
export interface StudioAnalysisResult {
  readonly key: string;
  readonly tool: 'level' | 'duck';
  readonly targetIds: readonly string[];
  readonly dependencyIds: readonly string[];
  readonly analysed: readonly { readonly clipId: string; readonly analysis: AudioAnalysis }[];
  readonly speechTrackId: string;
}

/** Whether a result still holds for the document: its clips all exist and nothing they depend on changed. */
export function resultIsValid(document: StudioDocument, result: StudioAnalysisResult): boolean {
  const clips = result.dependencyIds.map((id) => document.clips.find((clip) => clip.id === id));
  if (clips.some((clip) => clip === undefined)) return false;
  return audioAnalysisKey(document, clips as NonNullable<(typeof clips)[number]>[]) === result.key;
}

export interface PreviewEntry {
  readonly clipId: string;
  readonly label: string;
  readonly plugin: AudioPluginInstance;
  readonly text: string;
}

/** The plug-in each target clip would get from the result with the current settings. */
export function previewPlugins(document: StudioDocument, result: StudioAnalysisResult, settings: LevelSettings): readonly PreviewEntry[] {
  const entries: PreviewEntry[] = [];
  const clipOf = (id: string) => document.clips.find((clip) => clip.id === id);
  if (result.tool === 'level') {
    for (const { clipId, analysis } of result.analysed) {
      const clip = clipOf(clipId);
      const plugin = levelPluginFromAnalysis(analysis, result.key, settings.targetDb);
      if (!clip || 'error' in plugin) continue;
      entries.push({ clipId, label: clip.label, plugin, text: `${plugin.gainDb >= 0 ? '+' : ''}${plugin.gainDb.toFixed(1)} dB` });
    }
    return entries;
  }
  const ranges = result.analysed.flatMap(({ clipId, analysis }) => {
    const clip = clipOf(clipId);
    return clip ? speechRangesFromAnalysis(analysis, clip, document.fps, settings.thresholdDb) : [];
  });
  for (const id of result.targetIds) {
    const clip = clipOf(id);
    if (!clip) continue;
    const plugin = duckPluginFromRanges(ranges, clip, document.fps, settings.depthDb, settings.attackSeconds, settings.releaseSeconds, result.key, result.speechTrackId);
    entries.push({ clipId: id, label: clip.label, plugin, text: `${plugin.points.length} 個音量控制點` });
  }
  return entries;
}

/** "分析完成，尚未套用。" with the count of clips whose analysis found no usable sound. */
export function analysisDoneText(result: StudioAnalysisResult): string {
  const silent = result.analysed.filter(({ analysis }) => analysis.activeRmsDb === null).length;
  return `分析完成，尚未套用。${silent > 0 ? ` ${silent} 段沒有可用的有聲內容。` : ''}`;
}

/** A signed level with one decimal: "+3.0", "-12.5". */
const signedDb = (db: number, decimals = 1) => `${db >= 0 ? '+' : ''}${db.toFixed(decimals)}`;

/** The line under a stored plug-in's name in the applied list. */
export function appliedPluginSummary(plugin: AudioPluginInstance): string {
  switch (plugin.id) {
    case 'korvel.audio.level':
      return `${plugin.gainDb.toFixed(1)} dB`;
    case 'korvel.audio.tone': {
      const tone = plugin.tone ?? { low: 0, mid: 0, high: 0, compress: 0 };
      const bands = `低音 ${signedDb(tone.low)} · 中音 ${signedDb(tone.mid)} · 高音 ${signedDb(tone.high)} dB`;
      return tone.compress !== 0 ? `${bands} · 壓縮 ${tone.compress}%` : bands;
    }
    case 'korvel.audio.fx':
      return fxSummary(plugin.fx);
    case 'korvel.audio.stems':
      return stemsSummary(plugin.stems);
    case 'korvel.audio.denoise':
      return denoiseSummary(plugin.denoise);
    case 'korvel.audio.voice': {
      const voice = plugin.voice ?? { profile: 'indoor', amount: 40, mix: 1 };
      return `${voice.profile === 'outdoor' ? '戶外 Vlog' : '室內對話'} · 清理 ${voice.amount}% · 處理聲 ${Math.round(voice.mix * 100)}%`;
    }
    case 'korvel.audio.duck':
      return '已儲存避讓曲線；人聲時間改動後請重新分析。';
  }
}

/** The drawing of the ducking curve editor: 600×180 with 18-unit margins. */
export const DUCK_EDITOR = { width: 600, height: 180, margin: 18, plotWidth: 564, plotHeight: 144 } as const;

/** The editor's scales for a clip of `length` frames whose deepest point is `deepestDb` (≤ 0). */
export function duckEditorScale(length: number, deepestDb: number): { readonly frames: number; readonly depth: number } {
  return { frames: Math.max(1, length), depth: Math.max(18, -Math.min(0, deepestDb)) };
}

/** Where a clip frame and level sit in the editor's drawing. */
export function duckEditorPosition(frame: number, db: number, scale: { readonly frames: number; readonly depth: number }): { readonly x: number; readonly y: number } {
  return {
    x: DUCK_EDITOR.margin + (frame / scale.frames) * DUCK_EDITOR.plotWidth,
    y: DUCK_EDITOR.margin - (db / scale.depth) * DUCK_EDITOR.plotHeight,
  };
}

/** The clip frame and level under a point of the editor's drawing (the inverse of `duckEditorPosition`). */
export function duckEditorValue(x: number, y: number, scale: { readonly frames: number; readonly depth: number }): { readonly frame: number; readonly db: number } {
  return {
    frame: ((x - DUCK_EDITOR.margin) / DUCK_EDITOR.plotWidth) * scale.frames,
    db: -((y - DUCK_EDITOR.margin) / DUCK_EDITOR.plotHeight) * scale.depth,
  };
}

/** The 300×90 sketch of a previewed ducking curve: full volume at y 12, the depth at y 76. */
export function duckSketchPoints(polyline: readonly (readonly [number, number])[], length: number, depthDb: number): string {
  const frames = Math.max(1, length);
  const depth = Math.max(1e-6, Math.abs(depthDb));
  return polyline
    .map(([frame, db]) => {
      const x = (Math.min(frames, Math.max(0, frame)) / frames) * 300;
      const y = 12 + Math.min(1, Math.max(0, -db / depth)) * 64;
      return `${x.toFixed(1)},${y.toFixed(1)}`;
    })
    .join(' ');
}

/** The source stretch an audition plays, in seconds of the source file. */
export function auditionRange(clip: Clip, fps: number): { readonly start: number; readonly end: number } {
  const rate = Math.max(1, fps);
  const speed = typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;
  const start = clip.sourceInFrame / rate;
  return { start, end: start + (clipTimelineFrames(clip) * speed) / rate };
}

/** The timeline frame a playing audition's source time stands for. */
export function auditionTimelineFrame(clip: Clip, fps: number, sourceSeconds: number): number {
  const speed = typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;
  return clip.timelineStartFrame + (sourceSeconds * Math.max(1, fps) - clip.sourceInFrame) / speed;
}

/** The clip as the audition hears it: its stored plug-ins with the candidate put on ("處理後") or left out ("原音"). */
export function auditionClip(clip: Clip, candidate: AudioPluginInstance, processed: boolean): Clip {
  return processed ? setClipAudioPlugin(clip, candidate) : removeClipAudioPlugin(clip, candidate.id);
}
