// A title's curve, tilt and solid side: the clip's advanced-text record, where each character
// sits on the arc, the tilt transform, the oblique side drawn as a stack of text shadows and the
// perspective side drawn as copies shrinking towards a vanishing point (or ray-marched on the GPU).
import { isRecord } from '../../../project/ui/model/records.ts';
import { colorAtStop } from './glow.ts';
import { gradientColorStops, type GradientStop } from './paint.ts';

export interface AdvancedText {
  readonly curve: number;
  readonly extrusionEnabled: boolean;
  readonly extrusionDepth: number;
  readonly extrusionAngle: number;
  readonly extrusionColor: string;
  readonly extrusionColorEnd?: string;
  readonly extrusionColors?: readonly string[];
  readonly extrusionStops?: readonly number[];
  readonly extrusionMode?: 'perspective';
  readonly extrusionPerspectiveDepth?: number;
  readonly extrusionVanishX?: number;
  readonly extrusionVanishY?: number;
  readonly tiltX: number;
  readonly tiltY: number;
  readonly perspective: number;
}

/** The perspective camera stands this many canvas widths in front of the text. */
export const CAMERA_DISTANCE_FACTOR = 1.39;

export const EXTRUSION_MODES = [
  { id: 'oblique', label: '斜向', hint: '整排字往同一個角度長出側面' },
  { id: 'perspective', label: '往中間收（透視）', hint: '像 3D 攝影機：側面往消失點延伸、越往後越小' },
] as const;

const HEX6 = /^#[0-9a-fA-F]{6}$/;

function numberOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

function hexColor(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const trimmed = value.trim();
  return HEX6.test(trimmed) ? trimmed.toUpperCase() : undefined;
}

/** The advanced-text record of any stored value, every number in range. */
export function normalizeAdvancedText(value: unknown): AdvancedText {
  const input = isRecord(value) ? value : {};
  const out: Record<string, unknown> = {
    curve: clamp(numberOr(input.curve, 0), -100, 100),
    extrusionEnabled: input.extrusionEnabled === true,
    extrusionDepth: clamp(numberOr(input.extrusionDepth, 8), 1, 60),
    extrusionAngle: clamp(numberOr(input.extrusionAngle, 45), 0, 360),
  };
  const listed = Array.isArray(input.extrusionColors) ? input.extrusionColors.map(hexColor) : undefined;
  if (listed && listed.length >= 2 && listed.length <= 8 && listed.every((color) => color !== undefined)) {
    const colors = listed as string[];
    out.extrusionColors = colors;
    const { stops, valid } = gradientColorStops(colors, Array.isArray(input.extrusionStops) ? input.extrusionStops : undefined);
    if (valid && Array.isArray(input.extrusionStops)) out.extrusionStops = colors.map((_, index) => numberOr((input.extrusionStops as unknown[])[index], 0));
    out.extrusionColor = stops[0].color;
  } else {
    out.extrusionColor = hexColor(input.extrusionColor) ?? '#10201D';
    const end = hexColor(input.extrusionColorEnd);
    if (end) out.extrusionColorEnd = end;
  }
  const perspective = input.extrusionMode === 'perspective';
  if (perspective) out.extrusionMode = 'perspective';
  const keep = (key: string, low: number, high: number, fallback: number) => {
    if (perspective) out[key] = clamp(numberOr(input[key], fallback), low, high);
    else if (typeof input[key] === 'number' && Number.isFinite(input[key])) out[key] = clamp(input[key], low, high);
  };
  keep('extrusionPerspectiveDepth', 10, 4000, 400);
  keep('extrusionVanishX', -50, 150, 50);
  keep('extrusionVanishY', -50, 150, 50);
  out.tiltX = clamp(numberOr(input.tiltX, 0), -45, 45);
  out.tiltY = clamp(numberOr(input.tiltY, 0), -45, 45);
  out.perspective = clamp(numberOr(input.perspective, 900), 200, 2000);
  return out as unknown as AdvancedText;
}

export function isAdvancedTextActive(value: unknown): boolean {
  const text = normalizeAdvancedText(value);
  return Math.abs(text.curve) > 0.01 || text.extrusionEnabled || Math.abs(text.tiltX) > 0.01 || Math.abs(text.tiltY) > 0.01;
}

/** The colour ramp of the side, sorted by position. */
export function extrusionColorStops(value: unknown): GradientStop[] {
  const text = normalizeAdvancedText(value);
  if (text.extrusionColors) return gradientColorStops(text.extrusionColors, text.extrusionStops).stops;
  if (text.extrusionColorEnd)
    return [
      { color: text.extrusionColor, position: 0 },
      { color: text.extrusionColorEnd, position: 100 },
    ];
  return [{ color: text.extrusionColor, position: 0 }];
}

export interface CurvePlacement {
  readonly rotateDeg: number;
  readonly translateYEm: number;
}

/** Where character `index` of `count` sits on the arc: its turn and how far it rises (em). */
export function curvePlacement(index: number, count: number, curve: number): CurvePlacement {
  if (count <= 1 || !(Math.abs(curve) >= 0.01)) return { rotateDeg: 0, translateYEm: 0 };
  const a = (index / Math.max(1, count - 1)) * 2 - 1;
  const r = clamp(curve / 100, -1, 1);
  return { rotateDeg: a * r * 32 + 0, translateYEm: -(1 - a * a) * r * 0.72 + 0 };
}

/** The 3D tilt of the text box, or the empty text when it is flat. */
export function tiltTransform(value: unknown): string {
  const text = normalizeAdvancedText(value);
  if (Math.abs(text.tiltX) < 0.01 && Math.abs(text.tiltY) < 0.01) return '';
  return `perspective(${text.perspective}px) rotateX(${text.tiltX}deg) rotateY(${text.tiltY}deg)`;
}

function fixed2(value: number): string {
  const rounded = Math.round(value * 100) / 100;
  return String(Object.is(rounded, -0) ? 0 : rounded);
}

/** The oblique side as CSS text shadows, one per pixel of depth so the side is solid. */
export function obliqueExtrusionShadow(value: unknown, scale = 1): string {
  const text = normalizeAdvancedText(value);
  if (!text.extrusionEnabled) return '';
  const n = Math.max(1, Math.round(text.extrusionDepth * scale));
  const angle = (text.extrusionAngle * Math.PI) / 180;
  const stops = extrusionColorStops(text);
  const shadows: string[] = [];
  for (let i = 1; i <= n; i += 1) {
    const color = stops.length >= 2 ? colorAtStop(stops, n === 1 ? 0 : (i - 1) / (n - 1)) : text.extrusionColor;
    shadows.push(`${fixed2(Math.cos(angle) * i)}px ${fixed2(Math.sin(angle) * i)}px 0 ${color}`);
  }
  return shadows.join(', ');
}

/** The record with its depths scaled (a style resized to another canvas). */
export function scaleExtrusion(value: unknown, factor: number): AdvancedText {
  const text = normalizeAdvancedText(value);
  return {
    ...text,
    extrusionDepth: Math.max(1, Math.round(text.extrusionDepth * factor)),
    ...(text.extrusionPerspectiveDepth !== undefined ? { extrusionPerspectiveDepth: text.extrusionPerspectiveDepth * factor } : {}),
  };
}

export function isPerspectiveExtrusion(value: unknown): boolean {
  const text = normalizeAdvancedText(value);
  return text.extrusionEnabled && text.extrusionMode === 'perspective';
}

interface Size {
  readonly width: number;
  readonly height: number;
}

export interface PerspectiveCopy {
  readonly scale: number;
  readonly color: string;
}

/** Copies of the text from far to near, at most 0.75 preview pixels apart at the canvas edge. */
export function perspectiveCopies(value: unknown, canvas: Size, scale: number): PerspectiveCopy[] {
  const text = normalizeAdvancedText(value);
  const s = Math.max(1, canvas.width) * CAMERA_DISTANCE_FACTOR;
  const depth = text.extrusionPerspectiveDepth ?? 400;
  const u = s / (s + depth);
  const vx = ((text.extrusionVanishX ?? 50) / 100) * canvas.width;
  const vy = ((text.extrusionVanishY ?? 50) / 100) * canvas.height;
  const corners = [
    [0, 0],
    [canvas.width, 0],
    [0, canvas.height],
    [canvas.width, canvas.height],
  ];
  const m = Math.max(...corners.map(([x, y]) => Math.hypot(x - vx, y - vy)));
  const n = clamp(Math.ceil((m * (1 - u) * scale) / 0.75), 2, 240);
  const stops = extrusionColorStops(text);
  const copies: PerspectiveCopy[] = [];
  for (let k = n; k >= 1; k -= 1) {
    copies.push({
      scale: s / (s + (depth * k) / n),
      color: stops.length >= 2 ? colorAtStop(stops, (k - 1) / (n - 1)) : text.extrusionColor,
    });
  }
  return copies;
}

export interface GpuExtrusionParams {
  readonly camera: number;
  readonly depth: number;
  readonly vanish: { readonly x: number; readonly y: number };
  readonly sample: (t: number) => string;
  readonly lutKey: string;
}

/** What the GPU side needs, or nothing unless the extrusion is a perspective one. */
export function gpuExtrusionParams(value: unknown, canvas: Size, scale: number): GpuExtrusionParams | undefined {
  if (!isPerspectiveExtrusion(value)) return undefined;
  const text = normalizeAdvancedText(value);
  const stops = extrusionColorStops(text);
  return {
    camera: Math.max(1, canvas.width) * CAMERA_DISTANCE_FACTOR * scale,
    depth: (text.extrusionPerspectiveDepth ?? 400) * scale,
    vanish: { x: (text.extrusionVanishX ?? 50) / 100, y: (text.extrusionVanishY ?? 50) / 100 },
    sample: (t) => (stops.length >= 2 ? colorAtStop(stops, t) : text.extrusionColor),
    lutKey: stops.length >= 2 ? stops.map((stop) => `${stop.color}@${stop.position}`).join(',') : text.extrusionColor,
  };
}

function channel(text: string): number {
  const value = parseInt(text, 16);
  return Number.isFinite(value) ? value : 0;
}

/** 256 RGBA entries of the side's colour along its depth. */
export function buildExtrusionLut(sample: (t: number) => string): Uint8Array {
  const table = new Uint8Array(256 * 4);
  for (let i = 0; i < 256; i += 1) {
    const raw = sample(i / 255).replace(/^#/, '');
    const hex = raw.length === 3 ? [...raw].map((c) => c + c).join('') : raw.padEnd(6, '0');
    table[i * 4] = channel(hex.slice(0, 2));
    table[i * 4 + 1] = channel(hex.slice(2, 4));
    table[i * 4 + 2] = channel(hex.slice(4, 6));
    table[i * 4 + 3] = 255;
  }
  return table;
}
