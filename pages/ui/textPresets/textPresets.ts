// Text presets: a named look (`TextStylePreset`) or motion (`TextMotionPreset`) the user can apply,
// save, export and import, and the library of both that the project's software settings keep.
// Presets whose id starts with "korvel4k_" are built in; every other preset is the user's own.
import { isRecord, nonBlankText, type JsonRecord } from '../../../project/ui/model/records.ts';
import { prefixedId } from '../../../project/ui/model/ids.ts';
import {
  animationLabel,
  normalizeEnterAnimation,
  normalizeExitAnimation,
  type TextEnterAnimation,
  type TextExitAnimation,
} from '../../../project/ui/model/text/textAnimation.ts';
import { normalizeTextStyle, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { refreshSceneCopies, type SavedPreset } from '../textCards/presetTables.ts';
import { normalizeRecipe, pruneStalePresets } from '../textCards/styleRecipes.ts';
import { normalizeAdvancedText, type AdvancedText } from '../textPaint/advancedText.ts';
import { BUILT_IN_PRESET_PREFIX, currentFactoryStylePatch, isBuiltInPreset, mergeFactoryStylePatch, presetIdOf } from './factoryPatch.ts';
import { motionSummary, styleSummary, styleThumbnail } from './presetPreview.ts';

export { motionSummary, styleSummary, styleThumbnail, type ThumbnailHighlight } from './presetPreview.ts';
export { isBuiltInPreset, presetIdOf } from './factoryPatch.ts';

/** A preset's recipe as `normalizeRecipe` leaves it. */
export type TextStyleRecipe = Readonly<Record<string, unknown>>;

export interface DesignCanvas {
  readonly width: number;
  readonly height: number;
}

export interface TextStylePreview {
  readonly sampleText: string;
  readonly thumbnailSvg: string;
  readonly summary: readonly string[];
}

export interface TextStylePreset {
  readonly presetId: string;
  readonly presetName: string;
  readonly presetType: 'textStyle';
  readonly version: string;
  readonly style: TextStyle;
  readonly advancedText?: AdvancedText;
  /** The canvas the style's pixel sizes were designed for. */
  readonly designCanvas?: DesignCanvas;
  readonly recipe?: TextStyleRecipe;
  /** The catalogue entry the style library files the preset under. */
  readonly catalog?: JsonRecord;
  readonly preview: TextStylePreview;
  readonly createdAt: string;
  readonly updatedAt: string;
  /** When the factory patch last saved this preset, in milliseconds. */
  readonly factoryRevision?: number;
}

export interface TextMotionPreview {
  readonly sampleText: string;
  readonly enterLabel: string;
  readonly exitLabel: string;
  readonly summary: readonly string[];
}

export interface TextMotionPreset {
  readonly presetId: string;
  readonly presetName: string;
  readonly presetType: 'textMotion';
  readonly version: string;
  readonly enterAnimation: TextEnterAnimation;
  readonly exitAnimation: TextExitAnimation;
  readonly preview: TextMotionPreview;
  readonly createdAt: string;
  readonly updatedAt: string;
}

export interface TextPresetLibrary {
  readonly textStyles: readonly TextStylePreset[];
  readonly textMotions: readonly TextMotionPreset[];
}

export const EMPTY_TEXT_PRESET_LIBRARY: TextPresetLibrary = { textStyles: [], textMotions: [] };

const DEFAULT_STYLE_SAMPLE = '文字樣式';
const DEFAULT_MOTION_SAMPLE = '文字動作';
const STYLE_ID_PREFIX = 'text_style_';
const MOTION_ID_PREFIX = 'text_motion_';
/** Ids of the first built-in generation; a library holding any is rebuilt around the current built-ins. */
const LEGACY_BUILT_IN_PREFIX = 'builtin_';
const UNSUPPORTED_FILE = '不支援的文字 preset JSON。';

function timestamps(stored: JsonRecord): { readonly createdAt: string; readonly updatedAt: string } {
  const createdAt = nonBlankText(stored.createdAt) ?? new Date().toISOString();
  return { createdAt, updatedAt: nonBlankText(stored.updatedAt) ?? createdAt };
}

function designCanvas(value: unknown): DesignCanvas | undefined {
  if (!isRecord(value)) return undefined;
  const width = Math.round(Number(value.width));
  const height = Math.round(Number(value.height));
  return width > 0 && height > 0 ? { width, height } : undefined;
}

/** Any stored value as a style preset at `position` (from 0) of its list. */
export function normalizeTextStylePreset(input: unknown, position: number): TextStylePreset {
  const stored = isRecord(input) ? input : {};
  const style = normalizeTextStyle(stored.style);
  const canvas = designCanvas(stored.designCanvas);
  const recipe = normalizeRecipe(stored.recipe);
  const sample = nonBlankText(isRecord(stored.preview) ? stored.preview.sampleText : undefined) ?? DEFAULT_STYLE_SAMPLE;
  const revision = stored.factoryRevision;
  return {
    presetId: nonBlankText(stored.presetId) ?? `${STYLE_ID_PREFIX}${position + 1}`,
    presetName: nonBlankText(stored.presetName) ?? `文字樣式 ${position + 1}`,
    presetType: 'textStyle',
    version: nonBlankText(stored.version) ?? '1.0.0',
    style,
    ...(isRecord(stored.advancedText) ? { advancedText: normalizeAdvancedText(stored.advancedText) } : {}),
    ...(canvas ? { designCanvas: canvas } : {}),
    ...(recipe ? { recipe } : {}),
    ...(isRecord(stored.catalog) ? { catalog: { ...stored.catalog } } : {}),
    preview: { sampleText: sample, thumbnailSvg: styleThumbnail(style, sample), summary: styleSummary(style) },
    ...timestamps(stored),
    ...(typeof revision === 'number' && Number.isFinite(revision) ? { factoryRevision: revision } : {}),
  };
}

/** Any stored value as a motion preset at `position` (from 0) of its list. */
export function normalizeTextMotionPreset(input: unknown, position: number): TextMotionPreset {
  const stored = isRecord(input) ? input : {};
  const enterAnimation = normalizeEnterAnimation(stored.enterAnimation);
  const exitAnimation = normalizeExitAnimation(stored.exitAnimation);
  return {
    presetId: nonBlankText(stored.presetId) ?? `${MOTION_ID_PREFIX}${position + 1}`,
    presetName: nonBlankText(stored.presetName) ?? `文字動作 ${position + 1}`,
    presetType: 'textMotion',
    version: nonBlankText(stored.version) ?? '1.0.0',
    enterAnimation,
    exitAnimation,
    preview: {
      sampleText: nonBlankText(isRecord(stored.preview) ? stored.preview.sampleText : undefined) ?? DEFAULT_MOTION_SAMPLE,
      enterLabel: animationLabel(enterAnimation.enabled, enterAnimation.type),
      exitLabel: animationLabel(exitAnimation.enabled, exitAnimation.type),
      summary: motionSummary(enterAnimation, exitAnimation),
    },
    ...timestamps(stored),
  };
}

/** The built-in presets of `stored` in its order, then those of `defaults` it lacks, then its user presets. */
function builtInsFirst(stored: readonly unknown[], defaults: readonly unknown[]): unknown[] {
  const builtIns = stored.filter(isBuiltInPreset);
  const present = new Set(builtIns.map(presetIdOf));
  const missing = defaults.filter((preset) => isBuiltInPreset(preset) && !present.has(presetIdOf(preset)));
  return [...builtIns, ...missing, ...stored.filter((preset) => !isBuiltInPreset(preset))];
}

/** Drops the retired built-in families ("korvel4k_genre_…") that the defaults no longer carry. */
function withoutRetired(styles: readonly unknown[], motions: readonly unknown[], defaults: TextPresetLibrary) {
  const current = new Set([...defaults.textStyles, ...defaults.textMotions].map((preset) => preset.presetId));
  const keyed = (list: readonly unknown[]) => list.map((preset) => ({ id: presetIdOf(preset) ?? '', preset }));
  const pruned = pruneStalePresets({ textStyles: keyed(styles), textMotions: keyed(motions) }, current);
  return { styles: pruned.textStyles.map((entry) => entry.preset), motions: pruned.textMotions.map((entry) => entry.preset) };
}

/** Untouched saved copies of the first scene presets become today's built-in looks. */
function refreshedScenes(styles: readonly unknown[], defaults: readonly TextStylePreset[]): unknown[] {
  const keyed = styles.map((preset) => ({ ...(isRecord(preset) ? preset : {}), id: presetIdOf(preset) ?? '' }) as SavedPreset);
  const builtIns = defaults.map((preset) => ({ ...preset, id: preset.presetId }));
  return refreshSceneCopies(keyed, builtIns, normalizeTextStyle).map((preset, index) => {
    if (preset === keyed[index]) return styles[index];
    const { id: _id, ...refreshed } = preset;
    return refreshed;
  });
}

/**
 * A stored library in its normal form, read against the default library: built-in presets come
 * first (the defaults' built-ins the stored library lacks are added), the factory patch is merged
 * into the styles, and every preset is normalised. A missing library is the defaults themselves.
 */
export function normalizeTextPresetLibrary(stored: unknown, defaults: TextPresetLibrary = EMPTY_TEXT_PRESET_LIBRARY): TextPresetLibrary {
  if (!isRecord(stored)) return defaults;
  let styles: unknown[] = Array.isArray(stored.textStyles) ? [...stored.textStyles] : [];
  let motions: unknown[] = Array.isArray(stored.textMotions) ? [...stored.textMotions] : [];
  const legacy = (preset: unknown) => presetIdOf(preset)?.startsWith(LEGACY_BUILT_IN_PREFIX) === true;
  if (styles.some(legacy) || motions.some(legacy)) {
    styles = [...defaults.textStyles, ...styles.filter((preset) => !legacy(preset))];
    motions = [...defaults.textMotions, ...motions.filter((preset) => !legacy(preset))];
  }
  ({ styles, motions } = withoutRetired(styles, motions, defaults));
  styles = refreshedScenes(styles, defaults.textStyles);
  styles = builtInsFirst(styles, defaults.textStyles);
  motions = builtInsFirst(motions, defaults.textMotions);
  const merged = mergeFactoryStylePatch(styles, currentFactoryStylePatch(), false);
  const textStyles = (merged.length > 0 ? merged : defaults.textStyles).map((preset, index) => normalizeTextStylePreset(preset, index));
  const textMotions = (motions.length > 0 ? motions : defaults.textMotions).map((preset, index) => normalizeTextMotionPreset(preset, index));
  return { textStyles, textMotions };
}

/** Extras a new style preset may carry besides its style. */
export interface TextStylePresetExtras {
  readonly advancedText?: unknown;
  readonly designCanvas?: unknown;
  readonly recipe?: unknown;
}

/** A new user style preset: a fresh id, the given name and style, stamped with `time`. */
export function createTextStylePreset(
  name: string,
  style: unknown,
  time: Date = new Date(),
  sampleText: string = DEFAULT_STYLE_SAMPLE,
  extras: TextStylePresetExtras = {},
): TextStylePreset {
  const stamp = time.toISOString();
  return normalizeTextStylePreset(
    {
      presetId: prefixedId(STYLE_ID_PREFIX, time.getTime()),
      presetName: name,
      version: '1.0.0',
      style,
      advancedText: extras.advancedText,
      designCanvas: extras.designCanvas,
      recipe: extras.recipe,
      preview: { sampleText },
      createdAt: stamp,
      updatedAt: stamp,
    },
    0,
  );
}

/** A new user motion preset: a fresh id, the given name and animations, stamped with `time`. */
export function createTextMotionPreset(
  name: string,
  enterAnimation: unknown,
  exitAnimation: unknown,
  time: Date = new Date(),
  sampleText: string = DEFAULT_MOTION_SAMPLE,
): TextMotionPreset {
  const stamp = time.toISOString();
  return normalizeTextMotionPreset(
    {
      presetId: prefixedId(MOTION_ID_PREFIX, time.getTime()),
      presetName: name,
      version: '1.0.0',
      enterAnimation,
      exitAnimation,
      preview: { sampleText },
      createdAt: stamp,
      updatedAt: stamp,
    },
    0,
  );
}

/** The enter animation of a new motion: a switched-off fade-in of 0.4 s. */
export function defaultEnterAnimation(): TextEnterAnimation {
  return normalizeEnterAnimation({});
}

/** The exit animation of a new motion: a switched-off fade-out of 0.3 s. */
export function defaultExitAnimation(): TextExitAnimation {
  return normalizeExitAnimation({});
}

/** `name`, or when the list uses it, "<name> Copy <n>" with the smallest free n from 2. */
function uniqueName(name: string, list: readonly { readonly presetName: string }[]): string {
  const used = new Set(list.map((preset) => preset.presetName));
  if (!used.has(name)) return name;
  let number = 2;
  while (used.has(`${name} Copy ${number}`)) number += 1;
  return `${name} Copy ${number}`;
}

/** The library with the style preset appended, normalised and with a name unique in the list. */
export function addStylePreset(library: TextPresetLibrary, preset: unknown): TextPresetLibrary {
  const normal = normalizeTextStylePreset(preset, library.textStyles.length);
  const added = { ...normal, presetName: uniqueName(normal.presetName, library.textStyles) };
  return { ...library, textStyles: [...library.textStyles, added] };
}

/** The library with the motion preset appended, normalised and with a name unique in the list. */
export function addMotionPreset(library: TextPresetLibrary, preset: unknown): TextPresetLibrary {
  const normal = normalizeTextMotionPreset(preset, library.textMotions.length);
  const added = { ...normal, presetName: uniqueName(normal.presetName, library.textMotions) };
  return { ...library, textMotions: [...library.textMotions, added] };
}

/** The library without any style preset of that id. */
export function removeStylePreset(library: TextPresetLibrary, id: string): TextPresetLibrary {
  return { ...library, textStyles: library.textStyles.filter((preset) => preset.presetId !== id) };
}

/** The library without any motion preset of that id. */
export function removeMotionPreset(library: TextPresetLibrary, id: string): TextPresetLibrary {
  return { ...library, textMotions: library.textMotions.filter((preset) => preset.presetId !== id) };
}

const fileText = (value: unknown): string => JSON.stringify(value, null, 2);

/** The file text of one style preset. */
export function exportStylePreset(preset: unknown): string {
  return fileText(normalizeTextStylePreset(preset, 0));
}

/** The file text of one motion preset. */
export function exportMotionPreset(preset: unknown): string {
  return fileText(normalizeTextMotionPreset(preset, 0));
}

/** The file text of a preset pack holding the library's styles and motions. */
export function exportPresetPack(name: string, library: unknown): string {
  const normal = normalizeTextPresetLibrary(isRecord(library) ? library : EMPTY_TEXT_PRESET_LIBRARY);
  return fileText({ packName: nonBlankText(name) ?? 'Text Preset Pack', version: '1.0.0', textStyles: normal.textStyles, textMotions: normal.textMotions });
}

/**
 * An id a preset from a file may not keep: a built-in's (it would turn the user's preset into a
 * built-in), a first-generation built-in's (the library would drop it on the next load), or one the
 * list already holds (one delete would remove both).
 */
function takenId(id: string | undefined, list: readonly { readonly presetId: string }[]): boolean {
  if (id === undefined) return false;
  return id.startsWith(BUILT_IN_PRESET_PREFIX) || id.startsWith(LEGACY_BUILT_IN_PREFIX) || list.some((preset) => preset.presetId === id);
}

/** A preset of a file, with a new user id when its own may not be kept in `list`. */
function importedPreset(preset: unknown, prefix: string, list: readonly { readonly presetId: string }[]): unknown {
  return isRecord(preset) && takenId(presetIdOf(preset), list) ? { ...preset, presetId: prefixedId(prefix) } : preset;
}

const importStyle = (library: TextPresetLibrary, preset: unknown): TextPresetLibrary =>
  addStylePreset(library, importedPreset(preset, STYLE_ID_PREFIX, library.textStyles));
const importMotion = (library: TextPresetLibrary, preset: unknown): TextPresetLibrary =>
  addMotionPreset(library, importedPreset(preset, MOTION_ID_PREFIX, library.textMotions));

/**
 * The library with the presets of a preset file added: one style, one motion, or a pack of both.
 * Names are made unique; a preset whose id is a built-in's or already in the list gets a new id.
 * Throws with the parser's message for text that is not JSON and with "不支援的文字 preset JSON。"
 * for JSON of another shape; the library is then unchanged.
 */
export function importPresetFile(text: string, library: TextPresetLibrary): TextPresetLibrary {
  const value: unknown = JSON.parse(text);
  if (!isRecord(value)) throw new Error(UNSUPPORTED_FILE);
  if (value.presetType === 'textStyle') return importStyle(library, value);
  if (value.presetType === 'textMotion') return importMotion(library, value);
  if (!('textStyles' in value) && !('textMotions' in value)) throw new Error(UNSUPPORTED_FILE);
  // Built-in ids are replaced before the pack is read as a library, so the factory patch cannot
  // stand in for what the file holds.
  const list = (entries: unknown, prefix: string) => (Array.isArray(entries) ? entries.map((preset) => importedPreset(preset, prefix, [])) : []);
  const pack = normalizeTextPresetLibrary({ textStyles: list(value.textStyles, STYLE_ID_PREFIX), textMotions: list(value.textMotions, MOTION_ID_PREFIX) });
  const withStyles = pack.textStyles.reduce(importStyle, library);
  return pack.textMotions.reduce(importMotion, withStyles);
}
