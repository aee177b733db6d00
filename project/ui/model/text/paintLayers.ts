// Optional paint sub-records of a text style: gradients, textures with grain, patterns and amount
// maps, bevel, inner shadow, lighting, gold dust, glyph shape and the paint order.
import { choice, compact, flag, hexColor, lenient, percentStop, plain, plainValue, strict, targetId, text } from './coerce.ts';
import { asRecord, isRecord } from '../records.ts';

export interface TextGradient {
  readonly enabled: boolean;
  readonly colors: readonly string[];
  readonly stops?: readonly number[];
  readonly angle: number;
  readonly flow?: 'perChar';
  readonly type?: 'radial' | 'conic';
  readonly centerX?: number;
  readonly centerY?: number;
}

/** Stops kept only when there is one per colour and each converts to a finite number. */
export function gradientStops(stops: unknown, colorCount: number): number[] | undefined {
  if (!Array.isArray(stops) || stops.length !== colorCount) return undefined;
  const numbers = stops.map(plainValue);
  return numbers.every(Number.isFinite) ? numbers.map(percentStop) : undefined;
}

/** A fill gradient (the style's) or a stroke gradient; undefined when fewer than two colours. */
export function normalizeTextGradient(input: unknown, form: 'fill' | 'stroke' = 'fill'): TextGradient | undefined {
  if (!isRecord(input) || !Array.isArray(input.colors)) return undefined;
  let colors: string[];
  if (form === 'fill') {
    if (input.colors.length < 2) return undefined;
    colors = input.colors.slice(0, 8).map((color) => text(color, '#ffffff'));
  } else {
    colors = input.colors.filter((color): color is string => typeof color === 'string' && color.trim() !== '').slice(0, 8);
    if (colors.length < 2) return undefined;
  }
  const stops = gradientStops(input.stops, colors.length);
  const shaped = input.type === 'radial' || input.type === 'conic' ? input.type : undefined;
  const centerX = shaped ? strict(input.centerX, 0, 100, 50) : 50;
  const centerY = shaped ? strict(input.centerY, 0, 100, 50) : 50;
  return compact<TextGradient>({
    enabled: Boolean(input.enabled),
    colors,
    stops,
    angle: form === 'fill' ? lenient(input.angle, 0, 360, 0) : strict(input.angle, 0, 360, 0),
    flow: input.flow === 'perChar' ? 'perChar' : undefined,
    type: shaped,
    centerX: centerX === 50 ? undefined : centerX,
    centerY: centerY === 50 ? undefined : centerY,
  });
}

export const PATTERN_KINDS = [
  ['halftone', '網點 / Halftone'],
  ['halftoneGradient', '網點漸層 / Gradient Halftone'],
  ['halftoneRadial', '放射網點 / Radial Halftone'],
  ['checker', '棋盤 / Checkerboard'],
  ['stripeLines', '斜條紋 / Stripes'],
  ['sunburst', '放射光芒 / Sunburst'],
  ['polka', '大圓點 / Polka Dots'],
  ['rings', '空心圓 / Rings'],
  ['crosshatch', '交叉排線 / Crosshatch'],
  ['waves', '波浪 / Waves'],
  ['zigzag', '鋸齒 / Zigzag'],
  ['memphis', '小幾何 / Memphis'],
  ['truchet', '弧線 / Truchet'],
  ['concentric', '同心波紋 / Concentric'],
  ['spiral', '螺旋 / Spiral'],
  ['hexagon', '六角蜂巢 / Hexagon'],
  ['triangles', '三角拼貼 / Triangles'],
  ['houndstooth', '千鳥格 / Houndstooth'],
  ['gingham', '交織格紋 / Gingham'],
  ['zebra', '斑馬紋 / Zebra'],
] as const;
export type PatternKind = (typeof PATTERN_KINDS)[number][0];
const PATTERN_KIND_IDS: readonly string[] = PATTERN_KINDS.map(([kind]) => kind);

export function isPatternKind(value: unknown): value is PatternKind {
  return typeof value === 'string' && PATTERN_KIND_IDS.includes(value);
}

/** Stored range, default and whether the value is whole, of every pattern parameter. */
const PATTERN_PARAMETERS = {
  dotSpacing: [12, 1, 400, false],
  dotShape: [0, 0, 2, true],
  coverage: [35, 0, 100, false],
  cellSize: [40, 2, 1000, false],
  stripeWidth: [20, 1, 1000, false],
  stripeRatio: [50, 0, 100, false],
  rays: [14, 2, 120, true],
  rayRatio: [50, 0, 100, false],
  spacing: [35, 2, 1000, false],
  size: [55, 0, 100, false],
  angle: [0, -360, 360, false],
  warp: [0, 0, 100, false],
  aspect: [100, 10, 1000, false],
  offsetX: [0, -1000, 1000, false],
  offsetY: [0, -1000, 1000, false],
  centerX: [50, -100, 200, false],
  centerY: [50, -100, 200, false],
  division: [0, 0, 2, true],
  uneven: [50, 0, 100, false],
  seed: [0, 0, 1000000, true],
  sizeVar: [0, 0, 100, false],
  jitter: [0, 0, 100, false],
  hole: [55, 0, 100, false],
  amplitude: [50, 0, 200, false],
  wavelength: [70, 2, 2000, false],
  lineWidth: [16, 0, 100, false],
  turn: [50, 0, 100, false],
  phase: [0, -1000, 1000, false],
  spiralDirection: [1, -1, 1, false],
  tileFill: [82, 0, 100, false],
  tileMode: [0, 0, 1, true],
  morph: [0, 0, 100, false],
  tileGradient: [0, -200, 200, false],
  tileGradientAngle: [90, -360, 360, false],
  triangleHeight: [100, 25, 400, false],
  triangleLayout: [0, 0, 2, true],
  tooth: [50, 0, 100, false],
  weft: [50, 0, 100, false],
  overlap: [65, 0, 100, false],
  irregular: [50, 0, 100, false],
  branch: [35, 0, 100, false],
  elementSet: [0, 0, 5, true],
  weightClassic: [100, 0, 100, false],
  weightStars: [0, 0, 100, false],
  weightHearts: [0, 0, 100, false],
  weightMarks: [0, 0, 100, false],
} as const satisfies Record<string, readonly [number, number, number, boolean]>;

export type PatternParameter = keyof typeof PATTERN_PARAMETERS;
export type TexturePattern = { readonly [K in PatternParameter]: number };

export function defaultTexturePattern(): TexturePattern {
  const pattern = {} as Record<PatternParameter, number>;
  for (const key of Object.keys(PATTERN_PARAMETERS) as PatternParameter[]) pattern[key] = PATTERN_PARAMETERS[key][0];
  return pattern;
}

/** All pattern parameters: defaults, overridden by finite input numbers clamped (and rounded where whole). */
export function normalizeTexturePattern(input: unknown): TexturePattern {
  const stored = asRecord(input);
  const pattern = {} as Record<PatternParameter, number>;
  for (const key of Object.keys(PATTERN_PARAMETERS) as PatternParameter[]) {
    const [fallback, min, max, whole] = PATTERN_PARAMETERS[key];
    const value = strict(stored[key], min, max, fallback);
    pattern[key] = whole ? Math.round(value) : value;
  }
  pattern.spiralDirection = pattern.spiralDirection < 0 ? -1 : 1;
  return pattern;
}

export interface TextureGrain {
  readonly size: number;
  readonly contrast: number;
  readonly roughness: number;
  readonly seed: number;
}

export function normalizeTextureGrain(input: unknown): TextureGrain {
  const stored = asRecord(input);
  return {
    size: strict(stored.size, 0.1, 1000, 2.2),
    contrast: strict(stored.contrast, 0, 100, 75),
    roughness: strict(stored.roughness, 0, 100, 1.5),
    seed: Math.round(strict(stored.seed, 0, 1000000, 276)),
  };
}

export interface TextureAmount {
  readonly enabled: boolean;
  readonly mode: 'opacity' | 'size';
  readonly type: 'linear' | 'radial' | 'conic';
  readonly angle: number;
  readonly centerX: number;
  readonly centerY: number;
  readonly colors: readonly string[];
  readonly stops?: readonly number[];
  readonly invert: boolean;
}

const SHORT_OR_LONG_HEX = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/;

export function normalizeTextureAmount(input: unknown): TextureAmount {
  const stored = asRecord(input);
  const valid = (Array.isArray(stored.colors) ? stored.colors : [])
    .filter((color): color is string => typeof color === 'string' && SHORT_OR_LONG_HEX.test(color))
    .map((color) => color.toLowerCase())
    .slice(0, 8);
  const colors = valid.length >= 2 ? valid : ['#ffffff', '#000000'];
  const stopsUsable =
    valid.length >= 2 &&
    Array.isArray(stored.stops) &&
    stored.stops.length === colors.length &&
    stored.stops.every((stop) => typeof stop === 'number' && Number.isFinite(stop));
  return {
    enabled: Boolean(stored.enabled),
    mode: stored.mode === 'size' ? 'size' : 'opacity',
    type: choice(stored.type, ['linear', 'radial', 'conic'] as const, 'linear'),
    angle: strict(stored.angle, 0, 360, 90),
    centerX: strict(stored.centerX, 0, 100, 50),
    centerY: strict(stored.centerY, 0, 100, 50),
    colors,
    ...(stopsUsable ? { stops: (stored.stops as number[]).map((stop) => Math.min(100, Math.max(0, stop))) } : {}),
    invert: Boolean(stored.invert),
  };
}

export interface TextTexture {
  readonly enabled: boolean;
  readonly kind: 'stripes' | 'grain' | PatternKind;
  readonly grain?: TextureGrain;
  readonly flow: 'sentence' | 'perChar';
  readonly color: string;
  readonly opacity: number;
  readonly angle: number;
  readonly width: number;
  readonly gap: number;
  readonly softness: number;
  readonly offset: number;
  readonly pattern?: TexturePattern;
  readonly amount?: TextureAmount;
}

export function normalizeTextTexture(input: unknown): TextTexture {
  const stored = asRecord(input);
  const kind = stored.kind === 'grain' || isPatternKind(stored.kind) ? stored.kind : 'stripes';
  const hasGrain = stored.grain !== undefined && stored.grain !== null;
  const hasPattern = stored.pattern !== undefined && stored.pattern !== null;
  return {
    enabled: stored.enabled !== false,
    kind,
    ...(hasGrain || kind === 'grain' ? { grain: normalizeTextureGrain(stored.grain) } : {}),
    flow: choice(stored.flow, ['sentence', 'perChar'] as const, 'sentence'),
    color: hexColor(stored.color, '#fff6d2').toLowerCase(),
    opacity: strict(stored.opacity, 0, 1, 0.55),
    angle: strict(stored.angle, 0, 360, 135),
    width: strict(stored.width, 1, 200, 10),
    gap: strict(stored.gap, 0, 400, 22),
    softness: strict(stored.softness, 0, 100, 30),
    offset: strict(stored.offset, 0, 100, 0),
    ...(hasPattern || isPatternKind(kind) ? { pattern: normalizeTexturePattern(stored.pattern) } : {}),
    ...(stored.amount ? { amount: normalizeTextureAmount(stored.amount) } : {}),
  };
}

export interface TextBevel {
  readonly enabled: boolean;
  readonly depth: number;
  readonly size: number;
  readonly angle: number;
  readonly highlightColor: string;
  readonly shadowColor: string;
  readonly opacity: number;
  readonly target?: string;
  readonly style?: 'outer' | 'emboss' | 'pillow';
  readonly direction?: 'down';
  readonly technique?: 'chisel';
  readonly width?: number;
  readonly strength?: number;
  readonly altitude?: number;
  readonly highlightOpacity?: number;
  readonly shadowOpacity?: number;
  readonly useGlobalLight?: true;
  readonly engine?: 'profile';
  readonly profile?: 'round' | 'chamfer' | 'step' | 'groove' | 'inflate' | 'cove';
  readonly shininess?: number;
  readonly specular?: number;
}

function optionalStrict(value: unknown, min: number, max: number): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : undefined;
}

function oneOfWords<T extends string>(value: unknown, words: readonly T[]): T | undefined {
  return typeof value === 'string' && (words as readonly string[]).includes(value) ? (value as T) : undefined;
}

export function normalizeTextBevel(input: unknown): TextBevel {
  const stored = asRecord(input);
  return compact<TextBevel>({
    enabled: Boolean(stored.enabled),
    depth: lenient(stored.depth, 0, 20, 2),
    size: lenient(stored.size, 0, 40, 2),
    angle: lenient(stored.angle, 0, 360, 45),
    highlightColor: text(stored.highlightColor, '#ffffff'),
    shadowColor: text(stored.shadowColor, '#000000'),
    opacity: lenient(stored.opacity, 0, 1, 0.6),
    target: targetId(stored.target),
    style: oneOfWords(stored.style, ['outer', 'emboss', 'pillow'] as const),
    direction: oneOfWords(stored.direction, ['down'] as const),
    technique: oneOfWords(stored.technique, ['chisel'] as const),
    width: optionalStrict(stored.width, 0, 100),
    strength: optionalStrict(stored.strength, 0, 300),
    altitude: optionalStrict(stored.altitude, 0, 90),
    highlightOpacity: optionalStrict(stored.highlightOpacity, 0, 1),
    shadowOpacity: optionalStrict(stored.shadowOpacity, 0, 1),
    useGlobalLight: stored.useGlobalLight === true ? true : undefined,
    engine: oneOfWords(stored.engine, ['profile'] as const),
    profile: oneOfWords(stored.profile, ['round', 'chamfer', 'step', 'groove', 'inflate', 'cove'] as const),
    shininess: optionalStrict(stored.shininess, 1, 128),
    specular: optionalStrict(stored.specular, 0, 3),
  });
}

export interface TextInnerShadow {
  readonly enabled: boolean;
  readonly color: string;
  readonly blur: number;
  readonly opacity: number;
  readonly x: number;
  readonly y: number;
  readonly target?: string;
}

export function normalizeTextInnerShadow(input: unknown): TextInnerShadow {
  const stored = asRecord(input);
  return compact<TextInnerShadow>({
    enabled: Boolean(stored.enabled),
    color: text(stored.color, '#000000'),
    blur: lenient(stored.blur, 0, 80, 8),
    opacity: lenient(stored.opacity, 0, 1, 0.5),
    x: lenient(stored.x, -100, 100, 0),
    y: lenient(stored.y, -100, 100, 0),
    target: targetId(stored.target),
  });
}

export interface TextLighting {
  readonly enabled: boolean;
  readonly onFace: boolean;
  readonly onBorder: boolean;
  readonly onSides: boolean;
  readonly onBevel: boolean;
  readonly anchor?: string;
  readonly angle: number;
  readonly height: number;
  readonly intensity: number;
  readonly roughness: number;
  readonly width: number;
  readonly depth: number;
  readonly ambient: number;
  readonly highlightColor: string;
  readonly shadeColor: string;
}

function lightingAnchor(value: unknown): string | undefined {
  if (value === 'fill' || value === 'extrusion') return value;
  return typeof value === 'string' && value.startsWith('stroke:') && value.length > 'stroke:'.length ? value : undefined;
}

export function normalizeTextLighting(input: unknown): TextLighting {
  const stored = asRecord(input);
  return compact<TextLighting>({
    enabled: Boolean(stored.enabled),
    onFace: flag(stored.onFace, true),
    onBorder: flag(stored.onBorder, true),
    onSides: flag(stored.onSides, true),
    onBevel: flag(stored.onBevel, true),
    anchor: lightingAnchor(stored.anchor),
    angle: plain(stored.angle, 0, 360, 315),
    height: plain(stored.height, 5, 90, 40),
    intensity: plain(stored.intensity, 0, 10, 1),
    roughness: plain(stored.roughness, 0, 100, 40),
    width: plain(stored.width, 0, 100, 10),
    depth: plain(stored.depth, 0, 100, 50),
    ambient: plain(stored.ambient, 0, 1, 0.45),
    highlightColor: text(stored.highlightColor, '#FFFFFF'),
    shadeColor: text(stored.shadeColor, '#000000'),
  });
}

export interface TextGoldDust {
  readonly enabled: boolean;
  readonly color: string;
  readonly amount: number;
  readonly size: number;
  readonly speed: number;
  readonly spread: number;
  readonly opacity: number;
}

export function normalizeTextGoldDust(input: unknown): TextGoldDust {
  const stored = asRecord(input);
  return {
    enabled: stored.enabled !== false,
    color: hexColor(stored.color, '#ffd36a'),
    amount: strict(stored.amount, 0, 100, 50),
    size: strict(stored.size, 1, 30, 7),
    speed: strict(stored.speed, 0.1, 4, 1),
    spread: strict(stored.spread, 0, 3, 0.5),
    opacity: strict(stored.opacity, 0, 1, 1),
  };
}

export interface TextGlyphShape {
  readonly widthPercent: number;
  readonly heightPercent: number;
  readonly slant: number;
}

/** A glyph distortion, or undefined when the input is not an object or the result is neutral. */
export function normalizeTextGlyphShape(input: unknown): TextGlyphShape | undefined {
  if (!isRecord(input)) return undefined;
  const shape = {
    widthPercent: strict(input.widthPercent, 30, 300, 100),
    heightPercent: strict(input.heightPercent, 30, 300, 100),
    slant: strict(input.slant, -30, 30, 0),
  };
  const neutral = Math.abs(shape.widthPercent - 100) <= 0.01 && Math.abs(shape.heightPercent - 100) <= 0.01 && Math.abs(shape.slant) <= 0.01;
  return neutral ? undefined : shape;
}

/** Layer ids of 1 to 80 characters, without repeats, at most 64; undefined when none is left. */
export function sanitizePaintOrder(input: unknown): readonly string[] | undefined {
  if (!Array.isArray(input)) return undefined;
  const order: string[] = [];
  for (const entry of input) {
    if (order.length >= 64) break;
    if (typeof entry !== 'string' || entry.length < 1 || entry.length > 80 || order.includes(entry)) continue;
    order.push(entry);
  }
  return order.length === 0 ? undefined : order;
}

/** Starting records for the editors. */
export function defaultTextTexture(): TextTexture {
  return normalizeTextTexture({});
}
export function defaultTextureAmount(): TextureAmount {
  return normalizeTextureAmount({});
}
export function defaultTextLighting(): TextLighting {
  return normalizeTextLighting({});
}
export function defaultTextGoldDust(): TextGoldDust {
  return normalizeTextGoldDust({ enabled: true });
}
