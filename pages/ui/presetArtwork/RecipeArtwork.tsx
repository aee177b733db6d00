// A recipe preset as its card shows it: its design canvas letterboxed into the box, the recipe laid
// out on the stand-in title with its graphic layers, held still at one frame.
import { useMemo } from 'react';
import { designCanvasOf, layersMarkup, letterbox, recipeArtworkLayers, type ArtworkPreset } from './artworkMarkup.ts';
import { ArtworkCanvas } from './TextStylePreview.tsx';

export interface RecipeArtworkProps {
  readonly preset: ArtworkPreset;
  readonly width: number;
  readonly height: number;
}

export function RecipeArtwork({ preset, width, height }: RecipeArtworkProps) {
  const layers = useMemo(() => recipeArtworkLayers(preset), [preset]);
  const placement = useMemo(() => letterbox(designCanvasOf(preset), { width, height }), [preset, width, height]);
  const markup = useMemo(() => layersMarkup(layers, placement), [layers, placement]);
  return <ArtworkCanvas markup={markup} placement={placement} kind="recipe" />;
}
