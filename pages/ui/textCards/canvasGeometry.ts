// Geometry of moving, scaling, rotating and snapping a title or a clip on the canvas: the clip
// rectangle, the box of a text (measured, or estimated from its characters), drags that scale and
// rotate about the centre, rotation snapping, and snapping to the thirds, halves and edges.
import { measureTextBox, type LayoutStyle } from '../textLayout/index.ts';

export interface CanvasTransform {
  readonly scale: number;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly rotation: number;
  readonly opacity: number;
  readonly stretchX: number;
  readonly stretchY: number;
}

export interface CanvasRect {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  readonly rotation: number;
}

export const SNAP_LINES = [0, 33.3333, 50, 66.6666, 100] as const;
export const SNAP_DISTANCE_PX = 14;

const num = (value: unknown, fallback: number): number => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

export function normalizeCanvasTransform(transform: unknown): CanvasTransform {
  const t = typeof transform === 'object' && transform !== null ? (transform as Record<string, unknown>) : {};
  return {
    scale: num(t.scale, 1),
    xPercent: num(t.xPercent, 0),
    yPercent: num(t.yPercent, 0),
    rotation: num(t.rotation, 0),
    opacity: num(t.opacity, 1),
    stretchX: num(t.stretchX, 1),
    stretchY: num(t.stretchY, 1),
  };
}

/** A clip's picture on a canvas of this size: scaled, stretched, centred at its offset. */
export function clipRect(transform: unknown, width: number, height: number): CanvasRect {
  const t = normalizeCanvasTransform(transform);
  const w = width * t.scale * t.stretchX;
  const h = height * t.scale * t.stretchY;
  const cx = width * (0.5 + t.xPercent / 100);
  const cy = height * (0.5 + t.yPercent / 100);
  return { x: cx - w / 2, y: cy - h / 2, width: w, height: h, rotation: t.rotation };
}

function isWide(code: number): boolean {
  return (code >= 0x3000 && code <= 0x9fff) || (code >= 0xff00 && code <= 0xffef);
}

/** The box of a title on the canvas: measured when its anchor or callout frame needs it, else estimated. */
export function textCanvasRect(text: string, style: LayoutStyle, transform: unknown, width: number, height: number, textRuns?: unknown): CanvasRect {
  const t = normalizeCanvasTransform(transform);
  const callout = style.callout as { enabled?: unknown; frame?: unknown } | undefined;
  const box = style.backgroundBox as { enabled?: unknown } | undefined;
  const anchored = typeof style.anchorX === 'string' && style.anchorX !== 'center';
  const framed = callout?.enabled === true && callout.frame !== undefined && box?.enabled === true;
  if (anchored || framed) {
    const layout = measureTextBox(style, { canvas: { width, height }, text, textRuns });
    const w = layout.width * t.scale;
    const h = layout.height * t.scale;
    const cx = (width * (layout.xPercent + t.xPercent)) / 100;
    const cy = (height * (layout.yPercent + t.yPercent)) / 100;
    return { x: cx - w / 2, y: cy - h / 2, width: w, height: h, rotation: t.rotation };
  }
  const size = num(style.fontSize, 200);
  const lineHeight = num(style.lineHeight, 1.18);
  const spacing = num(style.letterSpacing, 0);
  const lines = text.split('\n');
  const widest = Math.max(
    ...lines.map((line) => {
      const chars = Array.from(line);
      const glyphs = chars.reduce((sum, char) => sum + (isWide(char.codePointAt(0) ?? 0) ? size : 0.55 * size), 0);
      return glyphs + Math.max(0, chars.length - 1) * spacing;
    }),
  );
  const w = Math.max(1, widest) * t.scale;
  const h = lines.length * size * lineHeight * t.scale;
  const cx = (width * (num(style.xPercent, 50) + t.xPercent)) / 100;
  const cy = (height * (num(style.yPercent, 50) + t.yPercent)) / 100;
  return { x: cx - w / 2, y: cy - h / 2, width: w, height: h, rotation: t.rotation };
}

export function pixelsToPercent(x: number, y: number, width: number, height: number): { xPercent: number; yPercent: number } {
  return { xPercent: (x / width) * 100, yPercent: (y / height) * 100 };
}

/** The scale after dragging a handle from start to the pointer, about the centre. */
export function scaleByDrag(
  scale: number,
  cx: number,
  cy: number,
  startX: number,
  startY: number,
  x: number,
  y: number,
  { min = 0.05, max = 10 }: { min?: number; max?: number } = {},
): number {
  const next = (scale * Math.hypot(x - cx, y - cy)) / Math.max(4, Math.hypot(startX - cx, startY - cy));
  return Number.isFinite(next) ? Math.min(max, Math.max(min, next)) : scale;
}

function wrap180(angle: number): number {
  return ((((angle + 180) % 360) + 360) % 360) - 180;
}

/** An angle snapped: to 15° steps with the step modifier, else to a right angle within 3°. */
export function snapRotation(angle: number, snapStep: boolean): number {
  if (snapStep) return Math.round(angle / 15) * 15;
  const right = Math.round(angle / 90) * 90;
  return Math.abs(angle - right) <= 3 ? right : angle;
}

/** The rotation after dragging from start to the pointer around the centre, snapped. */
export function rotateByDrag(rotation: number, cx: number, cy: number, startX: number, startY: number, x: number, y: number, { snapStep = false } = {}): number {
  const swept = wrap180(((Math.atan2(y - cy, x - cx) - Math.atan2(startY - cy, startX - cx)) * 180) / Math.PI);
  const result = Math.round(wrap180(snapRotation(rotation + swept, snapStep)) * 10) / 10;
  return Object.is(result, -0) ? 0 : result;
}

export interface GuideSnap {
  readonly xPercent: number;
  readonly yPercent: number;
  readonly snapXPercent?: number;
  readonly snapYPercent?: number;
}

function snapAxis(centre: number, size: number, canvas: number): { centre: number; line: number } | undefined {
  let best: { centre: number; line: number; distance: number } | undefined;
  for (const edge of [0, -size / 2, size / 2]) {
    for (const line of SNAP_LINES) {
      const distance = Math.abs(centre + edge - (line / 100) * canvas);
      if (distance < SNAP_DISTANCE_PX && (!best || distance < best.distance)) best = { centre: (line / 100) * canvas - edge, line, distance };
    }
  }
  return best;
}

/** The snapped position of a box (centre and size in canvas pixels), or nothing when neither axis snaps. */
export function snapToGuides(
  cx: number,
  cy: number,
  width: number,
  height: number,
  canvasWidth: number,
  canvasHeight: number,
  offsetXPercent: number,
  offsetYPercent: number,
): GuideSnap | undefined {
  const x = snapAxis(cx, width, canvasWidth);
  const y = snapAxis(cy, height, canvasHeight);
  if (!x && !y) return undefined;
  return {
    xPercent: ((x?.centre ?? cx) / canvasWidth) * 100 - offsetXPercent,
    yPercent: ((y?.centre ?? cy) / canvasHeight) * 100 - offsetYPercent,
    ...(x ? { snapXPercent: x.line } : {}),
    ...(y ? { snapYPercent: y.line } : {}),
  };
}
