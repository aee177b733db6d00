// The small picture of a text style preset on style cards: a recipe preset as its recipe lays it out,
// any other as its sample text in its style. The box follows its element's size (112 × 62 until it is
// measured); a card is drawn once it is measured and near the visible part of the page, so a long
// list paints the cards in view first and the others as they scroll near.
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { ARTWORK_BOX, artworkText, hasDrawableRecipe, type ArtworkPreset } from './artworkMarkup.ts';
import { RecipeArtwork } from './RecipeArtwork.tsx';
import { TextStylePreview } from './TextStylePreview.tsx';

export interface PresetArtworkProps {
  readonly preset: ArtworkPreset;
  readonly className?: string;
}

/** How far outside the visible area a card is already drawn, in px. */
const DRAW_AHEAD = 240;

/** Whether the element lies within DRAW_AHEAD of the part of its scrolling box the window shows. */
function isNearView(element: HTMLElement): boolean {
  const box = element.getBoundingClientRect();
  let top = 0;
  let bottom = window.innerHeight;
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const overflow = getComputedStyle(parent).overflowY;
    if (overflow !== 'auto' && overflow !== 'scroll') continue;
    const clip = parent.getBoundingClientRect();
    top = Math.max(top, clip.top);
    bottom = Math.min(bottom, clip.bottom);
    break;
  }
  return box.bottom >= top - DRAW_AHEAD && box.top <= bottom + DRAW_AHEAD;
}

interface BoxState {
  readonly width: number;
  readonly height: number;
  readonly measured: boolean;
}

/** The element's content size, read before the first paint and following resizes. */
function useBoxSize() {
  const ref = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<BoxState>({ ...ARTWORK_BOX, measured: false });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const take = (width: number, height: number) =>
      setSize((old) => {
        const next = width > 0 && height > 0 ? { width, height } : ARTWORK_BOX;
        return old.measured && old.width === next.width && old.height === next.height ? old : { ...next, measured: true };
      });
    take(Math.round(element.clientWidth), Math.round(element.clientHeight));
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(([entry]) => {
      if (entry) take(Math.round(entry.contentRect.width), Math.round(entry.contentRect.height));
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { ref, size };
}

/** Whether the element is near the visible area; true from the start where the page cannot tell. */
function useNearView(ref: RefObject<HTMLDivElement | null>): boolean {
  const [near, setNear] = useState(() => typeof IntersectionObserver === 'undefined');
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || near) return undefined;
    // Cards in view are drawn before the first paint; the others once they come near.
    if (isNearView(element)) {
      setNear(true);
      return undefined;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setNear(true);
      },
      { rootMargin: `${DRAW_AHEAD}px` },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref, near]);
  return near;
}

export function PresetArtwork({ preset, className }: PresetArtworkProps) {
  const { ref, size } = useBoxSize();
  const near = useNearView(ref);
  const drawn = size.measured && near;
  const recipe = hasDrawableRecipe(preset);
  return (
    <div
      ref={ref}
      className={className ? `preset-artwork ${className}` : 'preset-artwork'}
      role="img"
      aria-label={`${preset.presetName} 預覽`}
      data-drawn={drawn ? 'true' : undefined}
    >
      {drawn && recipe ? <RecipeArtwork preset={preset} width={size.width} height={size.height} /> : null}
      {drawn && !recipe ? (
        <TextStylePreview sampleText={artworkText(preset)} style={preset.style} advancedText={preset.advancedText} width={size.width} height={size.height} />
      ) : null}
    </div>
  );
}
