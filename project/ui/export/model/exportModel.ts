// What the export panel shows and sends, worked out from the project and the panel's choices: the
// ranges of the three targets, whether a target can be exported, the default file name, the shown
// destination, the output size, the size estimate, the summary lines and the scope summary.
import type { Clip } from '../../model/clip.ts';
import { clipTimelineFrames, sequenceEndFrame } from '../../model/clipTiming.ts';
import type { ProjectDocument } from '../../model/document.ts';
import { UNTITLED_PROJECT_NAME } from '../../model/document.ts';
import { canvasSizeForStyleGuide } from '../../model/canvas.ts';
import { colorViewer } from '../../model/colorStandard.ts';
import { isRecord } from '../../model/records.ts';
import { sequenceView } from '../../model/sequences.ts';
import { qualityPreset, type PurposePreset } from './presets.ts';

export type ExportTarget = 'selected_clip' | 'timeline_range' | 'full_timeline';

/** Frames [inFrame, outFrame): whole frames at the project's rate, the end exclusive. */
export interface FrameSpan {
  readonly inFrame: number;
  readonly outFrame: number;
}

/** The timeline's In/Out range: none when either mark is missing or both are equal. */
export function timelineRange(inFrame: number | null | undefined, outFrame: number | null | undefined): FrameSpan | undefined {
  if (inFrame == null || outFrame == null || !Number.isFinite(inFrame) || !Number.isFinite(outFrame) || inFrame === outFrame) return undefined;
  return { inFrame: Math.min(inFrame, outFrame), outFrame: Math.max(inFrame, outFrame) };
}

/** The span of the selected clips, from the earliest start to the latest end (each clip at least 1 frame). */
export function selectionRange(clips: readonly Clip[]): FrameSpan | undefined {
  if (clips.length === 0) return undefined;
  let start = Infinity;
  let end = -Infinity;
  for (const clip of clips) {
    start = Math.min(start, clip.timelineStartFrame);
    end = Math.max(end, clip.timelineStartFrame + Math.max(1, clipTimelineFrames(clip)));
  }
  const inFrame = Math.max(0, Math.round(start));
  return { inFrame, outFrame: Math.max(Math.round(start) + 1, Math.round(end)) };
}

/** The clips the host calls selected: the selected ids, else the single selected clip. */
export function selectedClips(project: Pick<ProjectDocument, 'clips'>, selectedClipId: string | null | undefined, selectedClipIds: readonly string[]): readonly Clip[] {
  const ids = selectedClipIds.length > 0 ? selectedClipIds : selectedClipId ? [selectedClipId] : [];
  const wanted = new Set(ids);
  return project.clips.filter((clip) => wanted.has(clip.id));
}

export interface ExportScope {
  readonly target: ExportTarget;
  readonly selection: FrameSpan | undefined;
  readonly timeline: FrameSpan | undefined;
}

/** The range a target renders: the full timeline runs from 0 to its last clip's end. */
export function scopeSpan(project: Pick<ProjectDocument, 'clips'>, scope: ExportScope): FrameSpan | undefined {
  if (scope.target === 'selected_clip') return scope.selection;
  if (scope.target === 'timeline_range') return scope.timeline;
  return { inFrame: 0, outFrame: sequenceEndFrame(project.clips) };
}

/** Frames shown and estimated: at least 1. */
export function exportDurationFrames(project: Pick<ProjectDocument, 'clips'>, scope: ExportScope): number {
  const span = scopeSpan(project, scope);
  return span ? Math.max(1, span.outFrame - span.inFrame) : 1;
}

export function isExportable(project: Pick<ProjectDocument, 'clips'>, scope: ExportScope): boolean {
  if (scope.target === 'selected_clip') return scope.selection !== undefined;
  if (scope.target === 'timeline_range') return scope.timeline !== undefined;
  return project.clips.length > 0;
}

const NAME_SUFFIXES: Readonly<Record<ExportTarget, string>> = {
  selected_clip: '_選取片段',
  timeline_range: '_In-Out',
  full_timeline: '_完整時間軸',
};

export function defaultFileName(projectName: string, target: ExportTarget): string {
  return (projectName.trim() || UNTITLED_PROJECT_NAME) + NAME_SUFFIXES[target];
}

/** The service's reply to a status check, as far as the panel reads it. */
export interface ServiceStatusView {
  readonly ready: boolean;
  readonly gpuAvailable: boolean;
  readonly gpuEncoder: string;
  readonly outputRoot: string;
}

export function readServiceStatus(reply: unknown): ServiceStatusView {
  const record = isRecord(reply) ? reply : {};
  return {
    ready: record.ready === true,
    gpuAvailable: record.gpuAvailable === true,
    gpuEncoder: typeof record.gpuEncoder === 'string' ? record.gpuEncoder : '',
    outputRoot: typeof record.outputRoot === 'string' ? record.outputRoot : '',
  };
}

/**
 * Where the file goes: the chosen folder, else the service's default folder with "clips" (a selected
 * clip) or "renders" below it; empty while neither is known.
 */
export function shownDestination(chosen: string, status: ServiceStatusView | undefined, target: ExportTarget): string {
  if (chosen) return chosen;
  if (!status || !status.outputRoot) return '';
  return `${status.outputRoot.replace(/\/+$/, '')}/${target === 'selected_clip' ? 'clips' : 'renders'}`;
}

export interface PixelSize {
  readonly width: number;
  readonly height: number;
}

/**
 * The output size: the project canvas, which is the size the render service writes (a Full HD canvas
 * exports 1920 × 1080, an untouched 16:9 project 3840 × 2160); for GIF at most 540 wide with an even height.
 */
export function displayedSize(project: Pick<ProjectDocument, 'styleGuide'>, purpose: PurposePreset): PixelSize {
  const base: PixelSize = canvasSizeForStyleGuide(project.styleGuide);
  if (!purpose.gif) return base;
  const width = Math.min(540, base.width);
  return { width, height: Math.round((base.height * width) / base.width / 2) * 2 };
}

export interface EstimateInput {
  readonly purpose: PurposePreset;
  readonly quality: string;
  readonly size: PixelSize;
  readonly fps: number;
  readonly durationFrames: number;
}

/** Bytes the file will take, roughly. */
export function estimateExportBytes({ purpose, quality, size, fps, durationFrames }: EstimateInput): number {
  const rate = Math.max(1, fps);
  const seconds = durationFrames / rate;
  const pixels = size.width * size.height;
  if (purpose.gif) return Math.round(pixels * 12 * seconds * 0.35);
  if (purpose.audioOnly) return Math.round(((purpose.extension === 'wav' ? 2_304_000 : 320_000) * seconds) / 8);
  if (purpose.codec === 'prores') {
    const video = (pixels * rate * 707_000_000) / (3840 * 2160 * 29.97);
    return Math.round(((video + 2_304_000) * seconds) / 8);
  }
  const preset = qualityPreset(quality);
  const bitRate = Math.min(preset.maxBitRate, Math.max(preset.minBitRate, pixels * rate * preset.bitsPerPixel));
  const factor = purpose.codec === 'hevc' ? 0.65 : purpose.codec === 'av1' ? 0.5 : 1;
  return Math.round(((bitRate * factor + 160_000) * seconds) / 8);
}

const BYTE_UNITS = ['B', 'KB', 'MB', 'GB'];

/** Steps of 1024 up to GB; no decimal from 100 on, else one; "—" for nothing or nonsense. */
export function formatBytes(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '—';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < BYTE_UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value >= 100 ? Math.round(value) : value.toFixed(1)} ${BYTE_UNITS[unit]}`;
}

type ColorTransferName = 'hlg' | 'pq';

function hdrTransfer(project: Pick<ProjectDocument, 'colorStandard'>): ColorTransferName | undefined {
  const standard = project.colorStandard;
  if (!isRecord(standard)) return undefined;
  return standard.transfer === 'hlg' || standard.transfer === 'pq' ? standard.transfer : undefined;
}

/** "PQ (HDR10)" or "HLG" for an HDR project; none for standard range. */
export function hdrLabel(project: Pick<ProjectDocument, 'colorStandard'>): string | undefined {
  const transfer = hdrTransfer(project);
  return transfer === 'pq' ? 'PQ (HDR10)' : transfer === 'hlg' ? 'HLG' : undefined;
}

/** The format line: 10-bit HDR variants for an HDR project's video, else the preset's own line. */
export function formatText(project: Pick<ProjectDocument, 'colorStandard'>, purpose: PurposePreset): string {
  const hdr = hdrLabel(project);
  if (hdr === undefined || purpose.audioOnly) return purpose.formatText;
  return purpose.codec === 'prores' ? `MOV · Apple ProRes 422 HQ · 10 位元 · HDR ${hdr} · PCM` : `MP4 · HEVC · 10 位元 · HDR ${hdr} · AAC`;
}

/** The viewer the preview simulates, as the colour section names it. */
export function viewerName(project: Pick<ProjectDocument, 'colorStandard'>): string {
  const viewer = colorViewer(isRecord(project.colorStandard) ? project.colorStandard : {});
  return viewer === 'web' ? 'Windows／Android' : viewer === 'tv' ? '電視' : 'Apple 裝置';
}

/** Whether the colour standard's viewer reads as "mac" (also when there is none). */
export function viewsAsMac(project: Pick<ProjectDocument, 'colorStandard'>): boolean {
  return colorViewer(isRecord(project.colorStandard) ? project.colorStandard : {}) === 'mac';
}

/** Minutes ":" two-digit seconds. */
export function formatLength(totalSeconds: number): string {
  const seconds = Math.round(totalSeconds % 60);
  return `${Math.floor(totalSeconds / 60)}:${String(seconds).padStart(2, '0')}`;
}

export interface SummaryLine {
  readonly label: string;
  readonly value: string;
}

export interface SummaryInput {
  readonly project: Pick<ProjectDocument, 'styleGuide' | 'colorStandard' | 'fps'>;
  readonly purpose: PurposePreset;
  readonly quality: string;
  readonly durationFrames: number;
}

/** The summary list: format, size and rate (not for sound only), length and estimated size. */
export function exportSummary({ project, purpose, quality, durationFrames }: SummaryInput): readonly SummaryLine[] {
  const size = displayedSize(project, purpose);
  const rate = Math.max(1, project.fps);
  const lines: SummaryLine[] = [{ label: '格式', value: formatText(project, purpose) }];
  if (!purpose.audioOnly) {
    lines.push({ label: '尺寸', value: `${size.width} × ${size.height}` });
    lines.push({ label: '影格率', value: `${purpose.gif ? 12 : project.fps} fps` });
  }
  lines.push({ label: '長度', value: formatLength(durationFrames / rate) });
  lines.push({ label: '估計容量', value: formatBytes(estimateExportBytes({ purpose, quality, size, fps: project.fps, durationFrames })) });
  return lines;
}

type ScopeDocument = Pick<ProjectDocument, 'clips' | 'tracks' | 'fps' | 'sequences' | 'activeSequenceId' | 'markers'>;

function isDisabled(clip: Clip): boolean {
  return clip.disabled === true;
}

/**
 * The line under the scope buttons: sequence name, the span in seconds and what it holds (picture
 * pieces, cut-outs, titles and sound tracks), or "這段沒有內容".
 */
export function scopeSummary(project: ScopeDocument, span: FrameSpan): string {
  const rate = Math.max(1, project.fps);
  const { sequences, activeId } = sequenceView(project);
  const name = sequences.find((sequence) => sequence.id === activeId)?.name || '時間軸';
  const seconds = (frame: number) => `${(frame / rate).toFixed(2)}秒`;
  const inside = project.clips.filter(
    (clip) => !isDisabled(clip) && clip.timelineStartFrame < span.outFrame && clip.timelineStartFrame + clipTimelineFrames(clip) > span.inFrame,
  );
  const mutedTracks = new Set(project.tracks.filter((track) => track.muted === true).map((track) => track.id));
  let video = 0;
  let mattes = 0;
  let titles = 0;
  const soundTracks = new Set<string>();
  for (const clip of inside) {
    const isText = typeof clip.text === 'string';
    if (!isText && clip.trackId.startsWith('v')) video += 1;
    if (clip.trackMatte?.enabled === true && clip.trackMatte.sourceClipId) mattes += 1;
    if (isText) titles += 1;
    if (clip.trackId.startsWith('a') && !mutedTracks.has(clip.trackId)) soundTracks.add(clip.trackId);
  }
  const parts = [
    video > 0 ? `影片 ${video} 段` : '',
    mattes > 0 ? `去背 ${mattes}` : '',
    titles > 0 ? `字卡 ${titles}` : '',
    soundTracks.size > 0 ? `聲音 ${soundTracks.size} 軌` : '',
  ].filter(Boolean);
  const contents = parts.length > 0 ? `含 ${parts.join('、')}` : '這段沒有內容';
  return `${name}｜${seconds(span.inFrame)}–${seconds(span.outFrame)}｜${contents}`;
}
