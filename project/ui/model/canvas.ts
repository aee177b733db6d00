// The project canvas: aspect ratios, their sizes, the format presets and the custom size check.
import { isFiniteNumber, isRecord } from './records.ts';

export const ASPECT_RATIOS = ['16:9', '9:16', '1:1', '4:5', '4:3', '3:2', '21:9', '1.91:1', '2.39:1', 'custom'] as const;
export type AspectRatio = (typeof ASPECT_RATIOS)[number];

export interface CanvasSize {
  readonly width: number;
  readonly height: number;
}

/** A box on the canvas in design pixels: its top-left corner, size and rotation in degrees. */
export interface Box {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  readonly rotation: number;
}

export const MIN_CANVAS_SIDE = 64;
export const MAX_CANVAS_SIDE = 7680;

const RATIO_SIZES: { readonly [R in Exclude<AspectRatio, 'custom'>]: CanvasSize } = {
  '16:9': { width: 3840, height: 2160 },
  '9:16': { width: 1080, height: 1920 },
  '1:1': { width: 1080, height: 1080 },
  '4:5': { width: 1080, height: 1350 },
  '4:3': { width: 1440, height: 1080 },
  '3:2': { width: 1920, height: 1280 },
  '21:9': { width: 2560, height: 1080 },
  '1.91:1': { width: 1080, height: 566 },
  '2.39:1': { width: 3840, height: 1608 },
};

/** The size an aspect ratio names; "custom" and unknown ratios take the 16:9 size. */
export function canvasSizeForAspect(ratio: unknown): CanvasSize {
  return typeof ratio === 'string' && ratio in RATIO_SIZES ? RATIO_SIZES[ratio as keyof typeof RATIO_SIZES] : RATIO_SIZES['16:9'];
}

function normalizeSide(value: unknown, fallback: number): number {
  if (!isFiniteNumber(value)) return fallback;
  const even = Math.round(value / 2) * 2;
  return Math.min(MAX_CANVAS_SIDE, Math.max(MIN_CANVAS_SIDE, even));
}

/** Each side rounded to an even number and limited to 64..7680; a missing side takes the fallback's. */
export function normalizeCanvasSize(size: unknown, fallback: CanvasSize = RATIO_SIZES['16:9']): CanvasSize {
  const stored = isRecord(size) ? size : {};
  return { width: normalizeSide(stored.width, fallback.width), height: normalizeSide(stored.height, fallback.height) };
}

/** The listed ratio whose width ÷ height lies within 0.01 of the size's, else "custom". */
export function aspectRatioForSize(size: CanvasSize): AspectRatio {
  const ratio = size.width / size.height;
  for (const [name, listed] of Object.entries(RATIO_SIZES)) {
    if (Math.abs(listed.width / listed.height - ratio) <= 0.01) return name as AspectRatio;
  }
  return 'custom';
}

export interface StyleGuideCanvas {
  readonly aspectRatio?: unknown;
  readonly canvasSize?: unknown;
  readonly presetId?: unknown;
}

/** The project canvas: the stored size normalised against the ratio's size, else the ratio's size. */
export function canvasSizeForStyleGuide(styleGuide: StyleGuideCanvas | undefined): CanvasSize {
  const ratioSize = canvasSizeForAspect(styleGuide?.aspectRatio);
  const stored = styleGuide?.canvasSize;
  const hasSide = isRecord(stored) && (stored.width !== undefined || stored.height !== undefined);
  return hasSide ? normalizeCanvasSize(stored, ratioSize) : ratioSize;
}

export interface CanvasFormatPreset {
  readonly id: string;
  readonly group: string;
  readonly label: string;
  readonly description: string;
  readonly aspectRatio: Exclude<AspectRatio, 'custom'>;
  readonly width: number;
  readonly height: number;
}

export const CANVAS_FORMAT_PRESETS: readonly CanvasFormatPreset[] = [
  { id: 'youtube-4k', group: 'YouTube／橫式影片', label: 'YouTube 4K', description: '長片、桌面觀看、最高畫質', aspectRatio: '16:9', width: 3840, height: 2160 },
  { id: 'youtube-2k', group: 'YouTube／橫式影片', label: 'YouTube 2K', description: '長片與高畫質網路影片', aspectRatio: '16:9', width: 2560, height: 1440 },
  { id: 'youtube-fhd-x', group: 'YouTube／橫式影片', label: 'Full HD／X 橫式', description: 'YouTube、X、一般橫式影片', aspectRatio: '16:9', width: 1920, height: 1080 },
  {
    id: 'shorts-reels-tiktok',
    group: '短影音／直式',
    label: '抖音／TikTok／Shorts／Reels',
    description: '抖音 9:16 直式、手機全螢幕短影音',
    aspectRatio: '9:16',
    width: 1080,
    height: 1920,
  },
  { id: 'vertical-4k', group: '短影音／直式', label: '直式 4K', description: '高畫質直式素材與展示', aspectRatio: '9:16', width: 2160, height: 3840 },
  {
    id: 'meta-portrait',
    group: '社群貼文',
    label: 'Instagram／Facebook 直式',
    description: 'Feed 直式貼文，佔滿手機畫面較多',
    aspectRatio: '4:5',
    width: 1080,
    height: 1350,
  },
  { id: 'square-post', group: '社群貼文', label: '正方形貼文', description: 'Instagram、Facebook、LinkedIn 等', aspectRatio: '1:1', width: 1080, height: 1080 },
  { id: 'instagram-landscape', group: '社群貼文', label: 'Instagram 橫式', description: 'Instagram 橫式貼文常用比例', aspectRatio: '1.91:1', width: 1080, height: 566 },
  { id: 'classic-4-3', group: '通用與展示', label: '經典 4:3', description: '簡報、舊攝影機與經典畫面', aspectRatio: '4:3', width: 1440, height: 1080 },
  { id: 'photo-3-2', group: '通用與展示', label: '相機／照片 3:2', description: '相機照片與攝影素材', aspectRatio: '3:2', width: 1920, height: 1280 },
  { id: 'cinema-239', group: '通用與展示', label: '電影寬銀幕', description: '電影感橫式構圖', aspectRatio: '2.39:1', width: 3840, height: 1608 },
  { id: 'ultrawide-219', group: '通用與展示', label: '超寬螢幕 21:9', description: '寬螢幕展示與桌面影片', aspectRatio: '21:9', width: 2560, height: 1080 },
];

function presetFor(ratio: unknown, size: CanvasSize): CanvasFormatPreset | undefined {
  return CANVAS_FORMAT_PRESETS.find((preset) => preset.aspectRatio === ratio && preset.width === size.width && preset.height === size.height);
}

/** The id of the preset matching a style guide's ratio and size, if any. */
export function presetIdForStyleGuide(styleGuide: StyleGuideCanvas | undefined): string | undefined {
  return presetFor(styleGuide?.aspectRatio, canvasSizeForStyleGuide(styleGuide))?.id;
}

export function formatLabel(ratio: AspectRatio, size: CanvasSize): string {
  const dimensions = `${size.width}×${size.height}`;
  const preset = presetFor(ratio, size);
  if (preset) return `${preset.label} · ${dimensions}`;
  return `${ratio === 'custom' ? '自訂格式' : ratio} · ${dimensions}`;
}

/** The style-guide keys a chosen preset stores. */
export function styleGuideForPreset(preset: CanvasFormatPreset): {
  readonly aspectRatio: AspectRatio;
  readonly canvasSize: CanvasSize;
  readonly presetId: string;
} {
  return { aspectRatio: preset.aspectRatio, canvasSize: { width: preset.width, height: preset.height }, presetId: preset.id };
}

/** Checks a typed custom size; undefined when it is valid, else the message to show. */
export function customCanvasSizeProblem(width: number, height: number): string | undefined {
  if (!Number.isFinite(width) || !Number.isFinite(height)) return '請輸入寬度與高度。';
  if (!Number.isInteger(width) || !Number.isInteger(height)) return '寬度與高度必須是整數。';
  if (width < MIN_CANVAS_SIDE || height < MIN_CANVAS_SIDE) return `寬度與高度不能小於 ${MIN_CANVAS_SIDE}px。`;
  if (width > MAX_CANVAS_SIDE || height > MAX_CANVAS_SIDE) return `寬度與高度不能超過 ${MAX_CANVAS_SIDE}px。`;
  if (width % 2 !== 0 || height % 2 !== 0) return '寬度與高度必須使用偶數，才能穩定編碼影片。';
  return undefined;
}
