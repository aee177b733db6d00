// Layers of a card's text stack that carry more than paint: the stack's layer element, the bevel
// (lit, on the GPU or as a surface filter) and what the GPU perspective side is handed.
import type { TextLighting } from '../../../project/ui/model/text/paintLayers.ts';
import type { TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { extrusionColorStops, gpuExtrusionParams, type AdvancedText } from '../textPaint/advancedText.ts';
import { bevelProfileParams, bevelSurfaceParts } from '../textPaint/bevelLayers.ts';
import { fixed } from '../textPaint/hash.ts';
import { bevelLightingParams, LightingFilters, lightingFilterId } from '../textPaint/lighting.ts';
import { el, type CssProperties, type PaintChild, type PaintElement } from '../textPaint/markup.ts';
import { shadowFilterSpec, type ShadowMetrics } from '../textPaint/shadows.ts';
import { SurfaceFilters, surfaceFilterId, surfaceHostKey, surfaceTarget } from '../textPaint/surfaces.ts';
import type { GpuExtrusionSpec } from './cardCanvases.ts';

interface CanvasSize {
  readonly width: number;
  readonly height: number;
}

/** What the bevel reads of a card: its styles in design and preview pixels, the extrusion switch, the preview scale and whether the GPU draws it. */
export interface BevelInput {
  readonly designStyle: TextStyle;
  readonly style: TextStyle;
  readonly extrusionEnabled: boolean;
  readonly s: number;
  readonly gpu: boolean;
}

/** What the GPU side of a perspective extrusion needs, written into its canvas for the drawing after layout. */
export function gpuExtrusionSpec(advanced: AdvancedText, canvas: CanvasSize, s: number): GpuExtrusionSpec | undefined {
  const params = gpuExtrusionParams(advanced, canvas, s);
  if (!params) return undefined;
  return {
    camera: params.camera,
    depth: params.depth,
    vanishX: params.vanish.x,
    vanishY: params.vanish.y,
    stops: extrusionColorStops(advanced).map((stop) => ({ color: stop.color, position: stop.position })),
    color: advanced.extrusionColor,
    lutKey: params.lutKey,
  };
}

const zIndexOf = (element: PaintElement | undefined): number | undefined => {
  const value = Number(element?.style?.['z-index']);
  return element && Number.isFinite(value) ? value : undefined;
};

/**
 * The bevel of a text: lit by the title's lighting (a black copy of the glyphs through the bevel's
 * light filter, one above its host layer, at the bevel's opacity), else a surface on its host layer,
 * computed on the GPU from the glyph mask for a profile bevel where the page can, else drawn by the
 * bevel's offset strokes as a surface filter. Its filters are added to `defs`.
 */
export function bevelLayers(
  d: BevelInput,
  lighting: TextLighting | undefined,
  metrics: ShadowMetrics,
  stack: readonly PaintElement[],
  shape: () => PaintChild[],
  font: CssProperties,
  defs: PaintElement[],
): PaintElement[] {
  const bevel = d.designStyle.bevel;
  if (!bevel?.enabled) return [];
  const target = surfaceTarget(d.style, 'bevel', d.extrusionEnabled);
  const light = lighting ? { angle: lighting.angle, height: lighting.height } : undefined;
  if (lighting?.onBevel && bevel.opacity > 0) {
    const params = bevelLightingParams(lighting, bevel, d.s);
    const host = zIndexOf(stack.find((layer) => layer.key === surfaceHostKey(target))) ?? 1;
    defs.push(...LightingFilters([params]));
    return [
      layer(
        'light-bevel',
        host + 1,
        shape(),
        { ...font, color: '#000000', filter: `url(#${lightingFilterId(params)})`, opacity: bevel.opacity },
        {
          class: 'subtitle-text-stroke',
          'aria-hidden': 'true',
        },
      ),
    ];
  }
  if (d.gpu) {
    const { widthCss, params } = bevelProfileParams(bevel, light, d.s);
    return [
      {
        tag: 'span',
        key: 'surface-bevel',
        attrs: { 'data-surface-target': target, 'data-surface-gpu': '' },
        children: [
          el('canvas', { class: 'subtitle-text-profile-bevel', 'data-bevel-width': fixed(widthCss, 3), 'data-bevel-params': JSON.stringify(params) }, [], {
            position: 'absolute',
            left: '0px',
            top: '0px',
            width: '0px',
            height: '0px',
            'pointer-events': 'none',
          }),
        ],
      },
    ];
  }
  const parts = bevelSurfaceParts(bevel, light)
    .map((part) => ({ ...part, dx: part.dx * d.s, dy: part.dy * d.s, blur: part.blur * d.s }))
    .filter((part) => part.opacity > 0);
  const spec = parts.length > 0 ? shadowFilterSpec(parts, metrics) : undefined;
  if (!spec) return [];
  const surface = { ...spec, kind: 'bevel' };
  defs.push(...SurfaceFilters([surface]));
  return [{ tag: 'span', key: 'surface-bevel', attrs: { 'data-surface-target': target }, style: { filter: `url(#${surfaceFilterId(surface)})` } }];
}

/** One layer of a text stack: its key, stacking index and paint, in the text's grid cell. */
export function layer(key: string, index: number, children: readonly PaintChild[], style: CssProperties, attrs: Record<string, string | number> = {}): PaintElement {
  return { tag: 'span', key, attrs: { 'data-layer': key, ...attrs }, style: { 'grid-area': '1 / 1', position: 'relative', 'z-index': index, ...style }, children };
}
