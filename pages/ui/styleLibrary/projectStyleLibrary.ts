// The style library of an open project: the caption templates, the project's text style presets and
// the text packs offered, as one entry list; and the default caption style its imports use.
import type { SoftwareSettings } from '../../../project/ui/model/settings.ts';
import type { TextPack } from '../textPacks/textPack.ts';
import { projectTextPresets } from '../textPresets/projectTextPresets.ts';
import { CAPTION_TEMPLATES } from './captionTemplates.ts';
import { buildStyleLibraryItems, defaultCaptionCategoryLabel, type StyleLibraryItem } from './styleLibraryItems.ts';

/** The entries of a project: its presets in library order, then the packs. */
export function projectStyleLibraryItems(document: { readonly softwareSettings: SoftwareSettings }, packs: readonly TextPack[]): StyleLibraryItem[] {
  return buildStyleLibraryItems({
    captionTemplates: CAPTION_TEMPLATES,
    stylePresets: projectTextPresets(document).textStyles,
    packs,
    captionCategoryLabel: defaultCaptionCategoryLabel,
  });
}
