// The monitor's readability grading of one frame: the pictures under the caption at that frame (the
// core's decoded frame of a video, the file of a picture, the project's solid colour otherwise), the
// lowest first, are drawn onto a small sample and graded for the caption's style. Nothing is kept of the frame.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { formatTimecode } from '../../../project/ui/model/timeDisplay.ts';
import { fileUrlForPath } from '../../../pages/ground/bridge/fileUrlForPath.ts';
import { analyzeFrameReadability } from '../../../pages/ui/readability/analyzeFrame.ts';
import type { ReadabilityReport, ReadabilityStyle } from '../../../pages/ui/readability/readability.ts';
import { prepareNativeFrame } from '../frames/nativeFrameClient.ts';

/** The picture under the caption at one frame. */
export interface ReadabilityBackground {
  readonly clip?: Clip;
  readonly asset?: Asset;
  /** The media file's absolute path. */
  readonly path?: string;
  readonly sourceSeconds: number;
  readonly projectRootPath?: string | null;
  readonly solidColor?: string;
  /** The pictures under this one that show through it, the lowest first. */
  readonly below?: readonly ReadabilityBackground[];
}

/** The long edge of the decoded frame the sample is drawn from. */
export const READABILITY_FRAME_EDGE = 640;

export const FRAME_NOT_READY = '目前影格尚未準備完成。';

function loadPicture(path: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(FRAME_NOT_READY));
    image.src = fileUrlForPath(path);
  });
}

/** The picture to sample: the core's frame of a video, the file of a picture, else a blank canvas. */
export async function framePicture(background: ReadabilityBackground): Promise<HTMLImageElement | HTMLCanvasElement> {
  const { asset, path } = background;
  if (asset && path && asset.type === 'video') {
    const frame = await prepareNativeFrame({
      sourcePath: path,
      projectRootPath: background.projectRootPath,
      assetId: asset.id,
      sourceSeconds: background.sourceSeconds,
      maxEdge: READABILITY_FRAME_EDGE,
    });
    return loadPicture(frame.outputPath);
  }
  if (asset && path && asset.type === 'image') return loadPicture(path);
  // Nothing under the caption: the project's solid colour (black by default) fills the frame.
  const canvas = document.createElement('canvas');
  canvas.width = 16;
  canvas.height = 9;
  return canvas;
}

/** Where the graded picture came from, in the user's words. */
export function readabilitySourceLabel(background: ReadabilityBackground, frame: number, fps: number): string {
  const at = formatTimecode(Math.max(0, Math.round(frame)), fps);
  const name = background.asset && typeof background.asset.name === 'string' && background.asset.name !== '' ? background.asset.name : background.asset?.id;
  if (background.asset?.type === 'video' && background.path) return `${at} · 原生解碼影格：${name}`;
  if (background.asset?.type === 'image' && background.path) return `${at} · 圖片：${name}`;
  return `${at} · 專案底色（字幕下方沒有畫面）`;
}

export const readabilityFailureText = (reason: unknown): string =>
  reason instanceof Error && reason.message ? reason.message : typeof reason === 'string' && reason ? reason : FRAME_NOT_READY;

export interface FrameGradeRequest {
  readonly background: ReadabilityBackground;
  readonly canvasSize: { readonly width: number; readonly height: number };
  readonly style: ReadabilityStyle;
  readonly frame: number;
  readonly fps: number;
}

export type FrameGrade =
  { readonly status: 'ready'; readonly analysis: ReadabilityReport; readonly sourceLabel: string } | { readonly status: 'unavailable'; readonly message: string };

/** Grades the caption over the pictures of one frame, the lowest first, each placed by its clip. */
export async function analyzeBackground(
  background: ReadabilityBackground,
  canvasSize: { readonly width: number; readonly height: number },
  style: ReadabilityStyle,
  picture: typeof framePicture = framePicture,
): Promise<ReadabilityReport> {
  const layers = [...(background.below ?? []), background];
  const sources = await Promise.all(layers.map((layer) => picture(layer)));
  return analyzeFrameReadability({
    canvasSize,
    solidColor: background.solidColor,
    layers: layers.map((layer, index) => ({ source: sources[index]!, transform: layer.clip?.transform })),
    style,
  });
}

/** Grades the caption over the picture of one frame; a failure answers its message, never a score. */
export async function gradeFrameReadability(request: FrameGradeRequest, picture: typeof framePicture = framePicture): Promise<FrameGrade> {
  try {
    const analysis = await analyzeBackground(request.background, request.canvasSize, request.style, picture);
    return { status: 'ready', analysis, sourceLabel: readabilitySourceLabel(request.background, request.frame, request.fps) };
  } catch (reason) {
    return { status: 'unavailable', message: readabilityFailureText(reason) };
  }
}
