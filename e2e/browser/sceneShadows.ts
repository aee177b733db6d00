// The drop-shadow layers of a title drawn in the browser test scenes.
import { ShadowFilters, shadowFilterId, shadowLayerSpec, visibleShadowLayers, type CssProperties, type PaintElement } from '../../pages/ui/textPaint/index.ts';
import type { TextStyle } from '../../project/ui/model/text/textStyle.ts';

type ShadowMetrics = Parameters<typeof shadowLayerSpec>[1];

/**
 * One layer a visible shadow of the style: the text in black, widened by an `outside` stroke so the
 * shadow follows the outline, through the shadow's filter; with the filters those layers use.
 * `makeLayer` builds the element of a layer from its paint-order key, default index and CSS.
 */
export function shadowLayers(
  style: TextStyle,
  metrics: ShadowMetrics,
  outside: number,
  font: CssProperties,
  order: ReadonlyMap<string, number>,
  makeLayer: (key: string, index: number, css: CssProperties) => PaintElement,
): { layers: PaintElement[]; defs: PaintElement[] } {
  const layers: PaintElement[] = [];
  const defs: PaintElement[] = [];
  for (const shadow of visibleShadowLayers(style)) {
    const spec = shadowLayerSpec(shadow, metrics);
    if (!spec) continue;
    defs.push(...ShadowFilters([spec]));
    const key = `shadow:${shadow.id}`;
    layers.push(
      makeLayer(key, order.get(key) ?? -1, {
        ...font,
        color: '#000000',
        '-webkit-text-stroke': `${outside}px #000000`,
        filter: `url(#${shadowFilterId(spec)})`,
      }),
    );
  }
  return { layers, defs };
}
