// The small picture of a text style preset on style cards: a recipe preset as its recipe lays it out,
// any other as its sample text in its style. The box follows its element's size (112 × 62 until the
// first measurement).
import { useLayoutEffect, useRef, useState } from 'react';
import { ARTWORK_BOX, artworkText, hasDrawableRecipe, type ArtworkPreset } from './artworkMarkup.ts';
import { RecipeArtwork } from './RecipeArtwork.tsx';
import { TextStylePreview } from './TextStylePreview.tsx';

export interface PresetArtworkProps {
  readonly preset: ArtworkPreset;
  readonly className?: string;
}

/** The element's content size, following resizes; the given size until it is first measured. */
function useBoxSize(initial: { readonly width: number; readonly height: number }) {
  const ref = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState(initial);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(([entry]) => {
      const width = Math.round(entry.contentRect.width);
      const height = Math.round(entry.contentRect.height);
      if (width > 0 && height > 0) setSize((old) => (old.width === width && old.height === height ? old : { width, height }));
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { ref, size };
}

export function PresetArtwork({ preset, className }: PresetArtworkProps) {
  const { ref, size } = useBoxSize(ARTWORK_BOX);
  const recipe = hasDrawableRecipe(preset);
  return (
    <div ref={ref} className={className ? `preset-artwork ${className}` : 'preset-artwork'} role="img" aria-label={`${preset.presetName} 預覽`}>
      {recipe ? (
        <RecipeArtwork preset={preset} width={size.width} height={size.height} />
      ) : (
        <TextStylePreview sampleText={artworkText(preset)} style={preset.style} advancedText={preset.advancedText} width={size.width} height={size.height} />
      )}
    </div>
  );
}
