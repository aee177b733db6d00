// One composed frame of the project as a picture: the engine's frame command on the plan at the
// frame's time, turned into JPEG by FFmpeg when the output path asks for it. The picture never
// replaces a file unless the request says it may (the scopes' own rotating pictures).
import { randomBytes } from 'node:crypto';
import { copyFile, mkdir, open, rename, rm, stat, writeFile } from 'node:fs/promises';
import { placeWithoutReplacing } from '../scripts/output-paths.mjs';
import { basename, dirname, extname, isAbsolute, join } from 'node:path';
import { clipEndFrame, sequenceEndFrame } from '../../project/ui/model/clipTiming.ts';
import { abortError, isAbortError, runTool, ToolError } from './childProcess.ts';
import { clipsInRange, ExportError, exportPlanOf, isMediaFile, missingMedia, type ExportJob } from './exportJob.ts';
import { imagesAsMovies } from './stillImages.ts';
import { encodeChoice } from './exportFormats.ts';
import { canvasSizeForStyleGuide } from '../../project/ui/model/canvas.ts';
import { normalizeProjectDocument } from '../../project/ui/model/document.ts';
import { isRecord } from '../../project/ui/model/records.ts';
import { planFrameRate } from '../../preview/ui/plan/planValues.ts';
import { renderTitleCards, titleClipsIn } from './titleCards.ts';
import type { RenderTools } from './tools.ts';

export interface StillFrameRequest {
  readonly project: unknown;
  /** Timeline frame of the picture. */
  readonly frame: number;
  /** Which monitor asked; a clip id, when given, draws that clip alone, else the whole timeline is drawn. */
  readonly mode?: 'program' | 'source';
  readonly clipId?: string;
  /** Absolute path; ".jpg" or ".jpeg" writes JPEG, anything else PNG. */
  readonly outputPath: string;
  /** Whether a file at `outputPath` is replaced; otherwise a taken name becomes "name 2.png"…. */
  readonly replace?: boolean;
}

export interface StillFrameResult {
  readonly outputPath: string;
  readonly width: number;
  readonly height: number;
  readonly bytes: number;
}

/** Width and height from a PNG file's header. */
async function pngSize(path: string): Promise<{ width: number; height: number }> {
  const file = await open(path, 'r');
  try {
    const header = Buffer.alloc(24);
    await file.read(header, 0, 24, 0);
    return { width: header.readUInt32BE(16), height: header.readUInt32BE(20) };
  } finally {
    await file.close();
  }
}

/** Renders one frame of the project to a picture file; rejects with the user-facing failure text. */
export async function renderStillFrame(
  request: StillFrameRequest,
  tools: RenderTools,
  workDir: string,
  signal: AbortSignal = new AbortController().signal,
): Promise<StillFrameResult> {
  if (typeof request.outputPath !== 'string' || !isAbsolute(request.outputPath)) throw new ExportError('輸出位置必須是完整路徑。');
  if (!isRecord(request.project)) throw new ExportError('截圖需要專案資料。');
  if (typeof request.frame !== 'number' || !Number.isFinite(request.frame) || request.frame < 0) throw new ExportError('截圖的影格不正確。');
  let document = normalizeProjectDocument(request.project);
  if (typeof request.clipId === 'string' && request.clipId !== '') {
    const clip = document.clips.find((entry) => entry.id === request.clipId);
    if (!clip) throw new ExportError('找不到要截圖的片段。');
    document = { ...document, clips: [clip] };
  }
  const fps = planFrameRate(document.fps);
  const frame = Math.round(request.frame);
  const canvas = canvasSizeForStyleGuide(document.styleGuide);
  const job: ExportJob = {
    document,
    fps,
    startFrame: 0,
    endFrame: Math.max(frame + 1, sequenceEndFrame(document.clips)),
    canvas,
    outputSize: canvas,
    choice: encodeChoice('mp4', 'h264', 'high', undefined),
    matchPreview: true,
    loudnorm: false,
  };
  const missing = missingMedia({ ...job, startFrame: frame, endFrame: frame + 1 }, isMediaFile);
  if (missing.length > 0) throw new ExportError(`找不到素材檔案：${missing.map(([name, path]) => `${name}（${path}）`).join('、')}`);
  await mkdir(workDir, { recursive: true });
  const titles = titleClipsIn(document.clips, frame, frame + 1, clipEndFrame);
  // Titles are drawn as the editor's monitor draws them (the text-render page), at this frame only.
  const cards = await renderTitleCards(titles, canvas, fps, join(workDir, 'titles'), tools, signal, { project: document, atFrame: frame });
  const pictures = await imagesAsMovies(document, clipsInRange({ ...job, startFrame: frame, endFrame: frame + 1 }), fps, workDir, tools, signal);
  const plan = exportPlanOf({ ...job, document: pictures }, cards);
  const planPath = join(workDir, `still-${randomBytes(4).toString('hex')}.plan.json`);
  await writeFile(planPath, JSON.stringify(plan));
  const png = join(workDir, `still-${randomBytes(4).toString('hex')}.png`);
  const jpeg = /^\.jpe?g$/i.test(extname(request.outputPath));
  await mkdir(dirname(request.outputPath), { recursive: true });
  const temporary = join(dirname(request.outputPath), `.${basename(request.outputPath)}.${randomBytes(4).toString('hex')}.partial`);
  try {
    await runTool(tools.nativeRender, ['frame', planPath, String(frame / fps), png], { signal });
    const size = await pngSize(png);
    if (jpeg) {
      await runTool(tools.ffmpeg, ['-hide_banner', '-nostdin', '-loglevel', 'error', '-y', '-i', png, '-q:v', '2', '-f', 'image2', '-c:v', 'mjpeg', temporary], {
        signal,
      });
    } else {
      // The work folder may lie on another file system than the output.
      await copyFile(png, temporary);
    }
    let outputPath = request.outputPath;
    if (request.replace === true) await rename(temporary, outputPath);
    else outputPath = placeWithoutReplacing(temporary, outputPath);
    const { size: bytes } = await stat(outputPath);
    return { outputPath, ...size, bytes };
  } catch (error) {
    await rm(temporary, { force: true });
    if (signal.aborted) throw abortError();
    if (isAbortError(error)) throw error;
    if (error instanceof ToolError) throw new ExportError(`截圖失敗：${error.stderr.trim().split('\n').slice(-3).join(' ') || error.message}`, { cause: error });
    throw error;
  }
}
