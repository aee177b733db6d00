// The style presets a dialog offers: those whose catalogue category the style library shows.
import { buildStyleLibraryItems, isStyleLibraryItemShown } from '../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import type { TextStylePreset } from '../../../../pages/ui/textPresets/textPresets.ts';

/** The presets, in library order, whose category is among the visible ones (or that have none). */
export function visibleStylePresets(presets: readonly TextStylePreset[], visibleCategoryIds: readonly string[]): TextStylePreset[] {
  const items = buildStyleLibraryItems({ captionTemplates: [], stylePresets: presets, packs: [] }, () => '');
  return presets.filter((_preset, index) => isStyleLibraryItemShown(items[index]!, visibleCategoryIds));
}
