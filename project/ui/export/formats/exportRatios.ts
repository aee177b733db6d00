// The output aspects the export offers besides the project's own, and the copy of a project refitted
// to one of them: the canvas takes the aspect's size, and every picture clip is scaled up to fill the
// new frame, centred. The editor's own document is never changed.
import { canvasSizeForStyleGuide, type CanvasSize } from '../../model/canvas.ts';
import type { Clip } from '../../model/clip.ts';
import { DEFAULT_TRANSFORM, TRANSFORM_LIMITS, type MotionKeyframe, type PartialTransform } from '../../model/clipTransform.ts';
import type { ProjectDocument } from '../../model/document.ts';
import { clamp, isFiniteNumber } from '../../model/records.ts';

export interface ExportAspect {
  readonly id: '16:9' | '9:16' | '1:1';
  readonly label: string;
  /** Added to the file name of the extra file, after an underscore. */
  readonly suffix: string;
  readonly width: number;
  readonly height: number;
}

export const EXPORT_ASPECTS: readonly ExportAspect[] = [
  { id: '16:9', label: '橫式 16:9', suffix: '16x9', width: 1920, height: 1080 },
  { id: '9:16', label: '直式 9:16', suffix: '9x16', width: 1080, height: 1920 },
  { id: '1:1', label: '方形 1:1', suffix: '1x1', width: 1080, height: 1080 },
];

/** The row with this id, if any. */
export function findExportAspect(id: unknown): ExportAspect | undefined {
  return EXPORT_ASPECTS.find((aspect) => aspect.id === id);
}

/** The rows a project can add as extra sizes: every one but the project's own aspect. */
export function extraAspectChoices(project: Pick<ProjectDocument, 'styleGuide'>): readonly ExportAspect[] {
  return EXPORT_ASPECTS.filter((aspect) => aspect.id !== project.styleGuide.aspectRatio);
}

type RefitDocument = Pick<ProjectDocument, 'styleGuide' | 'clips' | 'assets' | 'tracks'>;

function positiveSide(value: unknown): number | undefined {
  return isFiniteNumber(value) && value > 0 ? value : undefined;
}

/** The picture size of a clip's medium; the old canvas when the medium's size is not known. */
function pictureSize(project: RefitDocument, clip: Clip, oldCanvas: CanvasSize): CanvasSize {
  const asset = project.assets.find((entry) => entry.id === clip.assetId);
  const width = positiveSide(asset?.width);
  const height = positiveSide(asset?.height);
  return width !== undefined && height !== undefined ? { width, height } : oldCanvas;
}

/**
 * How much larger a picture must be drawn to cover the canvas than to fit inside it (the preview and
 * the render fit a picture inside the canvas at scale 1); at least 1.
 */
export function fillScale(picture: CanvasSize, canvas: CanvasSize): number {
  const across = canvas.width / picture.width;
  const down = canvas.height / picture.height;
  const factor = Math.max(across, down) / Math.min(across, down);
  return Number.isFinite(factor) && factor > 1 ? factor : 1;
}

/** Whether a clip draws a picture that the refit moves: not a title, not on a sound track. */
function isPictureClip(project: RefitDocument, clip: Clip): boolean {
  if (typeof clip.text === 'string') return false;
  const track = project.tracks.find((entry) => entry.id === clip.trackId);
  return track ? track.type !== 'audio' : !clip.trackId.startsWith('a');
}

/** Keyframes keep their other values; their placement and size give way to the centred fill. */
function withoutPlacement(motion: readonly MotionKeyframe[] | undefined): readonly MotionKeyframe[] | undefined {
  if (!motion) return motion;
  return motion.map((keyframe) => {
    if (!keyframe.transform) return keyframe;
    const { scale: _scale, xPercent: _x, yPercent: _y, ...rest } = keyframe.transform;
    const transform: PartialTransform | undefined = Object.keys(rest).length > 0 ? rest : undefined;
    const { transform: _old, ...others } = keyframe;
    return transform ? { ...others, transform } : (others as MotionKeyframe);
  });
}

/**
 * A copy of the project on the aspect's canvas (unknown ids take the first row): `styleGuide` gets the
 * row's ratio and size, and every picture clip is refitted to fill the new canvas, scaled up and
 * centred. Titles and sound clips stay as they are.
 */
export function reformatProjectToAspect<D extends RefitDocument>(project: D, aspectId: unknown): D {
  const aspect = findExportAspect(aspectId) ?? EXPORT_ASPECTS[0];
  const oldCanvas = canvasSizeForStyleGuide(project.styleGuide);
  const canvas: CanvasSize = { width: aspect.width, height: aspect.height };
  const { presetId: _preset, ...styleGuide } = project.styleGuide;
  const scaleLimit = TRANSFORM_LIMITS.scale;
  const clips = project.clips.map((clip) => {
    if (!isPictureClip(project, clip)) return clip;
    const scale = clamp(fillScale(pictureSize(project, clip, oldCanvas), canvas), scaleLimit.min, scaleLimit.max);
    const transform = { ...DEFAULT_TRANSFORM, ...clip.transform, scale, xPercent: 0, yPercent: 0 };
    const motion = withoutPlacement(clip.motion);
    return { ...clip, transform, ...(motion ? { motion } : {}) };
  });
  return { ...project, styleGuide: { ...styleGuide, aspectRatio: aspect.id, canvasSize: canvas }, clips };
}
