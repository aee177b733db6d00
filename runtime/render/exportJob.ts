// From the posted project to what an export renders: the normalised document, the frame range, the
// canvas and output sizes, and the composition plan of that range.
import { statSync } from 'node:fs';
import { isAbsolute } from 'node:path';
import { canvasSizeForStyleGuide } from '../../project/ui/model/canvas.ts';
import type { Clip } from '../../project/ui/model/clip.ts';
import { clipEndFrame, sequenceEndFrame } from '../../project/ui/model/clipTiming.ts';
import { normalizeProjectDocument, type ProjectDocument } from '../../project/ui/model/document.ts';
import { isRecord } from '../../project/ui/model/records.ts';
import type { Track } from '../../project/ui/model/tracks.ts';
import { clipTransformAt } from '../../pages/ui/clipState/index.ts';
import { buildNativePreviewPlan, type NativePreviewPlan, type PlanDocument } from '../../preview/ui/plan/buildNativePreviewPlan.ts';
import type { PreviewPlanOptions } from '../../preview/ui/plan/planOptions.ts';
import { assetMediaPath, planFrameRate } from '../../preview/ui/plan/planValues.ts';
import { encodeChoice, gifSize, isExportFormat, type EncodeChoice, type ExportFormat, type HdrTransfer } from './exportFormats.ts';
import { slicePlan } from './slicePlan.ts';

export type ExportTarget = 'full_timeline' | 'timeline_range' | 'selected_clip';

export interface ExportOptions {
  readonly quality?: unknown;
  readonly codec?: unknown;
  readonly matchPreview?: unknown;
  readonly useGpu?: unknown;
  readonly loudnorm?: unknown;
  readonly fileName?: unknown;
}

/** What the render service asks of an export. */
export interface ExportRequestFields {
  /** The prepared project JSON as posted. */
  readonly project: unknown;
  readonly target: ExportTarget;
  readonly inFrame?: number;
  /** Exclusive. */
  readonly outFrame?: number;
  readonly clipId?: string;
  readonly format: ExportFormat;
  readonly options: ExportOptions;
  /** Absolute path of the file to write, chosen by the service. */
  readonly outputPath: string;
}

/** An export worked out: everything later steps need besides the title cards. */
export interface ExportJob {
  readonly document: ProjectDocument;
  readonly fps: number;
  /** The exported frames [startFrame, endFrame) of the timeline. */
  readonly startFrame: number;
  readonly endFrame: number;
  readonly canvas: { readonly width: number; readonly height: number };
  /** Picture size of the file; undefined for sound-only formats. */
  readonly outputSize?: { readonly width: number; readonly height: number };
  readonly choice: EncodeChoice;
  readonly matchPreview: boolean;
  readonly loudnorm: boolean;
}

/** A failure the user reads: the export's error text. */
export class ExportError extends Error {
  constructor(message: string, options?: ErrorOptions) {
    super(message, options);
    this.name = 'ExportError';
  }
}

function hdrTransfer(document: ProjectDocument): HdrTransfer | undefined {
  const standard = isRecord(document.colorStandard) ? document.colorStandard : {};
  return standard.transfer === 'pq' || standard.transfer === 'hlg' ? standard.transfer : undefined;
}

function wholeFrame(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isInteger(value) ? value : undefined;
}

/**
 * The document with clips that overlap another clip of their video track moved to tracks of their
 * own right above it (a track is one lane of the picture, which shows one clip at a time), in list
 * order: a sticker placed after its title on the title's track is drawn over the title. The same
 * document when no clips overlap.
 */
export function spreadOverlappingClips<D extends Pick<ProjectDocument, 'tracks' | 'clips'>>(document: D): D {
  const moved = new Map<string, string>();
  const added = new Map<string, Track[]>();
  for (const track of document.tracks) {
    if (track.type !== 'video') continue;
    const ends: number[] = [];
    const clips = document.clips.filter((clip) => clip.trackId === track.id && clip.disabled !== true);
    const order = [...clips].sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
    for (const clip of order) {
      let lane = ends.findIndex((end) => end <= clip.timelineStartFrame);
      if (lane < 0) lane = ends.push(0) - 1;
      ends[lane] = clipEndFrame(clip);
      if (lane > 0) moved.set(clip.id, `${track.id}+${lane}`);
    }
    if (ends.length > 1)
      added.set(
        track.id,
        ends.slice(1).map((_, index) => ({ ...track, id: `${track.id}+${index + 1}` })),
      );
  }
  if (moved.size === 0) return document;
  // Tracks are listed top first: the extra lanes go before their track, the highest first.
  const tracks = document.tracks.flatMap((track) => [...(added.get(track.id) ?? []).reverse(), track]);
  const clips = document.clips.map((clip) => (moved.has(clip.id) ? { ...clip, trackId: moved.get(clip.id) as string } : clip));
  return { ...document, tracks, clips };
}

/** Checks the request and works out the document, range and sizes of the export. */
export function exportJobOf(request: ExportRequestFields): ExportJob {
  if (!isExportFormat(request.format)) throw new ExportError(`不支援的輸出格式：${String(request.format)}`);
  if (typeof request.outputPath !== 'string' || !isAbsolute(request.outputPath)) throw new ExportError('輸出位置必須是完整路徑。');
  if (!isRecord(request.project)) throw new ExportError('輸出需要專案資料。');
  let document = normalizeProjectDocument(request.project);
  const fps = planFrameRate(document.fps);
  let startFrame: number;
  let endFrame: number;
  if (request.target === 'selected_clip') {
    const clip = document.clips.find((entry) => entry.id === request.clipId);
    if (!clip) throw new ExportError('找不到要輸出的片段。');
    document = { ...document, clips: [clip] };
    startFrame = Math.max(0, clip.timelineStartFrame);
    endFrame = clipEndFrame(clip);
  } else if (request.target === 'timeline_range') {
    const from = wholeFrame(request.inFrame);
    const to = wholeFrame(request.outFrame);
    if (from === undefined || to === undefined || from < 0 || to <= from) throw new ExportError('輸出範圍不正確：In 必須在 Out 之前。');
    startFrame = from;
    endFrame = to;
  } else {
    startFrame = 0;
    endFrame = sequenceEndFrame(document.clips);
  }
  if (endFrame <= startFrame) throw new ExportError('時間軸沒有內容，無法輸出。');
  const canvas = canvasSizeForStyleGuide(document.styleGuide);
  const options = isRecord(request.options) ? request.options : {};
  const choice = encodeChoice(request.format, options.codec, options.quality, hdrTransfer(document));
  const outputSize = choice.video === undefined ? undefined : choice.video === 'gif' ? gifSize(canvas) : canvas;
  return {
    document: spreadOverlappingClips(document),
    fps,
    startFrame,
    endFrame,
    canvas,
    ...(outputSize ? { outputSize } : {}),
    choice,
    matchPreview: options.matchPreview !== false,
    loudnorm: options.loudnorm === true,
  };
}

/** Clips that take part in the export's frames and are not switched off. */
export function clipsInRange(job: ExportJob): readonly Clip[] {
  return job.document.clips.filter((clip) => clip.disabled !== true && clip.timelineStartFrame < job.endFrame && clipEndFrame(clip) > job.startFrame);
}

/** Asset kinds whose files an export reads. */
const READ_MEDIA = new Set(['video', 'audio', 'image', 'generated']);

/**
 * Whether a path names a regular file the tools may read: a named pipe would keep FFmpeg waiting for
 * a writer for ever, a device would never end, so neither counts as a media file.
 */
export function isMediaFile(path: string): boolean {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

/** Media files the export reads that are not on this machine's disk: [asset or clip name, path]. */
export function missingMedia(job: ExportJob, exists: (path: string) => boolean): readonly (readonly [string, string])[] {
  const assets = new Map(job.document.assets.map((asset) => [asset.id, asset]));
  const missing = new Map<string, string>();
  for (const clip of clipsInRange(job)) {
    const asset = assets.get(clip.assetId);
    if (!asset || !READ_MEDIA.has(asset.type) || typeof clip.text === 'string') continue;
    if (asset.type === 'generated' && asset.generatedKind !== 'music') continue;
    const path = assetMediaPath(asset, job.document.projectRootPath) ?? String(asset.path ?? '');
    // Only files on this machine are read: a web address counts as missing, so no export fetches it.
    if (path.startsWith('/') && exists(path)) continue;
    if (!missing.has(path)) missing.set(path, asset.name || clip.label || clip.id);
  }
  return [...missing].map(([path, name]) => [name, path] as const);
}

/**
 * The composition plan of the export's range at the output size: written by the preview's plan
 * writer at full size (or the GIF's size), then cut to the range, reading the pre-rendered chunks
 * of clips with exec plug-ins (`pluginEffects`). Without `matchPreview` the
 * viewing simulation of the preview is left out, so the file is plain Rec.709.
 */
export function exportPlanOf(
  job: ExportJob,
  textCardFiles: { readonly [clipId: string]: string },
  pluginEffects: Pick<PreviewPlanOptions, 'effectPlugins' | 'pluginPreviewFiles' | 'audioProcessedFiles'> = {},
): NativePreviewPlan {
  const size = job.outputSize ?? job.canvas;
  const fps = job.fps;
  const plan = buildNativePreviewPlan(job.document as unknown as PlanDocument, job.endFrame, {
    canvasWidth: job.canvas.width,
    canvasHeight: job.canvas.height,
    maxRenderDimension: Math.max(size.width, size.height),
    resolveTransform: (clip, frame) => clipTransformAt(clip, frame, { fps }),
    textCardFiles,
    ...pluginEffects,
  });
  const sliced = slicePlan(plan, job.startFrame / fps, job.endFrame / fps);
  if (job.matchPreview) return sliced;
  const { viewTarget: _viewTarget, showOverRange: _showOverRange, ...plain } = sliced;
  return plain;
}

/** Whether any lane of the plan inserts a picture. */
export function planHasPicture(plan: NativePreviewPlan): boolean {
  return plan.lanes.some((lane) => lane.segments.some((segment) => segment.duration > 0.0005));
}
