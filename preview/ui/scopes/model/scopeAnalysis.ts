// The scopes' arithmetic: the exposure figures of a picture, and the luma waveform, the RGB parade and
// the vectorscope drawn as pixels (black background, counts lit by the square root of their share of
// the largest count). Pure: the panel draws the pixels and its guide lines on a canvas.

export type ScopeMode = 'waveform' | 'parade' | 'vector';

/** RGBA bytes of a picture, row by row. */
export interface ScopePicture {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8ClampedArray;
}

export interface ExposureStats {
  /** Share of pixels whose largest channel is at least 254. */
  readonly high: number;
  /** Share of pixels whose largest channel is at most 3 and smallest at most 1. */
  readonly low: number;
}

/** The width the pictures are analysed at. */
export const SCOPE_ANALYSIS_WIDTH = 320;
export const WAVEFORM_COLUMNS = 256;
export const PARADE_COLUMNS = 128;
export const SCOPE_LEVELS = 128;
export const VECTOR_SIZE = 220;
export const SCOPE_CANVAS: Readonly<Record<ScopeMode, { readonly width: number; readonly height: number }>> = {
  waveform: { width: 360, height: 180 },
  parade: { width: 360, height: 180 },
  vector: { width: VECTOR_SIZE, height: VECTOR_SIZE },
};

const WAVEFORM_COLOUR = [170, 255, 200] as const;
const PARADE_COLOURS = [
  [255, 70, 70],
  [70, 255, 90],
  [80, 130, 255],
] as const;

/** The analysed copy's size: 320 wide, the height keeping the picture's shape (at least 1). */
export function scopeAnalysisSize(width: number, height: number): { readonly width: number; readonly height: number } {
  const ratio = width > 0 && height > 0 ? height / width : 1;
  return { width: SCOPE_ANALYSIS_WIDTH, height: Math.max(1, Math.round(SCOPE_ANALYSIS_WIDTH * ratio)) };
}

export function exposureStats(picture: ScopePicture): ExposureStats {
  const { data } = picture;
  const pixels = Math.floor(data.length / 4);
  if (pixels === 0) return { high: 0, low: 0 };
  let high = 0;
  let low = 0;
  for (let i = 0; i < pixels * 4; i += 4) {
    const r = data[i] ?? 0;
    const g = data[i + 1] ?? 0;
    const b = data[i + 2] ?? 0;
    const largest = Math.max(r, g, b);
    if (largest >= 254) high += 1;
    if (largest <= 3 && Math.min(r, g, b) <= 1) low += 1;
  }
  return { high: high / pixels, low: low / pixels };
}

/** The footer's warnings: clipped highlights above 1 %, crushed blacks above 2 %, else all clear. */
export function exposureText(stats: ExposureStats): string {
  // Each warning ends in an ideographic space.
  let text = '';
  if (stats.high > 0.01) text += `⚠️ 過曝 ${(stats.high * 100).toFixed(1)}%\u3000`;
  if (stats.low > 0.02) text += `⚠️ 死黑 ${(stats.low * 100).toFixed(1)}%\u3000`;
  return text || '亮度範圍正常';
}

const lumaOf = (r: number, g: number, b: number) => (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;

/** Counts of the luma waveform: `WAVEFORM_COLUMNS` columns × `SCOPE_LEVELS` levels, column-major by level. */
export function waveformCounts(picture: ScopePicture): Uint32Array {
  const counts = new Uint32Array(WAVEFORM_COLUMNS * SCOPE_LEVELS);
  const { width, height, data } = picture;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const i = (y * width + x) * 4;
      const column = Math.min(WAVEFORM_COLUMNS - 1, Math.floor((x / width) * WAVEFORM_COLUMNS));
      const level = Math.round(lumaOf(data[i] ?? 0, data[i + 1] ?? 0, data[i + 2] ?? 0) * (SCOPE_LEVELS - 1));
      counts[column * SCOPE_LEVELS + level] += 1;
    }
  }
  return counts;
}

/** Counts of the parade: per channel `PARADE_COLUMNS` columns × `SCOPE_LEVELS` levels. */
export function paradeCounts(picture: ScopePicture): Uint32Array {
  const counts = new Uint32Array(3 * PARADE_COLUMNS * SCOPE_LEVELS);
  const { width, height, data } = picture;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const i = (y * width + x) * 4;
      const column = Math.min(PARADE_COLUMNS - 1, Math.floor((x / width) * PARADE_COLUMNS));
      for (let channel = 0; channel < 3; channel += 1) {
        const level = Math.round(((data[i + channel] ?? 0) / 255) * (SCOPE_LEVELS - 1));
        counts[(channel * PARADE_COLUMNS + column) * SCOPE_LEVELS + level] += 1;
      }
    }
  }
  return counts;
}

/** Where a colour (bytes) lands on a vectorscope of `size` pixels; nothing when outside it. */
export function vectorPoint(r: number, g: number, b: number, size = VECTOR_SIZE): { readonly x: number; readonly y: number } | undefined {
  const red = r / 255;
  const green = g / 255;
  const blue = b / 255;
  const luma = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
  const u = (blue - luma) / 1.8556;
  const v = (red - luma) / 1.5748;
  const middle = (size - 1) / 2;
  const x = Math.round(middle + u * 2 * middle);
  const y = Math.round(middle - v * 2 * middle);
  return x >= 0 && x < size && y >= 0 && y < size ? { x, y } : undefined;
}

export function vectorCounts(picture: ScopePicture, size = VECTOR_SIZE): Uint32Array {
  const counts = new Uint32Array(size * size);
  const { data } = picture;
  for (let i = 0; i + 3 < data.length; i += 4) {
    const point = vectorPoint(data[i] ?? 0, data[i + 1] ?? 0, data[i + 2] ?? 0, size);
    if (point) counts[point.y * size + point.x] += 1;
  }
  return counts;
}

function largest(counts: Uint32Array): number {
  let most = 0;
  for (const count of counts) if (count > most) most = count;
  return most;
}

function addColour(data: Uint8ClampedArray, index: number, colour: readonly number[], intensity: number): void {
  data[index] = (data[index] ?? 0) + (colour[0] ?? 0) * intensity;
  data[index + 1] = (data[index + 1] ?? 0) + (colour[1] ?? 0) * intensity;
  data[index + 2] = (data[index + 2] ?? 0) + (colour[2] ?? 0) * intensity;
}

// Lights the cells of a columns × levels grid spread over [left, left + width) × the canvas height,
// level 0 at the bottom.
function drawGrid(
  target: ScopePicture,
  counts: Uint32Array,
  offset: number,
  columns: number,
  most: number,
  area: { readonly left: number; readonly width: number },
  colour: readonly number[],
): void {
  const { height, data } = target;
  for (let column = 0; column < columns; column += 1) {
    const x0 = area.left + Math.floor((column * area.width) / columns);
    const x1 = Math.max(x0 + 1, area.left + Math.floor(((column + 1) * area.width) / columns));
    for (let level = 0; level < SCOPE_LEVELS; level += 1) {
      const count = counts[offset + column * SCOPE_LEVELS + level] ?? 0;
      if (count === 0) continue;
      const intensity = Math.min(1, Math.sqrt(count / most) * 1.8);
      const yBottom = height - Math.floor((level * height) / SCOPE_LEVELS);
      const yTop = Math.min(yBottom - 1, height - Math.floor(((level + 1) * height) / SCOPE_LEVELS));
      for (let y = Math.max(0, yTop); y < yBottom; y += 1) {
        for (let x = x0; x < x1; x += 1) addColour(data, (y * target.width + x) * 4, colour, intensity);
      }
    }
  }
}

/** The scope of a picture as canvas pixels (before the guide lines and labels). */
export function scopePixels(mode: ScopeMode, picture: ScopePicture): ScopePicture {
  const { width, height } = SCOPE_CANVAS[mode];
  const data = new Uint8ClampedArray(width * height * 4);
  for (let i = 3; i < data.length; i += 4) data[i] = 255;
  const target = { width, height, data };
  if (mode === 'waveform') {
    const counts = waveformCounts(picture);
    const most = largest(counts);
    if (most > 0) drawGrid(target, counts, 0, WAVEFORM_COLUMNS, most, { left: 0, width }, WAVEFORM_COLOUR);
  } else if (mode === 'parade') {
    const counts = paradeCounts(picture);
    const most = largest(counts);
    const third = width / 3;
    if (most > 0) {
      PARADE_COLOURS.forEach((colour, channel) => {
        const left = Math.round(channel * third);
        const area = { left, width: Math.round((channel + 1) * third) - left };
        drawGrid(target, counts, channel * PARADE_COLUMNS * SCOPE_LEVELS, PARADE_COLUMNS, most, area, colour);
      });
    }
  } else {
    const counts = vectorCounts(picture, width);
    const most = largest(counts);
    if (most > 0) {
      counts.forEach((count, index) => {
        if (count === 0) return;
        const intensity = Math.min(1, Math.sqrt(count / most) * 2);
        const i = index * 4;
        data[i] = 120 * intensity + 30;
        data[i + 1] = 255 * intensity;
        data[i + 2] = 160 * intensity + 30;
      });
    }
  }
  return target;
}

/** The still the scopes ask for at request number `request`: four names used in turn. */
export function scopeStillPath(outputRoot: string, request: number): string {
  return `${outputRoot.replace(/\/+$/, '')}/scopes/frame-${((request % 4) + 4) % 4}.png`;
}
