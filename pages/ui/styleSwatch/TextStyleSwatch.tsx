// The style swatch: a text style drawn on a small card by the text card renderer, for style chips and
// style cards. It draws again only when the sample text, the size, the style or the advanced text
// changes, so a list of swatches costs one drawing each.
import { useMemo } from 'react';
import { letterbox } from '../presetArtwork/artworkMarkup.ts';
import { ArtworkCanvas } from '../presetArtwork/TextStylePreview.tsx';
import { styleSwatchLayout, styleSwatchMarkup, SWATCH_DEFAULT_SIZE } from './styleSwatch.ts';

export interface TextStyleSwatchProps {
  readonly style: unknown;
  readonly advancedText?: unknown;
  readonly sampleText?: string;
  readonly width?: number;
  readonly height?: number;
}

export function TextStyleSwatch({ style, advancedText, sampleText, width = SWATCH_DEFAULT_SIZE.width, height = SWATCH_DEFAULT_SIZE.height }: TextStyleSwatchProps) {
  const { markup, placement, text } = useMemo(() => {
    const layout = styleSwatchLayout(style, advancedText, sampleText, width, height);
    return { markup: styleSwatchMarkup(layout), placement: letterbox(layout.canvas, { width, height }), text: layout.text };
  }, [sampleText, width, height, style, advancedText]);
  return (
    <div className="text-style-swatch" role="img" aria-label={text} style={{ width, height }}>
      <ArtworkCanvas markup={markup} placement={placement} kind="style" />
    </div>
  );
}
