// The style library model: entries and categories, search, the preferences and apply-scope stores,
// the apply operation, caption templates and groups, and the default caption style of imports.
export {
  applyStyleLibraryItem,
  canReplaceText,
  styleLibrarySampleText,
  type StyleApplyContext,
  type StyleApplyResult,
  type StyleTextRange,
} from './applyStyleLibraryItem.ts';
export {
  applyCaptionTemplate,
  applyCaptionTemplateToClip,
  CAPTION_TEMPLATES,
  captionCategoryLabel,
  captionGroupClipIds,
  type CaptionGroupProject,
  type CaptionTemplate,
  type CaptionTemplateCategory,
} from './captionTemplates.ts';
export {
  DEFAULT_CAPTION_HIDDEN_NOTE,
  DEFAULT_CAPTION_MISSING_NAME,
  defaultCaptionItem,
  defaultCaptionItemName,
  defaultCaptionSettingsLine,
  isDefaultCaptionCategoryHidden,
} from './defaultCaptionStyle.ts';
export { projectStyleLibraryItems } from './projectStyleLibrary.ts';
export { srtImportCaptionStyle, srtImportMessage, type SrtCaptionStyleOutcome } from './srtImportCaptionStyle.ts';
export { StyleApplyScopeControl, type StyleApplyScopeControlProps } from './StyleApplyScopeControl.tsx';
export {
  attributeLabel,
  canonicalAttributes,
  customSummary,
  defaultStyleApplyScope,
  normalizeStyleApplyScope,
  resolveApplyScope,
  STYLE_APPLY_SCOPE_CHOICES,
  STYLE_APPLY_SCOPE_KEY,
  styleApplyScope,
  toggledAttributes,
  type StyleApplyMode,
  type StyleApplyScope,
  type StyleApplyScopeChoice,
  type StyleApplyScopeMode,
  type StyleApplyScopeStore,
} from './styleApplyScope.ts';
export {
  DEFAULT_VISIBLE_CATEGORY_IDS,
  isCatalogueCategory,
  LEGACY_STYLE_CATEGORIES,
  STYLE_CATEGORIES,
  styleCategoryLabel,
  type StyleCategory,
} from './styleCategories.ts';
export {
  buildStyleLibraryItems,
  countStyleLibraryItems,
  defaultCaptionCategoryLabel,
  filterByVisibleCategories,
  filterStyleLibraryItems,
  findStyleLibraryItem,
  isPartialCapable,
  isStyleLibraryItemShown,
  normalizeSearchText,
  STYLE_LIBRARY_SOURCES,
  styleLibraryItemCategory,
  styleLibrarySourceLabel,
  type PresetStyleLibraryItem,
  type StyleLibraryCounts,
  type StyleLibraryFilterPrefs,
  type StyleLibraryInputs,
  type StyleLibraryItem,
  type StyleLibraryPreset,
  type StyleLibrarySource,
  type StyleLibraryTab,
} from './styleLibraryItems.ts';
export {
  createStyleLibraryPrefsStore,
  DEFAULT_PARTIAL_ATTRIBUTES,
  defaultStyleLibraryPrefs,
  normalizeStyleLibraryPrefs,
  setVisibleCategoryIds,
  STYLE_LIBRARY_PREFS_EVENT,
  STYLE_LIBRARY_PREFS_KEY,
  styleLibraryPrefs,
  visibleCategoryIds,
  type StyleLibraryPrefs,
  type StyleLibraryPrefsEnvironment,
  type StyleLibraryPrefsStore,
} from './styleLibraryPrefs.ts';
export { styleLibraryTargets, type StyleLibraryTargets } from './styleLibraryTargets.ts';
export { LOOK_GROUPS, styleApplyGroups, type StyleApplyAttribute } from '../textCards/graphicLayers.ts';
