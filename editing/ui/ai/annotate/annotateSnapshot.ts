// The picture sent with a real AI annotate request: the frame shown in the viewer, the visible texts
// drawn approximately, and the user's strokes in red on top; a JPEG data URL, or nothing when no
// picture can be drawn.
import { keyframedTransformAt, textStyleAt } from '../../../../pages/ui/clipState/index.ts';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { isTrackPlaying } from '../../../../project/ui/model/tracks.ts';
import type { AnnotationStroke } from '../model/annotationBrief.ts';
import { snapshotSize } from './annotateDrawing.ts';

const STROKE_COLOR = '#ff2d55';

function visibleTexts(project: ProjectDocument, frame: number) {
  return project.clips.filter((clip) => {
    const track = project.tracks.find((candidate) => candidate.id === clip.trackId);
    return (
      typeof clip.text === 'string' &&
      clip.text !== '' &&
      track !== undefined &&
      track.type !== 'audio' &&
      isTrackPlaying(track, project.tracks) &&
      clip.timelineStartFrame <= frame &&
      frame < clipEndFrame(clip)
    );
  });
}

function drawTexts(context: CanvasRenderingContext2D, project: ProjectDocument, frame: number, scale: number, width: number, height: number): void {
  for (const clip of visibleTexts(project, frame)) {
    // The style and the transform the picture shows at this frame, keyframes applied.
    const style = normalizeTextStyle(textStyleAt(clip, frame));
    const transform = keyframedTransformAt(clip, frame);
    const clipScale = typeof transform?.scale === 'number' ? transform.scale : 1;
    const size = Math.max(6, style.fontSize * clipScale * scale);
    const x = ((style.xPercent + (transform?.xPercent ?? 0)) / 100) * width;
    const y = ((style.yPercent + (transform?.yPercent ?? 0)) / 100) * height;
    const lines = String(clip.text).split('\n');
    const lineHeight = size * (style.lineHeight || 1.18);
    context.font = `${style.fontStyle} ${style.fontWeight} ${size}px ${style.fontFamily}`;
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    const top = y - ((lines.length - 1) * lineHeight) / 2;
    const box = style.backgroundBox as { enabled?: boolean; paddingX?: number; paddingY?: number; color?: string; opacity?: number };
    if (box.enabled === true) {
      const widest = Math.max(...lines.map((line) => context.measureText(line).width));
      const padX = (box.paddingX ?? 0) * scale;
      const padY = (box.paddingY ?? 0) * scale;
      context.globalAlpha = box.opacity ?? 1;
      context.fillStyle = box.color ?? '#000000';
      context.fillRect(x - widest / 2 - padX, top - lineHeight / 2 - padY, widest + 2 * padX, lines.length * lineHeight + 2 * padY);
    }
    const strokes = style.strokes.filter((stroke) => stroke.enabled !== false && stroke.width > 0).sort((a, b) => b.width - a.width);
    context.lineJoin = 'round';
    for (const stroke of strokes) {
      context.globalAlpha = stroke.opacity ?? 1;
      context.strokeStyle = stroke.color;
      context.lineWidth = stroke.width * 2 * scale;
      lines.forEach((line, index) => context.strokeText(line, x, top + index * lineHeight));
    }
    context.globalAlpha = style.opacity;
    context.fillStyle = style.color;
    lines.forEach((line, index) => context.fillText(line, x, top + index * lineHeight));
    context.globalAlpha = 1;
  }
}

function drawStrokes(context: CanvasRenderingContext2D, strokes: readonly AnnotationStroke[], width: number, height: number): void {
  const lineWidth = Math.max(3, width / 220);
  context.strokeStyle = STROKE_COLOR;
  context.fillStyle = STROKE_COLOR;
  context.lineWidth = lineWidth;
  context.lineCap = 'round';
  context.lineJoin = 'round';
  for (const stroke of strokes) {
    const points = stroke.points.map((point) => [(point.x / 100) * width, (point.y / 100) * height] as const);
    if (points.length === 0) continue;
    context.beginPath();
    points.forEach(([x, y], index) => (index === 0 ? context.moveTo(x, y) : context.lineTo(x, y)));
    context.stroke();
    if (stroke.tool === 'arrow' && points.length >= 2) {
      const [x1, y1] = points[points.length - 2];
      const [x2, y2] = points[points.length - 1];
      const back = Math.atan2(y1 - y2, x1 - x2);
      const side = 4 * lineWidth;
      context.beginPath();
      context.moveTo(x2, y2);
      context.lineTo(x2 + side * Math.cos(back + 0.45), y2 + side * Math.sin(back + 0.45));
      context.lineTo(x2 + side * Math.cos(back - 0.45), y2 + side * Math.sin(back - 0.45));
      context.closePath();
      context.fill();
    }
  }
}

/** The snapshot as a JPEG data URL; undefined outside a page or when drawing fails. */
export function captureAnnotationSnapshot(
  project: ProjectDocument,
  frame: number,
  canvasSize: { readonly width: number; readonly height: number },
  strokes: readonly AnnotationStroke[],
  picture?: CanvasImageSource & { readonly width?: number; readonly height?: number; readonly videoWidth?: number; readonly videoHeight?: number },
): string | undefined {
  if (typeof document === 'undefined') return undefined;
  try {
    const { width, height } = snapshotSize(canvasSize);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) return undefined;
    context.fillStyle = '#000000';
    context.fillRect(0, 0, width, height);
    const sourceWidth = picture ? (picture.videoWidth ?? picture.width ?? 0) : 0;
    const sourceHeight = picture ? (picture.videoHeight ?? picture.height ?? 0) : 0;
    if (picture && sourceWidth > 0 && sourceHeight > 0) {
      const fit = Math.min(width / sourceWidth, height / sourceHeight);
      const w = sourceWidth * fit;
      const h = sourceHeight * fit;
      context.drawImage(picture, (width - w) / 2, (height - h) / 2, w, h);
    }
    drawTexts(context, project, frame, width / Math.max(1, canvasSize.width), width, height);
    drawStrokes(context, strokes, width, height);
    return canvas.toDataURL('image/jpeg', 0.85);
  } catch {
    return undefined;
  }
}
