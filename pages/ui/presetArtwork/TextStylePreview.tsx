// A small rendering of a text in a style (and its advanced text), centred in its box and drawn by
// the text card renderer, as the preview, the monitor and exported cards draw titles.
import { useLayoutEffect, useMemo, useRef } from 'react';
import { finishCardLayout } from '../textCards/cardCanvases.ts';
import { layersMarkup, letterbox, stylePreviewLayers, type ArtworkPlacement } from './artworkMarkup.ts';

export interface TextStylePreviewProps {
  readonly sampleText: string;
  readonly style: unknown;
  readonly advancedText?: unknown;
  readonly width: number;
  readonly height: number;
}

export function TextStylePreview({ sampleText, style, advancedText, width, height }: TextStylePreviewProps) {
  const { markup, placement } = useMemo(() => {
    const { layers, canvas } = stylePreviewLayers(sampleText, style, advancedText, { width, height });
    const placed = letterbox(canvas, { width, height });
    return { markup: layersMarkup(layers, placed), placement: placed };
  }, [sampleText, style, advancedText, width, height]);
  return <ArtworkCanvas markup={markup} placement={placement} kind="style" />;
}

/**
 * The canvas of a drawing, at its place in the box. The markup is the text card renderer's, built
 * from the preset's records with every text escaped and every style value checked.
 */
export function ArtworkCanvas({ markup, placement, kind }: { readonly markup: string; readonly placement: ArtworkPlacement; readonly kind: 'recipe' | 'style' }) {
  const host = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (host.current) finishCardLayout(host.current);
  }, [markup]);
  return (
    <div
      ref={host}
      className="preset-artwork-canvas"
      data-artwork={kind}
      style={{ left: placement.left, top: placement.top, width: placement.width, height: placement.height }}
      dangerouslySetInnerHTML={{ __html: markup }}
    />
  );
}
