// Sizes of the renderers' canvases: the curves canvas at most the preview quality's size, and the
// small canvas of the blurred fill behind reframed clips with its style filter.

export interface Size {
  readonly width: number;
  readonly height: number;
}

/** The curves canvas: the source size scaled down to the maximum dimension (never below 64, never enlarged). */
export function curvesCanvasSize(source: Size, maximumDimension: number): Size {
  const longer = Math.max(source.width, source.height);
  const factor = longer > 0 ? Math.min(1, Math.max(64, maximumDimension) / longer) : 1;
  return { width: Math.max(1, Math.round(source.width * factor)), height: Math.max(1, Math.round(source.height * factor)) };
}

const BLUR_SHORT_SIDE = 240;

/** The blur canvas: 240 pixels on its shorter side, with the layer's aspect ratio. */
export function blurCanvasSize(layer: Size): Size {
  const aspect = layer.height > 0 ? layer.width / layer.height : 1;
  if (aspect >= 1) return { width: Math.round(BLUR_SHORT_SIDE * aspect), height: BLUR_SHORT_SIDE };
  return { width: BLUR_SHORT_SIDE, height: Math.round(BLUR_SHORT_SIDE / aspect) };
}

/** The style filter that blurs the small canvas in proportion to the layer. */
export function blurFilter(layer: Size): string {
  const radius = Math.max(4, Math.round(0.035 * Math.min(layer.width, layer.height)));
  return `blur(${radius}px) brightness(0.94) saturate(1.05)`;
}

/** Where a source is drawn to cover a canvas, centred, enlarged by a further `extra` (2 %). */
export function coverRect(source: Size, canvas: Size, extra = 1.02): { x: number; y: number; width: number; height: number } {
  const scale = source.width > 0 && source.height > 0 ? Math.max(canvas.width / source.width, canvas.height / source.height) * extra : 1;
  const width = source.width * scale;
  const height = source.height * scale;
  return { x: (canvas.width - width) / 2, y: (canvas.height - height) / 2, width, height };
}
