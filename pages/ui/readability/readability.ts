// The caption readability check: the picture behind a caption is measured on a small copy of the
// frame (brightness, its spread, how many neighbouring pixels jump), a contrast-based score is
// worked out for the caption's style, the three usual caption heights are compared, and up to three
// one-click style fixes are proposed. Plain arithmetic on pixels: nothing here recognises content.
import type { TextBackgroundBox, TextShadowBase, TextStroke, TextStyle } from '../../../project/ui/model/text/textStyle.ts';

export type ReadabilityGrade = 'good' | 'attention' | 'poor';
export type ReadabilityTone = 'bright' | 'dark' | 'mixed';
export type ReadabilityComplexity = 'busy' | 'detailed' | 'calm';

/** A part of the frame, in fractions 0..1. */
export interface ReadabilityRegion {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

export interface FrameStats {
  readonly averageLuminance: number;
  readonly lowLuminance: number;
  readonly highLuminance: number;
  readonly luminanceSpread: number;
  readonly edgeRatio: number;
  readonly tone: ReadabilityTone;
  readonly complexity: ReadabilityComplexity;
}

export interface ReadabilityZone {
  readonly id: 'upper' | 'middle' | 'lower';
  readonly label: string;
  readonly yPercent: number;
  readonly score: number;
  readonly tone: ReadabilityTone;
  readonly complexity: ReadabilityComplexity;
}

export interface ReadabilityFix {
  readonly id: 'dark-box' | 'strong-stroke' | 'light-text' | 'move-cleaner';
  readonly label: string;
  readonly description: string;
  readonly stylePatch: Partial<TextStyle>;
}

export interface ReadabilityReport {
  readonly score: number;
  readonly grade: ReadabilityGrade;
  readonly contrastRatio: number;
  readonly tone: ReadabilityTone;
  readonly complexity: ReadabilityComplexity;
  readonly averageLuminance: number;
  readonly luminanceSpread: number;
  readonly edgeRatio: number;
  readonly region: ReadabilityRegion;
  readonly zones: readonly ReadabilityZone[];
  readonly issues: readonly string[];
  readonly fixes: readonly ReadabilityFix[];
}

/** The parts of a text style the check reads; missing parts take the style's usual defaults. */
export type ReadabilityStyle = Partial<
  Pick<TextStyle, 'color' | 'fontSize' | 'lineHeight' | 'xPercent' | 'yPercent' | 'widthPercent' | 'strokes' | 'shadow' | 'backgroundBox'> & {
    readonly captionLayout: { readonly maxLines?: number };
  }
>;

export const READABILITY_ZONES: readonly { readonly id: ReadabilityZone['id']; readonly label: string; readonly yPercent: number }[] = [
  { id: 'upper', label: '上方', yPercent: 28 },
  { id: 'middle', label: '中間', yPercent: 52 },
  { id: 'lower', label: '下方', yPercent: 80 },
];

const GRADE_LABELS: Readonly<Record<ReadabilityGrade, string>> = { good: '清楚', attention: '建議確認', poor: '需要修正' };
const TONE_LABELS: Readonly<Record<ReadabilityTone, string>> = { bright: '偏亮', dark: '偏暗', mixed: '明暗混合' };
const COMPLEXITY_LABELS: Readonly<Record<ReadabilityComplexity, string>> = { busy: '繁雜', detailed: '有細節', calm: '單純' };
export const gradeLabel = (grade: ReadabilityGrade): string => GRADE_LABELS[grade];
export const toneLabel = (tone: ReadabilityTone): string => TONE_LABELS[tone];
export const complexityLabel = (complexity: ReadabilityComplexity): string => COMPLEXITY_LABELS[complexity];

/** The long side of the sampled copy of the frame. */
export const READABILITY_SAMPLE_SIDE = 192;
const MIN_SAMPLE_SIDE = 48;
const EDGE_STEP = 0.11;

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const round3 = (value: number) => Math.round(value * 1000) / 1000;
const finite = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

/** The sampled copy's size: the long side 192, each side at least 48. */
export function readabilitySampleSize(width: number, height: number): { readonly width: number; readonly height: number } {
  const k = READABILITY_SAMPLE_SIDE / Math.max(width, height, 1);
  return { width: Math.max(MIN_SAMPLE_SIDE, Math.round(width * k)), height: Math.max(MIN_SAMPLE_SIDE, Math.round(height * k)) };
}

/** The relative luminance of a CSS colour (#RGB, #RRGGBB, rgb(), rgba()); nothing when unreadable. */
export function relativeLuminance(colour: string | undefined): number | undefined {
  const text = (colour ?? '').trim();
  let channels: number[] | undefined;
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text);
  if (hex) {
    const digits = hex[1]!.length === 3 ? [...hex[1]!].map((d) => d + d) : (hex[1]!.match(/../g) ?? []);
    channels = digits.map((pair) => parseInt(pair, 16));
  } else {
    const rgb = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*[\d.]+\s*)?\)$/i.exec(text);
    if (rgb) channels = [rgb[1], rgb[2], rgb[3]].map(Number);
  }
  if (!channels || channels.some((c) => !Number.isFinite(c))) return undefined;
  const [r, g, b] = channels.map((c) => {
    const v = clamp(c, 0, 255) / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  }) as [number, number, number];
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** Where the caption sits, from its style and the canvas height. */
export function captionRegion(style: ReadabilityStyle, canvasHeight: number): ReadabilityRegion {
  const fontSize = finite(style.fontSize, 64);
  const lineHeight = Math.max(0.8, finite(style.lineHeight, 1.18));
  const lines = Math.max(1, Math.round(finite(style.captionLayout?.maxLines, 2)));
  const padding = style.backgroundBox?.enabled ? 2 * finite(style.backgroundBox.paddingY, 0) : 0;
  const h = clamp(((fontSize * lineHeight * lines + padding) / Math.max(1, canvasHeight)) * 100, 9, 32);
  const w = clamp(finite(style.widthPercent, 80), 20, 96);
  return {
    x: clamp((finite(style.xPercent, 50) - w / 2) / 100, 0, 1),
    y: clamp((finite(style.yPercent, 80) - h / 2) / 100, 0, 1),
    width: Math.min(w / 100, 1),
    height: Math.min(h / 100, 1),
  };
}

/** Brightness and busyness of a region of RGBA pixels. */
export function regionStats(pixels: Uint8ClampedArray | Uint8Array, width: number, height: number, region: ReadabilityRegion): FrameStats {
  const x0 = clamp(Math.floor(region.x * width), 0, Math.max(0, width - 1));
  const y0 = clamp(Math.floor(region.y * height), 0, Math.max(0, height - 1));
  const x1 = clamp(Math.max(x0 + 1, Math.ceil((region.x + region.width) * width)), 1, width);
  const y1 = clamp(Math.max(y0 + 1, Math.ceil((region.y + region.height) * height)), 1, height);
  const columns = Math.max(0, x1 - x0);
  const rows = Math.max(0, y1 - y0);
  const luma = new Float64Array(columns * rows);
  for (let y = 0; y < rows; y += 1) {
    for (let x = 0; x < columns; x += 1) {
      const i = ((y0 + y) * width + (x0 + x)) * 4;
      luma[y * columns + x] = (0.2126 * (pixels[i] ?? 0) + 0.7152 * (pixels[i + 1] ?? 0) + 0.0722 * (pixels[i + 2] ?? 0)) / 255;
    }
  }
  let edges = 0;
  let comparisons = 0;
  for (let y = 0; y < rows; y += 1) {
    for (let x = 0; x < columns; x += 1) {
      const here = luma[y * columns + x]!;
      if (x + 1 < columns) {
        comparisons += 1;
        if (Math.abs(here - luma[y * columns + x + 1]!) > EDGE_STEP) edges += 1;
      }
      if (y + 1 < rows) {
        comparisons += 1;
        if (Math.abs(here - luma[(y + 1) * columns + x]!) > EDGE_STEP) edges += 1;
      }
    }
  }
  const sorted = [...luma].sort((a, b) => a - b);
  const n = sorted.length;
  const average = n ? sorted.reduce((sum, v) => sum + v, 0) / n : 0;
  const low = n ? sorted[Math.round((n - 1) * 0.1)]! : 0;
  const high = n ? sorted[Math.round((n - 1) * 0.9)]! : 0;
  const spread = high - low;
  const edgeRatio = comparisons ? edges / comparisons : 0;
  const tone: ReadabilityTone = average >= 0.62 ? 'bright' : average <= 0.24 ? 'dark' : 'mixed';
  const complexity: ReadabilityComplexity = edgeRatio >= 0.28 || spread >= 0.72 ? 'busy' : edgeRatio >= 0.12 || spread >= 0.42 ? 'detailed' : 'calm';
  return { averageLuminance: average, lowLuminance: low, highLuminance: high, luminanceSpread: spread, edgeRatio, tone, complexity };
}

const contrast = (a: number, b: number) => (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);

function boxOf(style: ReadabilityStyle): { readonly opacity: number; readonly luminance: number } {
  const box = style.backgroundBox;
  if (!box?.enabled) return { opacity: 0, luminance: 0 };
  return { opacity: clamp(finite(box.opacity, 1), 0, 1), luminance: relativeLuminance(box.color) ?? 0 };
}

const enabledStrokes = (style: ReadabilityStyle): readonly TextStroke[] => (style.strokes ?? []).filter((stroke) => stroke.enabled);

function scoreOf(stats: FrameStats, style: ReadabilityStyle, text: number): { readonly score: number; readonly contrastRatio: number } {
  const box = boxOf(style);
  const low = stats.lowLuminance * (1 - box.opacity) + box.luminance * box.opacity;
  const high = stats.highLuminance * (1 - box.opacity) + box.luminance * box.opacity;
  const contrastRatio = Math.min(contrast(low, text), contrast(high, text));
  const fontSize = Math.max(1, finite(style.fontSize, 64));
  const strokeWeight = enabledStrokes(style)
    .filter((stroke) => finite(stroke.opacity, 1) >= 0.45)
    .reduce((widest, stroke) => Math.max(widest, finite(stroke.width, 0) / fontSize), 0);
  const bonus = Math.min(24, box.opacity * 26 + strokeWeight * 150);
  const penalty = stats.complexity === 'busy' ? 10 : stats.complexity === 'detailed' ? 4 : 0;
  return { contrastRatio, score: clamp(Math.round(Math.min(contrastRatio / 7, 1) * 76 + bonus - penalty), 0, 100) };
}

const gradeOf = (score: number): ReadabilityGrade => (score >= 78 ? 'good' : score >= 58 ? 'attention' : 'poor');

function darkBoxPatch(box: Partial<TextBackgroundBox> | undefined): Partial<TextStyle> {
  const backgroundBox: TextBackgroundBox = {
    enabled: true,
    color: '#0A0D12',
    opacity: 0.86,
    borderRadius: box?.borderRadius ?? 10,
    paddingX: Math.max(18, finite(box?.paddingX, 0)),
    paddingY: Math.max(10, finite(box?.paddingY, 0)),
    widthMode: box?.widthMode ?? 'auto',
    ...(box?.widthPercent !== undefined ? { widthPercent: box.widthPercent } : {}),
    heightMode: box?.heightMode ?? 'auto',
    ...(box?.heightPx !== undefined ? { heightPx: box.heightPx } : {}),
    offsetX: box?.offsetX ?? 0,
    offsetY: box?.offsetY ?? 0,
    borderColor: box?.borderColor ?? '#000000',
    borderWidth: box?.borderWidth ?? 0,
  };
  return { backgroundBox };
}

function strongStrokePatch(fontSize: number): Partial<TextStyle> {
  const w = Math.max(4, Math.round(fontSize * 0.085));
  const shadow: TextShadowBase = { enabled: true, color: '#000000', blur: Math.max(8, 1.5 * w), opacity: 0.55, x: 0, y: Math.max(3, w / 2) };
  return { strokes: [{ id: 'stroke_readability', enabled: true, color: '#05070A', width: w, opacity: 0.94, order: 0 }], shadow };
}

/** The check over RGBA pixels of the frame (any size; the sampled copy in the monitor). */
export function readabilityReport(input: {
  readonly pixels: Uint8ClampedArray | Uint8Array;
  readonly width: number;
  readonly height: number;
  readonly style: ReadabilityStyle;
  readonly canvasSize: { readonly width: number; readonly height: number };
}): ReadabilityReport {
  const { pixels, width, height, style, canvasSize } = input;
  const region = captionRegion(style, canvasSize.height);
  const stats = regionStats(pixels, width, height, region);
  const text = relativeLuminance(style.color) ?? 1;
  const { score, contrastRatio } = scoreOf(stats, style, text);
  const zones: ReadabilityZone[] = READABILITY_ZONES.map((zone) => {
    const moved = { ...region, y: clamp(zone.yPercent / 100 - region.height / 2, 0, 1) };
    const zoneStats = regionStats(pixels, width, height, moved);
    return { ...zone, score: scoreOf(zoneStats, style, text).score, tone: zoneStats.tone, complexity: zoneStats.complexity };
  });

  const issues: string[] = [];
  if (contrastRatio < 4.5) issues.push(`文字與背景最低對比約 ${contrastRatio.toFixed(1)}:1`);
  if (stats.complexity === 'busy') issues.push('字幕後方細節變化較多');
  if (stats.tone === 'bright' && text > 0.62) issues.push('亮字落在偏亮背景上');
  if (stats.tone === 'dark' && text < 0.25) issues.push('深色字落在偏暗背景上');
  if (issues.length === 0) issues.push('目前字幕區域的對比與背景複雜度在安全範圍');

  const fontSize = finite(style.fontSize, 64);
  const box = style.backgroundBox;
  const fixes: ReadabilityFix[] = [];
  if (score < 78 && (!box?.enabled || finite(box.opacity, 1) < 0.58)) {
    fixes.push({ id: 'dark-box', label: '加半透明深色底框', description: '保留原字色，以深色底框穩定不同場景的對比。', stylePatch: darkBoxPatch(box) });
  }
  const widestStroke = enabledStrokes(style).reduce((widest, stroke) => Math.max(widest, finite(stroke.width, 0)), 0);
  if (score < 82 && widestStroke < fontSize * 0.075) {
    fixes.push({ id: 'strong-stroke', label: '加強深色外框', description: '維持透明背景，用較厚外框跨越亮暗變化。', stylePatch: strongStrokePatch(fontSize) });
  }
  if (stats.tone === 'dark' && text < 0.25 && score < 78) {
    fixes.push({ id: 'light-text', label: '改成亮色文字', description: '背景偏暗，先提高文字本身的明度。', stylePatch: { color: '#FFFFFF' } });
  }
  const captionY = finite(style.yPercent, 80);
  const nearest = zones.reduce((best, zone) => (Math.abs(zone.yPercent - captionY) < Math.abs(best.yPercent - captionY) ? zone : best));
  const bestZone = zones.reduce((best, zone) => (zone.score > best.score ? zone : best));
  if (bestZone.id !== nearest.id && bestZone.score - nearest.score >= 12) {
    fixes.push({
      id: 'move-cleaner',
      label: `移到${bestZone.label}較乾淨區域`,
      description: `目前影格的${bestZone.label}背景較單純；只移動這段字幕，不聲稱辨識人物。`,
      stylePatch: { yPercent: bestZone.yPercent },
    });
  }

  return {
    score,
    grade: gradeOf(score),
    contrastRatio: Math.round(contrastRatio * 10) / 10,
    tone: stats.tone,
    complexity: stats.complexity,
    averageLuminance: round3(stats.averageLuminance),
    luminanceSpread: round3(stats.luminanceSpread),
    edgeRatio: round3(stats.edgeRatio),
    region,
    zones,
    issues,
    fixes: fixes.slice(0, 3),
  };
}

/** A clip with the fix's style patch merged in: the box and shadow field by field, the rest replaced. */
export function applyReadabilityFix<C extends { readonly textStyle?: TextStyle }>(clip: C, fix: ReadabilityFix): C {
  const style = clip.textStyle;
  if (!style) return clip;
  const { backgroundBox, shadow, ...rest } = fix.stylePatch;
  return {
    ...clip,
    textStyle: {
      ...style,
      ...rest,
      ...(backgroundBox ? { backgroundBox: { ...style.backgroundBox, ...backgroundBox } } : {}),
      ...(shadow ? { shadow: { ...style.shadow, ...shadow } } : {}),
    },
  };
}
