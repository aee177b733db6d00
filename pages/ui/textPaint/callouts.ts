// Callout shapes as drawn: the SVG path of every frame shape (speech and label with their tail,
// burst, thought cloud, hand-drawn), the thought bubbles, and the tail drawn beside a plain box.
import { scaleCallout, type TextCallout } from '../../../project/ui/model/text/callout.ts';
import type { TextBackgroundBox } from '../../../project/ui/model/text/textStyle.ts';
import { fixed } from './hash.ts';
import { el, type PaintChild, type PaintElement } from './markup.ts';

export { scaleCallout };

const n = (value: number) => fixed(value, 3);
const pt = (x: number, y: number) => `${n(x)} ${n(y)}`;

type CalloutGeometry = Pick<TextCallout, 'enabled' | 'frame' | 'shape' | 'direction' | 'position' | 'width' | 'height'>;

function roundedRect(w: number, h: number, s: number): string {
  return `M ${n(s)} 0 H ${n(w - s)} Q ${pt(w, 0)} ${pt(w, s)} V ${n(h - s)} Q ${pt(w, h)} ${pt(w - s, h)} H ${n(s)} Q ${pt(0, h)} ${pt(0, h - s)} V ${n(s)} Q ${pt(0, 0)} ${pt(s, 0)} Z`;
}

/** The box outline with a pointed tail on one side; a label keeps square corners on the tail side. */
export function calloutTailPath(
  w: number,
  h: number,
  radius: number,
  callout: Pick<TextCallout, 'direction' | 'position' | 'width' | 'height'>,
  isLabel: boolean,
): string {
  const vertical = callout.direction === 'top' || callout.direction === 'bottom';
  const E = vertical ? w : h;
  const D = vertical ? h : w;
  const base = Math.min(E, callout.width);
  const tip = (E * callout.position) / 100;
  const middle = Math.min(E - base / 2, Math.max(base / 2, tip));
  const g = middle - base / 2;
  const k = middle + base / 2;
  const r = Math.min(radius, E / 2, D / 2);
  const q = isLabel ? 0 : Math.min(r, g, E - k);
  const P = (depth: number, along: number): string => {
    switch (callout.direction) {
      case 'top':
        return pt(along, h - depth);
      case 'right':
        return pt(depth, along);
      case 'left':
        return pt(w - depth, along);
      default:
        return pt(along, depth);
    }
  };
  return [
    `M ${P(r, 0)}`,
    `L ${P(D - q, 0)}`,
    `Q ${P(D, 0)} ${P(D, q)}`,
    `L ${P(D, g)}`,
    `L ${P(D + callout.height, tip)}`,
    `L ${P(D, k)}`,
    `L ${P(D, E - q)}`,
    `Q ${P(D, E)} ${P(D - q, E)}`,
    `L ${P(r, E)}`,
    `Q ${P(0, E)} ${P(0, E - r)}`,
    `L ${P(0, r)}`,
    `Q ${P(0, 0)} ${P(r, 0)}`,
    'Z',
  ].join(' ');
}

/** Spiky outline: spikes along the top and bottom every ~110 px and down the sides every ~90 px. */
export function burstPath(w: number, h: number): string {
  const p = Math.min(24, h * 0.12);
  const across = Math.max(3, Math.ceil(w / 110));
  const down = Math.max(2, Math.ceil(h / 90));
  const parts = ['M 0 0'];
  for (let i = 0; i < across; i += 1) parts.push(`L ${pt(((i + 0.5) * w) / across, -p)} L ${pt(((i + 1) * w) / across, 0)}`);
  for (let i = 0; i < down; i += 1) parts.push(`L ${pt(w + p, ((i + 0.5) * h) / down)} L ${pt(w, ((i + 1) * h) / down)}`);
  for (let i = across - 1; i >= 0; i -= 1) parts.push(`L ${pt(((i + 0.5) * w) / across, h + p)} L ${pt((i * w) / across, h)}`);
  for (let i = down - 1; i >= 0; i -= 1) parts.push(`L ${pt(-p, ((i + 0.5) * h) / down)} L ${pt(0, (i * h) / down)}`);
  parts.push('Z');
  return parts.join(' ');
}

/** Cloud outline of twelve bulges around the box. */
export function thoughtPath(w: number, h: number): string {
  const l = Math.min(w, h) * 0.16;
  const c = (...points: [number, number][]) => `C ${points.map(([x, y]) => pt(x, y)).join(' ')}`;
  return [
    `M ${pt(0, 0.22 * h)}`,
    c([-l, 0.12 * h], [-0.65 * l, -0.65 * l], [0.12 * w, 0]),
    c([0.16 * w, -1.5 * l], [0.33 * w, -1.4 * l], [0.38 * w, -0.3 * l]),
    c([0.45 * w, -1.65 * l], [0.65 * w, -1.4 * l], [0.68 * w, -0.2 * l]),
    c([0.83 * w, -1.2 * l], [w + 0.65 * l, -0.7 * l], [w, 0.22 * h]),
    c([w + 1.5 * l, 0.24 * h], [w + 1.6 * l, 0.46 * h], [w + 0.45 * l, 0.5 * h]),
    c([w + 1.6 * l, 0.6 * h], [w + l, 0.85 * h], [w, 0.82 * h]),
    c([w + 0.6 * l, h + 0.7 * l], [0.86 * w, h + 1.1 * l], [0.77 * w, h]),
    c([0.72 * w, h + 1.5 * l], [0.53 * w, h + 1.5 * l], [0.48 * w, h + 0.3 * l]),
    c([0.4 * w, h + 1.45 * l], [0.22 * w, h + 1.2 * l], [0.2 * w, h]),
    c([0.05 * w, h + 0.9 * l], [-l, h + 0.6 * l], [0, 0.78 * h]),
    c([-1.5 * l, 0.8 * h], [-1.5 * l, 0.56 * h], [-0.45 * l, 0.5 * h]),
    c([-1.6 * l, 0.4 * h], [-1.4 * l, 0.23 * h], [0, 0.22 * h]),
    'Z',
  ].join(' ');
}

/** Wobbly hand-drawn outline; the frame's roughness scales the wobble. */
export function handPath(w: number, h: number, roughness = 1): string {
  const l = Math.min(w, h) * 0.045 * roughness;
  const p = (x: number, y: number) => pt(x, y);
  return [
    `M ${p(l, 0.3 * l)}`,
    `C ${p(0.3 * w, -1.4 * l)} ${p(0.65 * w, 1.3 * l)} ${p(w - l, 0)}`,
    `Q ${p(w + 0.4 * l, -0.2 * l)} ${p(w - 0.2 * l, 1.5 * l)}`,
    `C ${p(w - 1.3 * l, 0.35 * h)} ${p(w + l, 0.65 * h)} ${p(w - 0.3 * l, h - l)}`,
    `Q ${p(w + 0.2 * l, h + 0.2 * l)} ${p(w - 1.5 * l, h - 0.2 * l)}`,
    `C ${p(0.65 * w, h + 1.4 * l)} ${p(0.28 * w, h - l)} ${p(l, h)}`,
    `Q ${p(-0.6 * l, h + 0.3 * l)} ${p(0.2 * l, h - 1.4 * l)}`,
    `C ${p(1.1 * l, 0.65 * h)} ${p(-1.2 * l, 0.3 * h)} ${p(0.3 * l, l)}`,
    `Q ${p(-0.3 * l, -0.5 * l)} ${p(l, 0.3 * l)}`,
    'Z',
  ].join(' ');
}

/** Corner radius of a frame shape. */
export function calloutCornerRadius(w: number, h: number, borderRadius: number, callout: Pick<TextCallout, 'frame'>): number {
  if (callout.frame) return Math.min(w / 2, h / 2, callout.frame.cornerRadius ?? Math.max(borderRadius, 64));
  return Math.min(Math.max(0, borderRadius), w / 2, h / 2);
}

/** SVG path of a callout's frame of size w × h. */
export function calloutFramePath(shape: string, w: number, h: number, borderRadius: number, callout: CalloutGeometry): string {
  const s = calloutCornerRadius(w, h, borderRadius, callout);
  if ((shape === 'speech' || shape === 'label') && callout.enabled) return calloutTailPath(w, h, s, callout, shape === 'label');
  if (shape === 'burst') return burstPath(w, h);
  if (shape === 'thought') return thoughtPath(w, h);
  if (shape === 'hand') return handPath(w, h, callout.frame?.roughness ?? 1);
  return roundedRect(w, h, s);
}

export interface Circle {
  readonly cx: number;
  readonly cy: number;
  readonly r: number;
}

/** The three bubbles of a framed thought callout, shrinking away from the box towards the tail side. */
export function thoughtBubbles(w: number, h: number, callout: Pick<TextCallout, 'direction' | 'position' | 'width' | 'height'>): Circle[] {
  const r = callout.width * 0.24;
  const sizes = [1, 0.66, 0.4];
  const reach = [0.15, 0.57, 0.91];
  return sizes.map((size, k) => {
    const d = Math.min(w, h) * 0.16 + r + k * r * 1.7 + callout.height * reach[k];
    const drift = k * r * 0.45;
    const cx = callout.direction === 'left' ? -d : callout.direction === 'right' ? w + d : (w * callout.position) / 100 + drift;
    const cy = callout.direction === 'top' ? -d : callout.direction === 'bottom' ? h + d : (h * callout.position) / 100 + drift;
    return { cx, cy, r: r * size };
  });
}

type FrameBox = Pick<TextBackgroundBox, 'enabled' | 'color' | 'opacity' | 'borderRadius' | 'borderColor' | 'borderWidth' | 'offsetX' | 'offsetY'>;

/** The drawn frame of a framed callout over its measured box; nothing without a frame or an enabled box. */
export function CalloutFrame(callout: TextCallout, box: FrameBox, measured: { width: number; height: number }, previewScale = 1): PaintElement | undefined {
  if (!callout.frame || !box.enabled) return undefined;
  const w = measured.width;
  const h = measured.height;
  const border = box.borderWidth ?? 0;
  const stroke = box.borderColor || '#000000';
  const children: PaintChild[] = [
    el('path', { d: calloutFramePath(callout.shape, w, h, box.borderRadius, callout), fill: box.color, stroke, 'stroke-width': border, 'stroke-linejoin': 'round' }),
  ];
  if (callout.shape === 'thought') {
    for (const bubble of thoughtBubbles(w, h, callout)) {
      children.push(el('circle', { cx: n(bubble.cx), cy: n(bubble.cy), r: n(bubble.r), fill: box.color, stroke, 'stroke-width': n(Math.min(border, bubble.r * 0.65)) }));
    }
  }
  return el('svg', { 'data-text-frame': callout.shape, width: n(w * previewScale), height: n(h * previewScale), viewBox: `0 0 ${n(w)} ${n(h)}` }, children, {
    position: 'absolute',
    left: 0,
    top: 0,
    overflow: 'visible',
    'pointer-events': 'none',
    opacity: box.opacity,
    transform: `translate(${n(box.offsetX * previewScale)}px, ${n(box.offsetY * previewScale)}px)`,
  });
}

/** The tail drawn beside a plain (frameless) box, overlapping its border. */
export function CalloutTail(callout: TextCallout, box: FrameBox): PaintElement | undefined {
  if (callout.frame || !callout.enabled || !box.enabled) return undefined;
  const border = Math.max(0, box.borderWidth ?? 0);
  const vertical = callout.direction === 'top' || callout.direction === 'bottom';
  const W = vertical ? callout.width : callout.height + border;
  const H = vertical ? callout.height + border : callout.width;
  const edge = `calc(100% - ${border}px)`;
  const placement: Record<string, string> = {
    bottom: `top: ${edge}; left: ${callout.position}%; transform: translateX(-50%)`,
    top: `bottom: ${edge}; left: ${callout.position}%; transform: translateX(-50%)`,
    left: `right: ${edge}; top: ${callout.position}%; transform: translateY(-50%)`,
    right: `left: ${edge}; top: ${callout.position}%; transform: translateY(-50%)`,
  };
  const place = Object.fromEntries(placement[callout.direction].split('; ').map((entry) => entry.split(': ') as [string, string]));
  const paint = {
    fill: box.color,
    'fill-opacity': box.opacity,
    ...(border > 0 ? { stroke: box.borderColor || '#000000', 'stroke-width': border, 'stroke-linejoin': 'round' } : {}),
    'vector-effect': 'non-scaling-stroke',
  };
  const children: PaintChild[] = [];
  if (callout.shape === 'thought') {
    const a = Math.max(3, Math.min(callout.width * 0.24, callout.height * 0.24));
    const radii = [a, Math.max(2.5, 0.64 * a), Math.max(2, 0.4 * a)];
    const distances = [border + 0.72 * a, border + 0.54 * callout.height, border + 0.88 * callout.height];
    const strokeWidth = Math.min(border, Math.max(1, radii[2] * 0.85));
    radii.forEach((r, index) => {
      const d = distances[index];
      const centre = { bottom: [W / 2, d], top: [W / 2, H - d], right: [d, H / 2], left: [W - d, H / 2] }[callout.direction];
      children.push(el('circle', { cx: n(centre[0]), cy: n(centre[1]), r: n(r), ...paint, ...(border > 0 ? { 'stroke-width': n(strokeWidth) } : {}) }));
    });
  } else {
    const points = { bottom: [0, 0, W, 0, W / 2, H], top: [W / 2, 0, W, H, 0, H], left: [0, H / 2, W, 0, W, H], right: [0, 0, W, H / 2, 0, H] }[callout.direction];
    children.push(el('polygon', { points: [0, 2, 4].map((i) => `${n(points[i])},${n(points[i + 1])}`).join(' '), ...paint }));
  }
  return el('svg', { class: 'subtitle-text-callout-tail', width: n(W), height: n(H), viewBox: `0 0 ${n(W)} ${n(H)}`, preserveAspectRatio: 'none' }, children, {
    position: 'absolute',
    overflow: 'visible',
    'pointer-events': 'none',
    'z-index': 0,
    ...place,
  });
}
