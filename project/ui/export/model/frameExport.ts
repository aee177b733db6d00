// Exporting the program frame at the playhead as a still image. The picture is rendered by the local
// render service from the project (the native preview's picture cannot be read back by the page), at
// the project canvas size, into the export folder as "frame_" + the six-digit playhead frame. The
// service never overwrites a picture already there: it takes "frame_000012 2.png"… instead, and the
// report names the file it wrote.
import { canvasSizeForStyleGuide } from '../../model/canvas.ts';
import { clipEndFrame } from '../../model/clipTiming.ts';
import type { ProjectDocument } from '../../model/document.ts';
import { failureText } from './requests.ts';

export type StillFormat = 'png' | 'jpg';

/** What the panel asks the monitor for: `id` is the request's time in milliseconds. */
export interface FrameExportRequest {
  readonly id: number;
  readonly format: StillFormat;
  readonly directory: string;
}

/** What the monitor reports back for the request `requestId`; `error` when no file was written. */
export interface FrameExportReport {
  readonly requestId: number;
  readonly path: string;
  readonly width: number;
  readonly height: number;
  readonly bytes: number;
  readonly error?: string;
}

export const NOTHING_TO_EXPORT = '目前沒有可輸出的畫面（請先播放或移動播放頭）';

/** The service's still render: the path of the written file. */
export type RenderStill = (project: ProjectDocument, fields: { readonly frame: number; readonly mode: 'program'; readonly outputPath: string }) => Promise<string>;

export function frameFileName(frame: number, format: StillFormat): string {
  return `frame_${String(Math.max(0, Math.round(frame))).padStart(6, '0')}.${format}`;
}

/** Whether any enabled clip on a picture track covers the frame. */
export function hasPictureAt(project: Pick<ProjectDocument, 'clips' | 'tracks'>, frame: number): boolean {
  const soundTracks = new Set(project.tracks.filter((track) => track.type === 'audio').map((track) => track.id));
  return project.clips.some((clip) => clip.disabled !== true && !soundTracks.has(clip.trackId) && clip.timelineStartFrame <= frame && frame < clipEndFrame(clip));
}

/**
 * Renders the program frame at the playhead into the request's folder and reports the file and its
 * size; with nothing under the playhead, or when the render fails, the report carries the reason and
 * an empty path, so the panel's button is released either way.
 */
export async function exportProgramFrame(
  project: ProjectDocument,
  playheadFrame: number,
  request: FrameExportRequest,
  renderStill: RenderStill,
): Promise<FrameExportReport> {
  const frame = Math.max(0, Math.round(playheadFrame));
  const failed = (error: string): FrameExportReport => ({ requestId: request.id, path: '', width: 0, height: 0, bytes: 0, error });
  if (!hasPictureAt(project, frame)) return failed(NOTHING_TO_EXPORT);
  const directory = request.directory.trim().replace(/\/+$/, '');
  // Without a folder the file would land in the file system's root.
  if (!directory) return failed('截圖失敗。');
  const outputPath = `${directory}/${frameFileName(frame, request.format)}`;
  try {
    const path = await renderStill(project, { frame, mode: 'program', outputPath });
    const canvas = canvasSizeForStyleGuide(project.styleGuide);
    return { requestId: request.id, path: path || outputPath, width: canvas.width, height: canvas.height, bytes: 0 };
  } catch (reason) {
    return failed(failureText(reason, '截圖失敗。'));
  }
}
