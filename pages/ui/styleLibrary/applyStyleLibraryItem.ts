// Putting a style library entry on clips: pure, so the editor commits the result as one undo step
// and the preview shows it while the pointer rests on a card. Text replacement first, then the text
// pack, caption template, recipe, partial or whole rule for each target, with the user's warnings.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { deepEqual, isRecord } from '../../../project/ui/model/records.ts';
import { clipRangeText, normalizeRunStyle, TEXT_RUN_STYLE_KEYS, type TextRunStyle } from '../../../project/ui/model/text/textRuns.ts';
import { normalizeTextStyle, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { applyRunStyle, styleAtOffset, textSegments, textSelection } from '../../../titles/ui/model/textRunEdits.ts';
import { normalizeDynamicCaption } from '../dynamicCaptions/dynamicCaption.ts';
import { applyStyleGroups, type StyleApplyAttribute } from '../textCards/graphicLayers.ts';
import { applyRecipePreset, resolveRecipeForCanvas, type RecipePreset } from '../textCards/recipeApply.ts';
import { isValidRecipe, normalizeRecipe } from '../textCards/styleRecipes.ts';
import { layoutCaption, type CanvasSize } from '../textLayout/index.ts';
import { planTextPackApply } from '../textPacks/textPackApply.ts';
import { normalizeAdvancedText, scaleExtrusion, type AdvancedText } from '../textPaint/advancedText.ts';
import { designScaleFactor, scaleStyle, scaleStyleToCanvas } from '../textPaint/scaleStyle.ts';
import { applyCaptionTemplate } from './captionTemplates.ts';
import type { StyleApplyMode } from './styleApplyScope.ts';
import type { StyleLibraryItem, StyleLibraryPreset } from './styleLibraryItems.ts';

export type { StyleApplyMode } from './styleApplyScope.ts';

/** A character range of one clip's text, in UTF-16 code units. */
export interface StyleTextRange {
  readonly clipId: string;
  readonly startOffset: number;
  readonly endOffset: number;
}

export interface StyleApplyContext {
  readonly canvasSize: CanvasSize;
  /** Frames per second of the project; 30 when absent. */
  readonly fps?: number;
  readonly textRange?: StyleTextRange | null;
}

export interface StyleApplyResult<C extends Clip = Clip> {
  readonly nextClips: readonly C[];
  readonly changedClipIds: readonly string[];
  readonly warnings?: readonly string[];
}

export const WARN_UNSUPPORTED_RECIPE = '這個完整樣式的版本或資料目前不支援，原片段已保留。';
export const WARN_PACK_PROTECTED_RANGE = '文字包仍受保護，請先透過文字包解除流程調整。';
export const WARN_CHARACTERS_SELECTED = '已選取字元，僅套用勾選的局部外觀；整段排版、動畫與時間保留。';
export const WARN_SHORT_CAPTION = '這段字幕不足1秒；已保留全文與原時長，仍需人工調整閱讀時間。';
export const WARN_SHORT_CAPTION_MOTION = '短字幕已關閉進退場與高亮以保留靜讀；文字與時長不變，仍請核對閱讀時間。';
export const WARN_OVERFLOW = '正文超過這個版面的建議容量，請調整分句或版位；本次保留完整文字。';
export const WARN_OUTER_MOTION_KEPT = '片段外層變形、運動與追蹤依原設定保留。';
export const WARN_LOCAL_RUNS_KEPT = '原局部文字外觀保留，部分字元可能覆蓋新的主文字外觀。';

const BUILTIN_DESIGN_CANVAS: CanvasSize = { width: 3840, height: 2160 };

/** Warnings in the order first raised, each once. */
class Warnings {
  private readonly list: string[] = [];
  add(message: string): void {
    if (!this.list.includes(message)) this.list.push(message);
  }
  addAll(messages: readonly string[] | undefined): void {
    for (const message of messages ?? []) this.add(message);
  }
  result(): { readonly warnings?: readonly string[] } {
    return this.list.length > 0 ? { warnings: [...this.list] } : {};
  }
}

function fpsOf(context: StyleApplyContext): number {
  return typeof context.fps === 'number' && Number.isFinite(context.fps) && context.fps > 0 ? context.fps : 30;
}

/** Distinct target ids that name clips of the list, in the order given. */
function matchingTargets(clips: readonly Clip[], targetIds: readonly string[]): string[] {
  const present = new Set(clips.map((clip) => clip.id));
  return [...new Set(targetIds)].filter((id) => present.has(id));
}

const presetOf = (item: StyleLibraryItem): StyleLibraryPreset | undefined => (item.source === 'builtin' || item.source === 'mine' ? item.preset : undefined);

/** The preset as the recipe apply reads it. */
function recipePreset(preset: StyleLibraryPreset): RecipePreset {
  const role = preset.catalog?.role;
  return {
    style: preset.style,
    designCanvas: preset.designCanvas,
    advancedText: preset.advancedText,
    recipe: preset.recipe,
    ...(typeof role === 'string' ? { catalog: { role } } : {}),
  };
}

function hasRecipe(preset: StyleLibraryPreset | undefined): boolean {
  return preset?.recipe !== undefined && preset.recipe !== null;
}

/** The entry's sample text used by text replacement, trimmed; empty when it has none. */
export function styleLibrarySampleText(item: StyleLibraryItem): string {
  if (item.source === 'caption') return item.template.sampleText.trim();
  if (item.source === 'pack') return '';
  return (item.preset.preview.sampleText ?? '').trim();
}

/** Whether the entry may replace the text of clips: any source but packs, and no unsupported recipe. */
export function canReplaceText(item: StyleLibraryItem): boolean {
  if (item.source === 'pack') return false;
  const preset = presetOf(item);
  return !(hasRecipe(preset) && !isValidRecipe(preset?.recipe));
}

/** The factor a preset's lengths take from its design canvas to the project canvas (1 for a user preset without one). */
function presetDesignFactor(item: StyleLibraryItem, canvas: CanvasSize): number {
  const preset = presetOf(item);
  if (!preset) return 1;
  if (item.source === 'builtin') return designScaleFactor(BUILTIN_DESIGN_CANVAS, canvas);
  return preset.designCanvas ? designScaleFactor(preset.designCanvas, canvas) : 1;
}

/** The entry's style on the project canvas. */
function entryStyleForCanvas(item: StyleLibraryItem, canvas: CanvasSize): TextStyle | undefined {
  if (item.source === 'caption') return scaleStyleToCanvas(item.template.designCanvas, item.template.style, canvas);
  const preset = presetOf(item);
  if (!preset) return undefined;
  if (hasRecipe(preset) && isValidRecipe(preset.recipe)) return resolveRecipeForCanvas(recipePreset(preset), canvas).style;
  if (item.source === 'builtin') return scaleStyleToCanvas(BUILTIN_DESIGN_CANVAS, preset.style, canvas);
  return preset.designCanvas ? scaleStyleToCanvas(preset.designCanvas, preset.style, canvas) : normalizeTextStyle(preset.style);
}

/** A preset's 3D text on the project canvas, or none when it has none. */
function presetExtrusion(item: StyleLibraryItem, canvas: CanvasSize): AdvancedText | undefined {
  const preset = presetOf(item);
  if (preset?.advancedText === undefined || preset.advancedText === null) return undefined;
  return scaleExtrusion(preset.advancedText, presetDesignFactor(item, canvas));
}

const EXTRUSION_KEYS = [
  'extrusionEnabled',
  'extrusionDepth',
  'extrusionAngle',
  'extrusionColor',
  'extrusionColorEnd',
  'extrusionColors',
  'extrusionStops',
  'extrusionMode',
  'extrusionPerspectiveDepth',
  'extrusionVanishX',
  'extrusionVanishY',
] as const;

/** The clip's own 3D text with the preset's extrusion scaled by the size factor, or with extrusion off. */
function mergedExtrusion(clip: Clip, preset: AdvancedText | undefined, factor: number): AdvancedText {
  const own = normalizeAdvancedText(clip.advancedText) as unknown as Record<string, unknown>;
  if (!preset) return normalizeAdvancedText({ ...own, extrusionEnabled: false });
  const next: Record<string, unknown> = { ...own };
  for (const key of EXTRUSION_KEYS) delete next[key];
  const from = preset as unknown as Record<string, unknown>;
  for (const key of EXTRUSION_KEYS) if (from[key] !== undefined) next[key] = from[key];
  next.extrusionDepth = Math.max(1, Math.round(preset.extrusionDepth * factor));
  if (preset.extrusionPerspectiveDepth !== undefined) next.extrusionPerspectiveDepth = preset.extrusionPerspectiveDepth * factor;
  return normalizeAdvancedText(next);
}

const RUN_KEYS: readonly string[] = TEXT_RUN_STYLE_KEYS;

/** The run keys of a candidate style that differ from the clip's style somewhere in the range. */
function differingRunStyle(candidate: TextRunStyle, text: string, clip: Clip, start: number, end: number): TextRunStyle {
  const segments = textSegments(text, clip.textRuns, clip.textStyle).filter((segment) => segment.endOffset > start && segment.startOffset < end);
  const from = candidate as Record<string, unknown>;
  const kept: Record<string, unknown> = {};
  for (const key of RUN_KEYS) {
    if (from[key] === undefined) continue;
    if (segments.some((segment) => !deepEqual((segment.style as unknown as Record<string, unknown>)[key], from[key]))) kept[key] = from[key];
  }
  return normalizeRunStyle(kept);
}

function durationFrames(clip: Clip): number {
  if (typeof clip.timelineDurationFrames === 'number' && clip.timelineDurationFrames > 0) return clip.timelineDurationFrames;
  const speed = typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;
  return (clip.sourceOutFrame - clip.sourceInFrame) / speed;
}

function enabled(value: unknown): boolean {
  return isRecord(value) && value.enabled === true;
}

function hasOuterMotion(clip: Clip): boolean {
  return clip.transform !== undefined || (Array.isArray(clip.motion) && clip.motion.length > 0) || clip.textTracking !== undefined;
}

interface Rules {
  readonly item: StyleLibraryItem;
  readonly mode: StyleApplyMode;
  readonly groups: readonly StyleApplyAttribute[];
  readonly entryStyle: TextStyle;
  readonly canvas: CanvasSize;
  readonly fps: number;
  readonly textRange: StyleTextRange | null;
  readonly warnings: Warnings;
}

/** One target clip through the first rule that fits; answers the clip itself when it stays. */
function applyToClip<C extends Clip>(clip: C, rules: Rules): C {
  const { item, mode, groups, entryStyle, canvas, fps, warnings } = rules;
  const whole = mode.kind === 'whole';
  const chosen = (group: StyleApplyAttribute) => whole || groups.includes(group);
  const text = clipRangeText(clip);
  const range = rules.textRange && rules.textRange.clipId === clip.id ? textSelection(text, rules.textRange) : undefined;

  if (range) {
    warnings.add(WARN_CHARACTERS_SELECTED);
    if (clip.textPackBinding !== undefined) {
      warnings.add(WARN_PACK_PROTECTED_RANGE);
      return clip;
    }
    const atStart = styleAtOffset(text, clip.textRuns, clip.textStyle, range.startOffset);
    const k = !whole && !chosen('fontSize') && entryStyle.fontSize > 0 ? atStart.fontSize / entryStyle.fontSize : 1;
    const style = k === 1 ? entryStyle : scaleStyle(entryStyle, k);
    const picked = whole ? style : applyStyleGroups({}, style, groups);
    const patch = differingRunStyle(normalizeRunStyle(picked), text, clip, range.startOffset, range.endOffset);
    if (Object.keys(patch).length === 0) return clip;
    const runs = applyRunStyle(text, clip.textRuns, range, patch, item.name);
    const next: Record<string, unknown> = { ...clip };
    if (runs) next.textRuns = runs;
    else delete next.textRuns;
    return next as C;
  }

  const preset = presetOf(item);
  if (preset && hasRecipe(preset)) {
    const result = applyRecipePreset(recipePreset(preset), clip, canvas, fps, whole ? 'whole' : groups);
    if (result === clip || deepEqual(result, clip)) return clip;
    if (whole) {
      if (preset.catalog?.role === 'caption' && durationFrames(clip) < fps) warnings.add(WARN_SHORT_CAPTION);
      const motion = isRecord(normalizeRecipe(preset.recipe)) ? (normalizeRecipe(preset.recipe) as Record<string, unknown>).motion : undefined;
      const recipeMotion = isRecord(motion) ? motion : {};
      if ((enabled(recipeMotion.enter) && !enabled(result.enterAnimation)) || (enabled(recipeMotion.exit) && !enabled(result.exitAnimation)))
        warnings.add(WARN_SHORT_CAPTION_MOTION);
      if (layoutCaption({ canvasSize: canvas, style: normalizeTextStyle(result.textStyle), text: clipRangeText(result) }).overflow) warnings.add(WARN_OVERFLOW);
      if (hasOuterMotion(clip)) warnings.add(WARN_OUTER_MOTION_KEPT);
    } else if (Array.isArray(clip.textRuns) && clip.textRuns.length > 0) warnings.add(WARN_LOCAL_RUNS_KEPT);
    return result as C;
  }

  const next: Record<string, unknown> = { ...clip };
  const own = normalizeTextStyle(clip.textStyle);
  const extrusion = presetExtrusion(item, canvas);
  if (!whole) {
    const factor = !chosen('fontSize') && own.fontSize > 0 && entryStyle.fontSize > 0 ? own.fontSize / entryStyle.fontSize : 1;
    const source = Math.abs(factor - 1) > 0.001 ? scaleStyle(entryStyle, factor) : entryStyle;
    next.textStyle = normalizeTextStyle(applyStyleGroups(own, source, groups));
    if (chosen('effects') && preset && (extrusion || (normalizeAdvancedText(clip.advancedText).extrusionEnabled && clip.advancedText !== undefined))) {
      next.advancedText = mergedExtrusion(clip, extrusion, Math.abs(factor - 1) > 0.001 ? factor : 1);
    }
    return next as C;
  }
  next.textStyle = normalizeTextStyle({ ...entryStyle, xPercent: own.xPercent, yPercent: own.yPercent, widthPercent: own.widthPercent });
  if (extrusion) next.advancedText = extrusion;
  return next as C;
}

/** The style of an entry on the targets, by the mode; the whole clip list comes back with the changed clips replaced. */
function applyStyle<C extends Clip>(
  item: StyleLibraryItem,
  clips: readonly C[],
  targets: readonly string[],
  mode: StyleApplyMode,
  context: StyleApplyContext,
  textRange: StyleTextRange | null,
  warnings: Warnings,
): { readonly nextClips: readonly C[]; readonly changedClipIds: readonly string[] } {
  const unchanged = { nextClips: clips, changedClipIds: [] as string[] };
  if (targets.length === 0) return unchanged;
  const preset = presetOf(item);
  if (hasRecipe(preset) && !isValidRecipe(preset?.recipe)) {
    warnings.add(WARN_UNSUPPORTED_RECIPE);
    return unchanged;
  }
  if (item.source === 'pack') {
    const plan = planTextPackApply(clips, targets, item.pack, { canvasSize: context.canvasSize });
    return { nextClips: plan.changedClipIds.length > 0 ? plan.nextClips : clips, changedClipIds: plan.changedClipIds };
  }
  if (item.source === 'caption' && mode.kind === 'whole') {
    const next = applyCaptionTemplate(clips, targets, item.template, { canvasSize: context.canvasSize });
    const changed = clips.filter((clip, index) => !deepEqual(clip, next[index])).map((clip) => clip.id);
    return { nextClips: changed.length > 0 ? next : clips, changedClipIds: changed };
  }
  const entryStyle = entryStyleForCanvas(item, context.canvasSize);
  if (!entryStyle) return unchanged;
  const rules: Rules = {
    item,
    mode,
    groups: mode.kind === 'partial' ? mode.attributes : [],
    entryStyle,
    canvas: context.canvasSize,
    fps: fpsOf(context),
    textRange,
    warnings,
  };
  const wanted = new Set(targets);
  const changedClipIds: string[] = [];
  const nextClips = clips.map((clip) => {
    if (!wanted.has(clip.id)) return clip;
    const next = applyToClip(clip, rules);
    // A rule that writes the values the clip already holds changes nothing: no undo step, no message of a change.
    if (next === clip || deepEqual(next, clip)) return clip;
    changedClipIds.push(clip.id);
    return next;
  });
  return { nextClips: changedClipIds.length > 0 ? nextClips : clips, changedClipIds };
}

/** Each target's text and label become the sample; runs go and a caption highlight is made again for the new text. */
function replaceTexts<C extends Clip>(
  clips: readonly C[],
  targets: readonly string[],
  sample: string,
): { readonly clips: readonly C[]; readonly changed: readonly string[] } {
  const wanted = new Set(targets);
  const changed: string[] = [];
  const next = clips.map((clip) => {
    if (!wanted.has(clip.id) || clip.textPackBinding !== undefined || clipRangeText(clip) === sample) return clip;
    changed.push(clip.id);
    const replaced: Record<string, unknown> = { ...clip, text: sample, label: sample };
    delete replaced.textRuns;
    if (isRecord(clip.dynamicCaption)) {
      const { timings: _timings, keywords: _keywords, timedText: _timedText, ...settings } = clip.dynamicCaption;
      replaced.dynamicCaption = normalizeDynamicCaption(sample, settings);
    }
    return replaced as C;
  });
  return { clips: changed.length > 0 ? next : clips, changed };
}

function recipeLayerCount(item: StyleLibraryItem): number {
  const recipe = presetOf(item)?.recipe;
  return isRecord(recipe) && Array.isArray(recipe.graphicLayers) ? recipe.graphicLayers.length : 0;
}

/**
 * Applies a style library entry to the target clips. Never throws for ordinary input: unsupported
 * entries, protected clips and selected characters come back as warnings, and an apply that changes
 * nothing answers the clip list as it was with no changed ids.
 */
export function applyStyleLibraryItem<C extends Clip>(
  item: StyleLibraryItem,
  clips: readonly C[],
  targetIds: readonly string[],
  mode: StyleApplyMode,
  context: StyleApplyContext,
): StyleApplyResult<C> {
  const warnings = new Warnings();
  const targets = matchingTargets(clips, targetIds);
  const sample = styleLibrarySampleText(item);
  if (mode.kind === 'partial' && mode.replaceText === true && canReplaceText(item) && sample !== '' && targets.length > 0) {
    const replaced = replaceTexts(clips, targets, sample);
    const groups = recipeLayerCount(item) > 0 && !mode.attributes.includes('graphicLayers') ? [...mode.attributes, 'graphicLayers' as const] : mode.attributes;
    const styled = applyStyle(item, replaced.clips, targets, { kind: 'partial', attributes: groups }, context, null, warnings);
    const styledIds = new Set(styled.changedClipIds);
    const changedClipIds = [...styled.changedClipIds, ...replaced.changed.filter((id) => !styledIds.has(id))];
    return { nextClips: changedClipIds.length > 0 ? styled.nextClips : clips, changedClipIds, ...warnings.result() };
  }
  const applied = applyStyle(item, clips, targets, mode, context, context.textRange ?? null, warnings);
  return { ...applied, ...warnings.result() };
}
