// Hand-drawn decorations as drawn: where their endpoints land on the canvas (anchored to the text's
// frame, following its move, rotation, scale and motion, or fixed on the canvas), the rough stroke
// paths of arrows, circles, reaction strokes and underlines, and the draw-on animation.
import type { DecorationAnchor, DecorationPoint, TextDecoration } from '../../../project/ui/model/text/callout.ts';
import { measureTextBox, type TextBoxLayout } from '../textLayout/index.ts';
import { fixed } from './hash.ts';
import { el, type PaintChild, type PaintElement } from './markup.ts';

export interface Point {
  readonly x: number;
  readonly y: number;
}

export interface DecorationContext {
  readonly canvas: { readonly width: number; readonly height: number };
  /** The clip style with the caption layout's position. */
  readonly style: { readonly [key: string]: unknown };
  readonly text: string;
  readonly textRuns?: unknown;
  readonly transform: { readonly xPercent: number; readonly yPercent: number; readonly scale: number; readonly rotation: number; readonly opacity: number };
  readonly motion?: { readonly transform?: string; readonly opacity?: number };
}

export interface Affine2D {
  readonly a: number;
  readonly b: number;
  readonly c: number;
  readonly d: number;
  readonly e: number;
  readonly f: number;
  readonly opacity: number;
}

const IDENTITY: Affine2D = { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0, opacity: 1 };

function multiply(m: Affine2D, n: Omit<Affine2D, 'opacity'>): Affine2D {
  return {
    a: m.a * n.a + m.c * n.b,
    b: m.b * n.a + m.d * n.b,
    c: m.a * n.c + m.c * n.d,
    d: m.b * n.c + m.d * n.d,
    e: m.a * n.e + m.c * n.f + m.e,
    f: m.b * n.e + m.d * n.f + m.f,
    opacity: m.opacity,
  };
}

function length(value: string, basis: number): number {
  const number = parseFloat(value);
  if (!Number.isFinite(number)) return 0;
  return value.trim().endsWith('%') ? (number / 100) * basis : number;
}

function angle(value: string): number {
  const number = parseFloat(value);
  if (!Number.isFinite(number)) return 0;
  return value.trim().endsWith('rad') ? number : (number * Math.PI) / 180;
}

/** The transform text of a motion as one matrix (functions composed left to right) with its opacity. */
export function parseCssTransform(motion: { readonly transform?: string; readonly opacity?: number } | undefined, boxWidth: number, boxHeight: number): Affine2D {
  let m: Affine2D = { ...IDENTITY, opacity: typeof motion?.opacity === 'number' && Number.isFinite(motion.opacity) ? motion.opacity : 1 };
  const text = motion?.transform ?? '';
  for (const match of text.matchAll(/([a-zA-Z0-9]+)\(([^)]*)\)/g)) {
    const name = match[1];
    const args = match[2].split(/\s*,\s*|\s+/).filter((arg) => arg !== '');
    const num = (index: number, fallback = 0) => (args[index] === undefined ? fallback : parseFloat(args[index]));
    const step = (n: Omit<Affine2D, 'opacity'>) => {
      m = multiply(m, n);
    };
    switch (name) {
      case 'translate':
      case 'translate3d':
        step({ a: 1, b: 0, c: 0, d: 1, e: length(args[0] ?? '0', boxWidth), f: length(args[1] ?? '0', boxHeight) });
        break;
      case 'translateX':
        step({ a: 1, b: 0, c: 0, d: 1, e: length(args[0] ?? '0', boxWidth), f: 0 });
        break;
      case 'translateY':
        step({ a: 1, b: 0, c: 0, d: 1, e: 0, f: length(args[0] ?? '0', boxHeight) });
        break;
      case 'scale':
      case 'scale3d': {
        const sx = num(0, 1);
        step({ a: sx, b: 0, c: 0, d: num(1, sx), e: 0, f: 0 });
        break;
      }
      case 'scaleX':
        step({ a: num(0, 1), b: 0, c: 0, d: 1, e: 0, f: 0 });
        break;
      case 'scaleY':
        step({ a: 1, b: 0, c: 0, d: num(0, 1), e: 0, f: 0 });
        break;
      case 'rotate':
      case 'rotateZ': {
        const r = angle(args[0] ?? '0');
        step({ a: Math.cos(r), b: Math.sin(r), c: -Math.sin(r), d: Math.cos(r), e: 0, f: 0 });
        break;
      }
      case 'skewX':
        step({ a: 1, b: 0, c: Math.tan(angle(args[0] ?? '0')), d: 1, e: 0, f: 0 });
        break;
      case 'skewY':
        step({ a: 1, b: Math.tan(angle(args[0] ?? '0')), c: 0, d: 1, e: 0, f: 0 });
        break;
      case 'matrix':
        if (args.length >= 6) step({ a: num(0), b: num(1), c: num(2), d: num(3), e: num(4), f: num(5) });
        break;
      default:
        break;
    }
  }
  return m;
}

/** A point through the matrix, or (with inverse) the point the matrix maps to it; a singular matrix gives (0, 0). */
export function applyAffine(x: number, y: number, m: Affine2D, inverse = false): Point {
  if (!inverse) return { x: m.a * x + m.c * y + m.e, y: m.b * x + m.d * y + m.f };
  const det = m.a * m.d - m.b * m.c;
  if (Math.abs(det) < 1e-12) return { x: 0, y: 0 };
  const px = x - m.e;
  const py = y - m.f;
  return { x: (m.d * px - m.c * py) / det, y: (-m.b * px + m.a * py) / det };
}

export interface DecorationFrame {
  readonly layout: TextBoxLayout;
  readonly matrix: Affine2D;
  readonly rotation: number;
  readonly scale: number;
  readonly centre: Point;
}

export function decorationFrame(ctx: DecorationContext, followMotion: boolean): DecorationFrame {
  const layout = measureTextBox(ctx.style, { canvas: ctx.canvas, text: ctx.text, textRuns: ctx.textRuns });
  return {
    layout,
    matrix: followMotion ? parseCssTransform(ctx.motion, layout.width, layout.height) : IDENTITY,
    rotation: (ctx.transform.rotation * Math.PI) / 180,
    scale: ctx.transform.scale,
    centre: { x: ((layout.xPercent + ctx.transform.xPercent) * ctx.canvas.width) / 100, y: ((layout.yPercent + ctx.transform.yPercent) * ctx.canvas.height) / 100 },
  };
}

/** Where an anchor sits on the box, as fractions of its width and height from the centre. */
export function anchorOffset(anchor: DecorationAnchor): Point {
  if (anchor === 'center') return { x: 0, y: 0 };
  return { x: anchor.endsWith('l') ? -0.5 : anchor.endsWith('r') ? 0.5 : 0, y: anchor.startsWith('t') ? -0.5 : anchor.startsWith('b') ? 0.5 : 0 };
}

function boxOffset(ctx: DecorationContext): Point {
  const box = ctx.style.backgroundBox as { offsetX?: unknown; offsetY?: unknown } | undefined;
  const x = typeof box?.offsetX === 'number' && Number.isFinite(box.offsetX) ? box.offsetX : 0;
  const y = typeof box?.offsetY === 'number' && Number.isFinite(box.offsetY) ? box.offsetY : 0;
  return { x, y };
}

function frameToCanvas(local: Point, frame: DecorationFrame): Point {
  const moved = applyAffine(local.x, local.y, frame.matrix);
  const cos = Math.cos(frame.rotation);
  const sin = Math.sin(frame.rotation);
  return { x: frame.centre.x + (moved.x * cos - moved.y * sin) * frame.scale, y: frame.centre.y + (moved.x * sin + moved.y * cos) * frame.scale };
}

function canvasToFrame(point: Point, frame: DecorationFrame): Point {
  const scale = frame.scale === 0 ? 1 : frame.scale;
  const dx = (point.x - frame.centre.x) / scale;
  const dy = (point.y - frame.centre.y) / scale;
  const cos = Math.cos(frame.rotation);
  const sin = Math.sin(frame.rotation);
  return applyAffine(dx * cos + dy * sin, -dx * sin + dy * cos, frame.matrix, true);
}

function anchorBase(endpoint: DecorationPoint, frame: DecorationFrame, ctx: DecorationContext): Point {
  const at = anchorOffset(endpoint.anchor);
  const offset = boxOffset(ctx);
  return { x: at.x * frame.layout.width + offset.x, y: at.y * frame.layout.height + offset.y };
}

/** Canvas point of an endpoint. */
export function anchorToCanvas(endpoint: DecorationPoint, ctx: DecorationContext, followMotion: boolean): Point {
  if (endpoint.target === 'canvas') return { x: endpoint.x, y: endpoint.y };
  const frame = decorationFrame(ctx, followMotion);
  const base = anchorBase(endpoint, frame, ctx);
  return frameToCanvas({ x: base.x + endpoint.x, y: base.y + endpoint.y }, frame);
}

/** The endpoint (same target and anchor) that lands on the canvas point. */
export function canvasToAnchor(endpoint: DecorationPoint, point: Point, ctx: DecorationContext, followMotion: boolean): DecorationPoint {
  if (endpoint.target === 'canvas') return { ...endpoint, x: point.x, y: point.y };
  const frame = decorationFrame(ctx, followMotion);
  const local = canvasToFrame(point, frame);
  const base = anchorBase(endpoint, frame, ctx);
  return { ...endpoint, x: local.x - base.x, y: local.y - base.y };
}

/** The endpoint moved to another target or anchor without moving on the canvas. */
export function reanchorEndpoint(
  endpoint: DecorationPoint,
  target: DecorationPoint['target'],
  anchor: DecorationAnchor,
  ctx: DecorationContext,
  followMotion = true,
): DecorationPoint {
  const point = anchorToCanvas(endpoint, ctx, followMotion);
  return canvasToAnchor({ ...endpoint, target, anchor }, point, ctx, followMotion);
}

function controlPoint(a: Point, b: Point, bend: number): Point {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const span = Math.hypot(dx, dy);
  const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  return span === 0 ? mid : { x: mid.x + (-dy / span) * bend, y: mid.y + (dx / span) * bend };
}

/** The decoration with its endpoints kept inside the canvas margins; an arrow pushed out is turned back. */
export function keepDecorationInCanvas(decoration: TextDecoration, ctx: DecorationContext): TextDecoration {
  if (decoration.kind === 'circle' || decoration.kind === 'underline') return decoration;
  const { width: W, height: H } = ctx.canvas;
  const margin = Math.max((32 * H) / 1080, decoration.arrowSize + decoration.width + decoration.outlineWidth);
  const clampPoint = (p: Point): Point => ({ x: Math.min(W - margin, Math.max(margin, p.x)), y: Math.min(H - margin, Math.max(margin, p.y)) });
  const start = anchorToCanvas(decoration.start, ctx, false);
  const end = anchorToCanvas(decoration.end, ctx, false);
  const a = clampPoint(start);
  let b = clampPoint(end);
  if (decoration.kind === 'arrow' && (b.x !== end.x || b.y !== end.y)) {
    const sx = end.x > W - margin ? -1 : 1;
    const sy = end.y < margin ? 1 : -1;
    b = clampPoint({ x: a.x + sx * Math.abs(end.x - start.x), y: a.y + sy * Math.abs(end.y - start.y) });
  }
  let bend = decoration.bend;
  if (decoration.kind === 'arrow') {
    const control = controlPoint(a, b, bend);
    if (control.x < margin || control.x > W - margin || control.y < margin || control.y > H - margin) bend = 0;
  }
  return { ...decoration, start: canvasToAnchor(decoration.start, a, ctx, false), end: canvasToAnchor(decoration.end, b, ctx, false), bend };
}

export interface CircleAxes {
  readonly x: Point;
  readonly y: Point;
}

function unit(p: Point): Point {
  const span = Math.hypot(p.x, p.y);
  return span === 0 ? { x: 0, y: 0 } : { x: p.x / span, y: p.y / span };
}

/** The axes a circle is drawn along: the frame's own axes when both ends are on the frame. */
export function circleAxes(decoration: TextDecoration, ctx: DecorationContext): CircleAxes {
  const onFrame = decoration.start.target === 'frame' && decoration.end.target === 'frame';
  if (!onFrame) {
    const mixed = decoration.start.target !== decoration.end.target;
    if (mixed && decoration.axes) return { x: { x: decoration.axes.xx, y: decoration.axes.xy }, y: { x: decoration.axes.yx, y: decoration.axes.yy } };
    return { x: { x: 1, y: 0 }, y: { x: 0, y: 1 } };
  }
  const origin = anchorToCanvas(decoration.start, ctx, decoration.followMotion);
  const along = anchorToCanvas({ ...decoration.start, x: decoration.start.x + 1 }, ctx, decoration.followMotion);
  const down = anchorToCanvas({ ...decoration.start, y: decoration.start.y + 1 }, ctx, decoration.followMotion);
  return { x: unit({ x: along.x - origin.x, y: along.y - origin.y }), y: unit({ x: down.x - origin.x, y: down.y - origin.y }) };
}

const n = (value: number) => fixed(value, 3);
const pt = (p: Point) => `${n(p.x)} ${n(p.y)}`;

/** A quadratic stroke with a hand-drawn wobble that fades out at both ends. */
export function roughStroke(a: Point, c: Point, b: Point, width: number, roughness: number): string {
  if (roughness <= 0) return `M ${pt(a)} Q ${pt(c)} ${pt(b)}`;
  const amplitude = (Math.min(width * 0.22, (Math.hypot(c.x - a.x, c.y - a.y) + Math.hypot(b.x - c.x, b.y - c.y)) * 0.012) * roughness) / (1 + 0.1 * roughness);
  const at = (t: number): Point => ({ x: (1 - t) ** 2 * a.x + 2 * (1 - t) * t * c.x + t * t * b.x, y: (1 - t) ** 2 * a.y + 2 * (1 - t) * t * c.y + t * t * b.y });
  const slope = (t: number): Point => ({ x: 2 * (1 - t) * (c.x - a.x) + 2 * t * (b.x - c.x), y: 2 * (1 - t) * (c.y - a.y) + 2 * t * (b.y - c.y) });
  const points: Point[] = [];
  for (let i = 0; i <= 24; i += 1) {
    const x = i / 24;
    const p = at(x);
    const normal = unit({ x: -slope(x).y, y: slope(x).x });
    const shift = amplitude * Math.sin(Math.PI * x) ** 2 * (Math.sin(3.4 * Math.PI * x + 0.35) + 0.3 * Math.sin(8.2 * Math.PI * x + 0.6));
    points.push({ x: p.x + normal.x * shift, y: p.y + normal.y * shift });
  }
  const tangent = (i: number): Point => {
    if (i === 0 || i === 24) {
      const s = slope(i / 24);
      return { x: s.x / 24, y: s.y / 24 };
    }
    return { x: (points[i + 1].x - points[i - 1].x) / 2, y: (points[i + 1].y - points[i - 1].y) / 2 };
  };
  const parts = [`M ${pt(points[0])}`];
  for (let i = 0; i < 24; i += 1) {
    const t0 = tangent(i);
    const t1 = tangent(i + 1);
    parts.push(
      `C ${pt({ x: points[i].x + t0.x / 3, y: points[i].y + t0.y / 3 })} ${pt({ x: points[i + 1].x - t1.x / 3, y: points[i + 1].y - t1.y / 3 })} ${pt(points[i + 1])}`,
    );
  }
  return parts.join(' ');
}

export interface DecorationPaths {
  readonly a: Point;
  readonly b: Point;
  readonly control: Point;
  readonly paths: string[];
}

export function decorationPaths(decoration: TextDecoration, ctx: DecorationContext): DecorationPaths {
  const a = anchorToCanvas(decoration.start, ctx, decoration.followMotion);
  const b = anchorToCanvas(decoration.end, ctx, decoration.followMotion);
  const control = controlPoint(a, b, decoration.bend);
  const paths: string[] = [];
  if (decoration.kind === 'arrow' || decoration.kind === 'underline') {
    paths.push(roughStroke(a, control, b, decoration.width, decoration.roughness));
    if (decoration.kind === 'arrow') {
      const phi = Math.atan2(b.y - control.y, b.x - control.x);
      const wing = (turn: number): Point => ({ x: b.x - decoration.arrowSize * Math.cos(phi + turn), y: b.y - decoration.arrowSize * Math.sin(phi + turn) });
      paths.push(`M ${pt(wing(0.55))} L ${pt(b)} L ${pt(wing(-0.55))}`);
    }
  } else if (decoration.kind === 'circle') {
    const centre = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
    const axes = circleAxes(decoration, ctx);
    const d = { x: b.x - a.x, y: b.y - a.y };
    const S = Math.max(1, Math.abs(d.x * axes.x.x + d.y * axes.x.y) / 2);
    const T = Math.max(1, Math.abs(d.x * axes.y.x + d.y * axes.y.y) / 2);
    const turns = decoration.variant === 'double' ? 2 : decoration.variant === 'open' ? 0.84 : 1;
    const count = Math.ceil(72 * turns) + 1;
    const points: string[] = [];
    for (let i = 0; i < count; i += 1) {
      const theta = (i / (count - 1)) * turns * 2 * Math.PI - 0.5;
      const q = (0.018 * Math.sin(3 * theta + 0.4) + 0.007 * Math.sin(7 * theta)) * decoration.roughness;
      const spread = decoration.variant === 'double' ? (i / (count - 1)) * decoration.width * 0.7 : 0;
      const along = (S * (1 + q) + spread) * Math.cos(theta);
      const across = (T * (1 - q) + spread) * Math.sin(theta);
      points.push(pt({ x: centre.x + along * axes.x.x + across * axes.y.x, y: centre.y + along * axes.x.y + across * axes.y.y }));
    }
    paths.push(`M ${points.join(' L ')}${decoration.variant === 'single' ? ' Z' : ''}`);
  } else if (decoration.kind === 'reaction') {
    const reach = Math.max(1, Math.hypot(b.x - a.x, b.y - a.y));
    const base = decoration.side === 'left' ? Math.PI : 0;
    for (let i = 0; i < decoration.count; i += 1) {
      const turn = base + ((decoration.count === 1 ? 0 : i / (decoration.count - 1) - 0.5) * decoration.spread * Math.PI) / 180;
      const dir = { x: Math.cos(turn), y: Math.sin(turn) };
      const W = (along: number, across = 0): Point => ({ x: a.x + along * dir.x - across * dir.y, y: a.y + along * dir.y + across * dir.x });
      const r0 = decoration.width * 5;
      const r1 = r0 + reach * (i % 2 === 1 ? 0.68 : 1);
      paths.push(`M ${pt(W(r0))} Q ${pt(W((r0 + r1) / 2, decoration.roughness * decoration.width))} ${pt(W(r1))}`);
    }
  }
  return { a, b, control, paths };
}

/** The point a decoration turns about. */
export function decorationPivot(decoration: TextDecoration, a: Point, b: Point): Point {
  if (decoration.kind === 'reaction' || decoration.kind === 'speaker') return a;
  if (decoration.start.target === 'canvas' && decoration.end.target === 'frame') return a;
  if (decoration.start.target === 'frame' && decoration.end.target === 'canvas') return b;
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
}

export function rotateAbout(p: Point, pivot: Point, degrees: number): Point {
  const r = (((degrees % 360) + 360) % 360) * (Math.PI / 180);
  const dx = p.x - pivot.x;
  const dy = p.y - pivot.y;
  return { x: pivot.x + dx * Math.cos(r) - dy * Math.sin(r), y: pivot.y + dx * Math.sin(r) + dy * Math.cos(r) };
}

/** How far the decoration has drawn on: elapsed ÷ draw time, or fully drawn without a draw time. */
export function drawProgress(decoration: Pick<TextDecoration, 'drawSeconds'>, playheadFrame: number, clipStartFrame: number, fps: number): number {
  if (!(decoration.drawSeconds > 0)) return 1;
  const elapsed = (playheadFrame - clipStartFrame) / (fps > 0 ? fps : 30);
  return Math.min(1, Math.max(0, elapsed / decoration.drawSeconds));
}

export interface DecorationTiming {
  readonly playheadFrame: number;
  readonly clipStartFrame: number;
  readonly fps: number;
}

/** The decorations of a text over the canvas, each drawing on from its start. */
export function DecorationLayer(decorations: readonly TextDecoration[], ctx: DecorationContext, timing: DecorationTiming): PaintElement {
  const styleOpacity = typeof ctx.style.opacity === 'number' ? ctx.style.opacity : 1;
  const groups: PaintChild[] = [];
  for (const decoration of decorations) {
    if (!decoration.enabled) continue;
    const { a, b, paths } = decorationPaths(decoration, ctx);
    const progress = drawProgress(decoration, timing.playheadFrame, timing.clipStartFrame, timing.fps);
    const pivot = decorationPivot(decoration, a, b);
    const opacity = (decoration.followMotion ? (ctx.motion?.opacity ?? 1) : 1) * styleOpacity * ctx.transform.opacity;
    let body: PaintChild[];
    if (decoration.kind === 'speaker') {
      const family = typeof ctx.style.fontFamily === 'string' ? ctx.style.fontFamily : 'sans-serif';
      body = [
        el(
          'text',
          {
            x: n(a.x),
            y: n(a.y),
            'font-family': family,
            'font-size': n(decoration.fontSize),
            'font-weight': 800,
            fill: decoration.color,
            stroke: decoration.outlineColor,
            'stroke-width': n(2 * decoration.outlineWidth),
            'paint-order': 'stroke',
            opacity: n(progress),
          },
          [decoration.label],
        ),
      ];
    } else {
      const ink = (color: string, width: number, name: string) =>
        el(
          'g',
          { 'data-decoration-ink': name, stroke: color, 'stroke-width': n(width) },
          paths.map((d) => el('path', { d, pathLength: 1, 'stroke-dasharray': 1, 'stroke-dashoffset': n(1 - progress) })),
        );
      body = [
        ...(decoration.outlineWidth > 0 ? [ink(decoration.outlineColor, decoration.width + 2 * decoration.outlineWidth, 'outline')] : []),
        ink(decoration.color, decoration.width, 'color'),
      ];
    }
    groups.push(
      el(
        'g',
        {
          'data-decoration-id': decoration.id,
          transform: decoration.rotation !== 0 ? `rotate(${n(decoration.rotation)} ${n(pivot.x)} ${n(pivot.y)})` : undefined,
          opacity: n(opacity),
          fill: 'none',
          'stroke-linecap': 'round',
          'stroke-linejoin': 'round',
        },
        body,
      ),
    );
  }
  return el('svg', { 'data-text-decorations': '', viewBox: `0 0 ${ctx.canvas.width} ${ctx.canvas.height}`, width: '100%', height: '100%' }, groups, {
    position: 'absolute',
    inset: 0,
    'z-index': 12,
    'pointer-events': 'none',
    overflow: 'visible',
  });
}
