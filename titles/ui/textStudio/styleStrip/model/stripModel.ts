// The style strip over the studio stage: the user's and the built-in text styles by filter, the
// target line, applying a style to the card (or every selected clip), saving the current look as a
// new style, and loading a style for editing and saving it back or as a copy.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { asRecord, deepEqual, isRecord } from '../../../../../project/ui/model/records.ts';
import { clipRangeText } from '../../../../../project/ui/model/text/textRuns.ts';
import { normalizeTextStyle, type TextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { applyStyleLibraryItem, type StyleApplyMode } from '../../../../../pages/ui/styleLibrary/applyStyleLibraryItem.ts';
import { STYLE_CATEGORIES } from '../../../../../pages/ui/styleLibrary/styleCategories.ts';
import { buildStyleLibraryItems, styleLibraryItemCategory, type PresetStyleLibraryItem } from '../../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { applyStyleGroups, LOOK_GROUPS, type StyleApplyAttribute } from '../../../../../pages/ui/textCards/graphicLayers.ts';
import { resolveRecipeForCanvas } from '../../../../../pages/ui/textCards/recipeApply.ts';
import { isValidRecipe, recipeFromClip } from '../../../../../pages/ui/textCards/styleRecipes.ts';
import type { CanvasSize } from '../../../../../pages/ui/textLayout/index.ts';
import { scaleExtrusion } from '../../../../../pages/ui/textPaint/advancedText.ts';
import { designScaleFactor, scaleStyle, scaleStyleToCanvas } from '../../../../../pages/ui/textPaint/scaleStyle.ts';
import {
  addStylePreset,
  createTextStylePreset,
  normalizeTextStylePreset,
  type TextPresetLibrary,
  type TextStylePreset,
} from '../../../../../pages/ui/textPresets/textPresets.ts';
import { filledTextStyle } from '../../../inspector/model/filledTextStyle.ts';
import type { TextRange } from '../../../model/textRunEdits.ts';

export const MINE_FILTER = 'mine';
export const CARD_NOTE = '一張卡＝一個完整樣式：字的外觀、星星等額外文字層、動畫、音效全部一起存，套用時一起帶走。';
export const EMPTY_MINE = '還沒有我的樣式，按左邊「＋ 存目前樣式」就會存一個。';
export const EMPTY_CATEGORY = '這一類沒有樣式；可到軟體設定選擇要顯示的分類。';
export const EDIT_REFUSED = '此樣式或文字包目前不支援直接編輯。';
export const EDIT_LOADED = '已載入本體樣式；請從左側調整字型與外觀。';
export const EDIT_ENDED = '已結束編輯；目前字幕保留調整。';
export const SAVE_UNSUPPORTED = '這個樣式版本目前不支援編輯。';
export const UPDATE_BUILTIN = '內建樣式請另存副本。';
export const UPDATE_STALE = '樣式已變更，請結束編輯後重新開啟。';
export const UPDATE_NAME_TAKEN = '已有同名樣式，請換一個名稱。';

const BUILTIN_DESIGN_CANVAS: CanvasSize = { width: 3840, height: 2160 };

/** The groups a style edit loads into the card and saves back: the look with font, size, weight, spacing, alignment, opacity and curve. */
export const EDIT_GROUPS: readonly StyleApplyAttribute[] = [...LOOK_GROUPS, 'fontFamily', 'fontSize', 'fontWeight', 'spacing', 'align', 'textOpacity', 'advancedLayout'];

// ---------------------------------------------------------------------------------------------
// Items and filters

/** The strip's items: the library's text styles, the user's and the built-in ones. */
export function stripItems(library: TextPresetLibrary): PresetStyleLibraryItem[] {
  // Chips draw their own artwork, so the items need no thumbnails.
  return buildStyleLibraryItems({ captionTemplates: [], stylePresets: library.textStyles, packs: [] }, () => '').filter(
    (item): item is PresetStyleLibraryItem => item.source === 'mine' || item.source === 'builtin',
  );
}

export interface StripFilter {
  readonly id: string;
  readonly label: string;
}

/** "我的樣式" and then the style categories marked visible, in catalogue order. */
export function stripFilters(visibleCategoryIds: readonly string[]): StripFilter[] {
  const visible = new Set(visibleCategoryIds);
  return [{ id: MINE_FILTER, label: '我的樣式' }, ...STYLE_CATEGORIES.filter((category) => visible.has(category.id)).map(({ id, label }) => ({ id, label }))];
}

const firstVisible = (visibleCategoryIds: readonly string[]): string | null => stripFilters(visibleCategoryIds)[1]?.id ?? null;

/** The filter the strip opens on: the user's styles when there are any, else the first visible category. */
export function initialStripFilter(items: readonly PresetStyleLibraryItem[], visibleCategoryIds: readonly string[]): string | null {
  return items.some((item) => item.source === 'mine') ? MINE_FILTER : firstVisible(visibleCategoryIds);
}

/** A filter that is neither the user's styles nor a visible category falls back to the first visible one. */
export function resolveStripFilter(filter: string | null, visibleCategoryIds: readonly string[]): string | null {
  if (filter === MINE_FILTER) return filter;
  if (filter !== null && stripFilters(visibleCategoryIds).some((entry) => entry.id === filter)) return filter;
  return firstVisible(visibleCategoryIds);
}

export function stripItemsOf(items: readonly PresetStyleLibraryItem[], filter: string | null): PresetStyleLibraryItem[] {
  if (filter === null) return [];
  if (filter === MINE_FILTER) return items.filter((item) => item.source === 'mine');
  return items.filter((item) => item.source !== 'mine' && styleLibraryItemCategory(item) === filter);
}

/** A style's name as the strip shows it: without a leading "POP·". */
export function stripDisplayName(name: string): string {
  return name.startsWith('POP·') ? name.slice('POP·'.length) : name;
}

export interface TargetLineInput {
  readonly notice: string | null;
  /** The selected characters of the main text, when there are any. */
  readonly selectedText: string | null;
  readonly batchCount: number;
}

export function stripTargetLine({ notice, selectedText, batchCount }: TargetLineInput): string {
  if (notice) return notice;
  if (selectedText) return `套用到選取的「${selectedText}」`;
  if (batchCount >= 2) return `點一下套用到選取的 ${batchCount} 段`;
  return '點一下套用到整段字';
}

/** The selected characters of a clip's text; none without a selection. */
export function selectedTextOf(clip: Clip, range: TextRange | null): string | null {
  if (!range || range.endOffset <= range.startOffset) return null;
  return clipRangeText(clip).slice(range.startOffset, range.endOffset) || null;
}

// ---------------------------------------------------------------------------------------------
// Applying

export interface StripApplyInput {
  readonly item: PresetStyleLibraryItem;
  readonly clip: Clip;
  readonly batchClips: readonly Clip[];
  readonly range: TextRange | null;
  readonly mode: StyleApplyMode;
  readonly canvas: CanvasSize;
  readonly fps: number;
}

export type StripApplyResult =
  { readonly kind: 'clip'; readonly clip: Clip; readonly notice: string | null } | { readonly kind: 'batch'; readonly clips: readonly Clip[]; readonly notice: string };

/**
 * A style applied to the card (limited to the selected characters when there are any), or with two
 * or more batch clips and no selection, to all of them at once.
 */
export function applyStripItem({ item, clip, batchClips, range, mode, canvas, fps }: StripApplyInput): StripApplyResult {
  const selection = selectedTextOf(clip, range) ? range : null;
  if (batchClips.length >= 2 && !selection) {
    const result = applyStyleLibraryItem(
      item,
      batchClips,
      batchClips.map((entry) => entry.id),
      mode,
      { canvasSize: canvas, fps },
    );
    const changed = new Set(result.changedClipIds);
    const notice = result.warnings?.length ? result.warnings.join('；') : `已把「${stripDisplayName(item.name)}」套用到 ${changed.size} 段`;
    return { kind: 'batch', clips: result.nextClips.filter((entry) => changed.has(entry.id)), notice };
  }
  const textRange = selection ? { clipId: clip.id, startOffset: selection.startOffset, endOffset: selection.endOffset } : null;
  const result = applyStyleLibraryItem(item, [clip], [clip.id], mode, { canvasSize: canvas, fps, textRange });
  return { kind: 'clip', clip: result.nextClips[0] ?? clip, notice: result.warnings?.length ? result.warnings.join('；') : null };
}

// ---------------------------------------------------------------------------------------------
// Saving the current look

const firstChars = (text: string, count: number) => Array.from(text).slice(0, count).join('');

/** The name of a saved look: the text's first 12 characters, numbered " 2" … " 999" when a user style has it. */
export function savedLookName(text: string, userNames: readonly string[], now: Date): string {
  const base = firstChars(text.trim(), 12) || '我的樣式';
  const taken = new Set(userNames);
  if (!taken.has(base)) return base;
  for (let number = 2; number <= 999; number += 1) if (!taken.has(`${base} ${number}`)) return `${base} ${number}`;
  return `${base} ${now.getTime()}`;
}

const userStyles = (library: TextPresetLibrary) => library.textStyles.filter((preset) => !preset.presetId.startsWith('korvel4k_'));

/** The library with the card's look added as a user style, and the name it got. */
export function saveCurrentLook(
  library: TextPresetLibrary,
  clip: Clip,
  canvas: CanvasSize,
  fps: number,
  now: Date = new Date(),
): { library: TextPresetLibrary; name: string } {
  const text = clipRangeText(clip);
  const name = savedLookName(
    text,
    userStyles(library).map((preset) => preset.presetName),
    now,
  );
  const sample = firstChars(text, 10) || '文字樣式';
  const preset = createTextStylePreset(name, filledTextStyle(clip.textStyle), now, sample, {
    advancedText: clip.advancedText,
    designCanvas: { width: canvas.width, height: canvas.height },
    recipe: recipeFromClip(clip, name, fps),
  });
  const next = addStylePreset(library, preset);
  return { library: next, name: next.textStyles[next.textStyles.length - 1].presetName };
}

// ---------------------------------------------------------------------------------------------
// Editing a style

/** A style being edited: the item and the preset as it was when loaded. */
export interface StripEditing {
  readonly item: PresetStyleLibraryItem;
  readonly loaded: TextStylePreset;
}

const hasRecipe = (preset: { readonly recipe?: unknown }) => preset.recipe !== undefined && preset.recipe !== null;

function storedPreset(library: TextPresetLibrary, id: string): TextStylePreset | undefined {
  return library.textStyles.find((preset) => preset.presetId === id);
}

export type StartEditResult =
  { readonly ok: true; readonly clip: Clip; readonly editing: StripEditing; readonly notice: string } | { readonly ok: false; readonly notice: string };

/** Loads a style into the card for editing: its look, font, size, weight, spacing, alignment, opacity and curve. */
export function startStripEdit(item: PresetStyleLibraryItem, clip: Clip, library: TextPresetLibrary, canvas: CanvasSize, fps: number): StartEditResult {
  const loaded = storedPreset(library, item.preset.presetId);
  if (!loaded || clip.textPackBinding !== undefined || (hasRecipe(loaded) && !isValidRecipe(loaded.recipe))) return { ok: false, notice: EDIT_REFUSED };
  const applied = applyStyleLibraryItem(item, [clip], [clip.id], { kind: 'partial', attributes: EDIT_GROUPS }, { canvasSize: canvas, fps });
  let next = applied.nextClips[0] ?? clip;
  if (!hasRecipe(loaded) && loaded.advancedText !== undefined) {
    const factor =
      item.source === 'builtin' ? designScaleFactor(BUILTIN_DESIGN_CANVAS, canvas) : loaded.designCanvas ? designScaleFactor(loaded.designCanvas, canvas) : 1;
    next = { ...next, advancedText: scaleExtrusion(loaded.advancedText, factor) };
  }
  return { ok: true, clip: next, editing: { item, loaded }, notice: EDIT_LOADED };
}

/** The preset's style as drawn on the canvas (portrait variant included for recipes). */
function presetStyleOnCanvas(preset: TextStylePreset, builtin: boolean, canvas: CanvasSize): TextStyle {
  if (hasRecipe(preset)) return resolveRecipeForCanvas(preset, canvas).style;
  const design = builtin ? BUILTIN_DESIGN_CANVAS : preset.designCanvas;
  return design ? scaleStyleToCanvas(design, preset.style, canvas) : normalizeTextStyle(preset.style);
}

function withFontDependency(recipe: Record<string, unknown>, style: TextStyle): Record<string, unknown> {
  const dependencies = asRecord(recipe.dependencies);
  const fonts = dependencies.fonts;
  if (!Array.isArray(fonts)) return recipe;
  const listed = fonts.some((font) => isRecord(font) && font.family === style.fontFamily && font.weight === style.fontWeight);
  if (listed) return recipe;
  const entry = { family: style.fontFamily, weight: style.fontWeight, source: '使用者現有字型', license: '使用者保留原字型授權' };
  return { ...recipe, dependencies: { ...dependencies, fonts: [...fonts, entry] } };
}

export interface SaveEditInput {
  readonly library: TextPresetLibrary;
  readonly editing: StripEditing;
  /** The name field as typed. */
  readonly name: string;
  readonly clip: Clip;
  readonly canvas: CanvasSize;
  readonly asCopy: boolean;
  readonly now?: Date;
}

export type SaveEditResult =
  { readonly ok: true; readonly library: TextPresetLibrary; readonly name: string; readonly notice: string } | { readonly ok: false; readonly notice: string };

/** The edited preset: the card's look scaled back to the preset's design size, every other key of the old preset kept. */
function editedPreset(old: TextStylePreset, builtin: boolean, clip: Clip, canvas: CanvasSize, name: string): TextStylePreset {
  const recipe = hasRecipe(old) ? asRecord(old.recipe) : undefined;
  const variants = asRecord(recipe?.layoutVariants);
  const portrait = canvas.width / canvas.height < 0.8 && isRecord(variants.portrait) ? variants.portrait : undefined;
  const designStyle = normalizeTextStyle({ ...asRecord(old.style), ...asRecord(portrait?.style) });
  const u = designStyle.fontSize / Math.max(1, presetStyleOnCanvas(old, builtin, canvas).fontSize);
  const scaled = scaleStyle(filledTextStyle(clip.textStyle), u);
  const style = normalizeTextStyle(applyStyleGroups(designStyle, scaled, EDIT_GROUPS));
  let nextRecipe = recipe;
  if (recipe && portrait) nextRecipe = { ...recipe, layoutVariants: { ...variants, portrait: { ...portrait, style } } };
  if (nextRecipe) nextRecipe = withFontDependency(nextRecipe, style);
  const { advancedText: _old, ...rest } = old;
  return {
    ...rest,
    presetName: name.trim() || old.presetName,
    style: portrait ? old.style : style,
    ...(clip.advancedText !== undefined ? { advancedText: scaleExtrusion(clip.advancedText, u) } : {}),
    ...(nextRecipe ? { recipe: nextRecipe } : {}),
    designCanvas: old.designCanvas ?? (builtin || recipe ? BUILTIN_DESIGN_CANVAS : { width: canvas.width, height: canvas.height }),
    preview: { ...old.preview, sampleText: old.preview.sampleText || '文字樣式' },
  };
}

/** Saves an edit back into its style ("更新原樣式") or as a new user style ("另存我的樣式"). */
export function saveStripEdit({ library, editing, name, clip, canvas, asCopy, now = new Date() }: SaveEditInput): SaveEditResult {
  const { item, loaded } = editing;
  if (hasRecipe(loaded) && !isValidRecipe(loaded.recipe)) return { ok: false, notice: SAVE_UNSUPPORTED };
  const edited = editedPreset(loaded, item.source === 'builtin', clip, canvas, name);
  const stamp = now.toISOString();
  if (asCopy) {
    const fresh = createTextStylePreset(edited.presetName, edited.style, now);
    const { factoryRevision: _revision, ...copy } = edited;
    const next = addStylePreset(library, { ...copy, presetId: fresh.presetId, createdAt: stamp, updatedAt: stamp });
    const saved = next.textStyles[next.textStyles.length - 1].presetName;
    return { ok: true, library: next, name: saved, notice: `已另存「${saved}」` };
  }
  const stored = storedPreset(library, loaded.presetId);
  if (item.source !== 'mine' || !stored) return { ok: false, notice: UPDATE_BUILTIN };
  if (!deepEqual(stored, loaded)) return { ok: false, notice: UPDATE_STALE };
  if (library.textStyles.some((preset) => preset.presetId !== loaded.presetId && preset.presetName === edited.presetName))
    return { ok: false, notice: UPDATE_NAME_TAKEN };
  const place = library.textStyles.indexOf(stored);
  const updated = normalizeTextStylePreset({ ...edited, updatedAt: stamp }, place);
  return {
    ok: true,
    library: { ...library, textStyles: library.textStyles.map((preset, index) => (index === place ? updated : preset)) },
    name: updated.presetName,
    notice: `已更新「${updated.presetName}」`,
  };
}
