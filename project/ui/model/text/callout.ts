// Callouts, hand-drawn decorations and caption layout of a text style.
import { choice, hexColor, plain, strict } from './coerce.ts';
import { asRecord, hasKey, isRecord, type JsonRecord } from '../records.ts';

export const CALLOUT_SHAPES = [
  ['speech', '對話', '三角尾巴'],
  ['thought', '思考', '雲朵與氣泡'],
  ['round', '圓角', '乾淨底框'],
  ['burst', '爆炸', '衝擊尖角'],
  ['hand', '手繪', '自然線條'],
  ['label', '標籤', '指向切角'],
] as const;
export type CalloutShape = (typeof CALLOUT_SHAPES)[number][0];
export const CALLOUT_DIRECTIONS = [
  ['bottom', '下方'],
  ['top', '上方'],
  ['left', '左側'],
  ['right', '右側'],
] as const;
export type CalloutDirection = (typeof CALLOUT_DIRECTIONS)[number][0];

export interface TextCalloutFrame {
  readonly version: 1;
  readonly cornerRadius?: number;
  readonly roughness?: number;
  readonly fit: 'text' | 'manual' | 'fixedWidth';
  readonly width: number;
  readonly height: number;
}

export interface TextCallout {
  readonly enabled: boolean;
  readonly frame?: TextCalloutFrame;
  readonly shape: CalloutShape;
  readonly direction: CalloutDirection;
  readonly position: number;
  readonly width: number;
  readonly height: number;
}

/** A free-size frame, or undefined when the input is falsy. */
export function normalizeCalloutFrame(input: unknown): TextCalloutFrame | undefined {
  if (!input) return undefined;
  const stored = asRecord(input);
  const frame: { -readonly [K in keyof TextCalloutFrame]: TextCalloutFrame[K] } = {
    version: 1,
    fit: 'text',
    width: 0,
    height: 0,
  };
  if (hasKey(stored, 'cornerRadius')) {
    const radius = stored.cornerRadius;
    frame.cornerRadius = typeof radius === 'number' && Number.isFinite(radius) ? Math.max(0, radius) : 64;
  }
  if (hasKey(stored, 'roughness')) frame.roughness = strict(stored.roughness, 0.5, 2, 1);
  // Re-emit in the stored order: version, cornerRadius, roughness, fit, width, height.
  const { version, cornerRadius, roughness } = frame;
  return {
    version,
    ...(cornerRadius === undefined ? {} : { cornerRadius }),
    ...(roughness === undefined ? {} : { roughness }),
    fit: choice(stored.fit, ['text', 'manual', 'fixedWidth'] as const, 'text'),
    width: strict(stored.width, 24, 8000, 640),
    height: strict(stored.height, 24, 8000, 180),
  };
}

export function normalizeTextCallout(input: unknown): TextCallout {
  const stored = asRecord(input);
  const frame = normalizeCalloutFrame(stored.frame);
  return {
    enabled: Boolean(stored.enabled),
    ...(frame ? { frame } : {}),
    shape: choice(
      stored.shape,
      CALLOUT_SHAPES.map(([shape]) => shape),
      'speech',
    ),
    direction: choice(
      stored.direction,
      CALLOUT_DIRECTIONS.map(([direction]) => direction),
      'bottom',
    ),
    position: plain(stored.position, 10, 90, 28),
    width: plain(stored.width, 8, frame ? Number.POSITIVE_INFINITY : 160, 34),
    height: plain(stored.height, 4, frame ? Number.POSITIVE_INFINITY : 120, 24),
  };
}

/** Callout scaled for another canvas: tail size and frame size (and radius) times the factor. */
export function scaleCallout(callout: unknown, factor: number): TextCallout | undefined {
  if (callout === undefined || callout === null) return undefined;
  const by = Number.isFinite(factor) && factor > 0 ? factor : 1;
  const normal = normalizeTextCallout(callout);
  const frame = normal.frame && {
    ...normal.frame,
    ...(normal.frame.cornerRadius === undefined ? {} : { cornerRadius: normal.frame.cornerRadius * by }),
    width: normal.frame.width * by,
    height: normal.frame.height * by,
  };
  return { ...normal, ...(frame ? { frame } : {}), width: normal.width * by, height: normal.height * by };
}

/** The callout switched on with a frame of the given fit sized to the measured text box. */
export function fitCalloutFrame(
  style: { readonly callout?: unknown },
  fit: TextCalloutFrame['fit'],
  box: { readonly width: number; readonly height: number },
): TextCallout {
  const callout = normalizeTextCallout(style.callout);
  const frame = normalizeCalloutFrame(callout.frame ?? {}) as TextCalloutFrame;
  return { ...callout, enabled: true, frame: { ...frame, fit, width: box.width, height: box.height } };
}

export const DECORATION_KINDS = [
  ['arrow', '手繪箭頭'],
  ['circle', '圈選線'],
  ['reaction', '驚訝短線'],
  ['underline', '手繪底線'],
  ['speaker', '說話者標籤'],
] as const;
export type DecorationKind = (typeof DECORATION_KINDS)[number][0];
const KIND_IDS: readonly string[] = DECORATION_KINDS.map(([kind]) => kind);

export const DECORATION_ANCHORS = [
  ['tl', '左上'],
  ['tc', '上方'],
  ['tr', '右上'],
  ['cl', '左側'],
  ['center', '中心'],
  ['cr', '右側'],
  ['bl', '左下'],
  ['bc', '下方'],
  ['br', '右下'],
] as const;
export type DecorationAnchor = (typeof DECORATION_ANCHORS)[number][0];
const ANCHOR_IDS = DECORATION_ANCHORS.map(([anchor]) => anchor);

export interface DecorationPoint {
  readonly target: 'frame' | 'canvas';
  readonly anchor: DecorationAnchor;
  readonly x: number;
  readonly y: number;
}

export interface TextDecoration {
  readonly version: 1;
  readonly id: string;
  readonly kind: DecorationKind;
  readonly enabled: boolean;
  readonly rotation: number;
  readonly start: DecorationPoint;
  readonly end: DecorationPoint;
  readonly bend: number;
  readonly color: string;
  readonly outlineColor: string;
  readonly outlineWidth: number;
  readonly width: number;
  readonly roughness: number;
  readonly arrowSize: number;
  readonly variant: 'single' | 'double' | 'open';
  readonly side: 'left' | 'right';
  readonly spread: number;
  readonly count: number;
  readonly drawSeconds: number;
  readonly followMotion: boolean;
  readonly label: string;
  readonly fontSize: number;
  readonly axes?: { readonly xx: number; readonly xy: number; readonly yx: number; readonly yy: number };
}

type PointDefault = readonly [DecorationAnchor, number, number];
const DEFAULT_POINTS: { readonly [K in DecorationKind]: readonly [PointDefault, PointDefault] } = {
  arrow: [
    ['tr', 30, -20],
    ['tr', 230, -160],
  ],
  circle: [
    ['tl', -24, -24],
    ['br', 24, 24],
  ],
  reaction: [
    ['tr', 30, -20],
    ['tr', 90, -20],
  ],
  underline: [
    ['bl', 0, 20],
    ['br', 0, 20],
  ],
  speaker: [
    ['tl', 0, -45],
    ['tr', 230, -160],
  ],
};

function finite(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function normalizePoint(input: unknown, [anchor, x, y]: PointDefault): DecorationPoint {
  const stored = asRecord(input);
  return {
    target: stored.target === 'canvas' ? 'canvas' : 'frame',
    anchor: choice(stored.anchor, ANCHOR_IDS, anchor),
    x: finite(stored.x) ? stored.x : x,
    y: finite(stored.y) ? stored.y : y,
  };
}

function atLeastZero(value: unknown, fallback: number): number {
  return finite(value) ? Math.max(0, value) : fallback;
}

function normalizeDecoration(stored: JsonRecord, id: string, kind: DecorationKind): TextDecoration {
  const [startDefault, endDefault] = DEFAULT_POINTS[kind];
  const axes = isRecord(stored.axes) ? stored.axes : undefined;
  const axesValid = axes !== undefined && finite(axes.xx) && finite(axes.xy) && finite(axes.yx) && finite(axes.yy);
  return {
    version: 1,
    id,
    kind,
    enabled: stored.enabled !== false,
    rotation: finite(stored.rotation) ? stored.rotation : 0,
    start: normalizePoint(stored.start, startDefault),
    end: normalizePoint(stored.end, endDefault),
    bend: finite(stored.bend) ? stored.bend : kind === 'arrow' ? -65 : 10,
    color: hexColor(stored.color, '#FFE37A'),
    outlineColor: hexColor(stored.outlineColor, '#26344A'),
    outlineWidth: atLeastZero(stored.outlineWidth, 3),
    width: atLeastZero(stored.width, 8),
    roughness: atLeastZero(stored.roughness, 1),
    arrowSize: atLeastZero(stored.arrowSize, 30),
    variant: stored.variant === 'double' || stored.variant === 'open' ? stored.variant : 'single',
    side: stored.side === 'left' ? 'left' : 'right',
    spread: strict(stored.spread, 0, 170, 65),
    count: Math.round(strict(stored.count, 1, 12, kind === 'reaction' ? 2 : 3)),
    drawSeconds: atLeastZero(stored.drawSeconds, 0),
    followMotion: stored.followMotion !== false,
    label: typeof stored.label === 'string' ? stored.label.slice(0, 80) : '攝影',
    fontSize: finite(stored.fontSize) ? Math.max(1, stored.fontSize) : 38,
    ...(axesValid ? { axes: { xx: axes.xx as number, xy: axes.xy as number, yx: axes.yx as number, yy: axes.yy as number } } : {}),
  };
}

/** Valid entries in input order with unique ids; undefined when the input is not a list or none is valid. */
export function normalizeTextDecorations(input: unknown): readonly TextDecoration[] | undefined {
  if (!Array.isArray(input)) return undefined;
  const taken = new Set<string>();
  const result: TextDecoration[] = [];
  input.forEach((entry, position) => {
    if (!isRecord(entry) || typeof entry.kind !== 'string' || !KIND_IDS.includes(entry.kind)) return;
    let id = typeof entry.id === 'string' && entry.id !== '' ? entry.id : `dec_${position}`;
    while (taken.has(id)) id = `${id}_${position}`;
    taken.add(id);
    result.push(normalizeDecoration(entry, id, entry.kind as DecorationKind));
  });
  return result.length === 0 ? undefined : result;
}

/** Lengths of the marks times the factor; angles, counts, roughness and axes stay. */
export function scaleTextDecorations(list: readonly TextDecoration[], factor: number): readonly TextDecoration[] {
  return list.map((decoration) => ({
    ...decoration,
    start: { ...decoration.start, x: decoration.start.x * factor, y: decoration.start.y * factor },
    end: { ...decoration.end, x: decoration.end.x * factor, y: decoration.end.y * factor },
    bend: decoration.bend * factor,
    width: decoration.width * factor,
    outlineWidth: decoration.outlineWidth * factor,
    arrowSize: decoration.arrowSize * factor,
    fontSize: decoration.fontSize * factor,
  }));
}

function randomDecorationId(): string {
  const cryptoSource = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  return cryptoSource?.randomUUID ? cryptoSource.randomUUID() : String(Date.now());
}

/** The default entry of a kind with every length scaled. */
export function newTextDecoration(kind: DecorationKind, scale = 1, id = `dec_${randomDecorationId()}`): TextDecoration {
  const [decoration] = scaleTextDecorations([normalizeDecoration({}, id, kind)], scale);
  return decoration;
}

export interface TextCaptionLayout {
  readonly enabled: boolean;
  readonly wrapMode: 'auto' | 'manual';
  readonly maxLines: 1 | 2;
  readonly preferredCharactersPerLine: number;
  readonly safeAreaMode: 'auto' | 'off';
  readonly avoidOrphans?: true;
}

export function normalizeCaptionLayout(input: unknown): TextCaptionLayout {
  const stored = asRecord(input);
  return {
    enabled: stored.enabled === undefined || stored.enabled === null ? false : Boolean(stored.enabled),
    wrapMode: stored.wrapMode === 'manual' ? 'manual' : 'auto',
    maxLines: stored.maxLines === 1 ? 1 : 2,
    preferredCharactersPerLine: Math.round(strict(stored.preferredCharactersPerLine, 12, 42, 36)),
    safeAreaMode: stored.safeAreaMode === 'off' ? 'off' : 'auto',
    ...(stored.avoidOrphans === true ? { avoidOrphans: true as const } : {}),
  };
}
