// Putting a saved preset on one text clip: a style preset whole or on the selected characters, a
// motion preset's enter and exit animations, and a style preset's chosen attribute groups. Pure, so
// the dialogs show the result before the editor commits it as one undo step.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import { normalizeEnterAnimation, normalizeExitAnimation } from '../../../../project/ui/model/text/textAnimation.ts';
import { clipRangeText } from '../../../../project/ui/model/text/textRuns.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { applyStyleLibraryItem, type StyleApplyMode } from '../../../../pages/ui/styleLibrary/applyStyleLibraryItem.ts';
import { buildStyleLibraryItems, type StyleLibraryItem } from '../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { applyStyleGroups, type StyleApplyAttribute } from '../../../../pages/ui/textCards/graphicLayers.ts';
import type { CanvasSize } from '../../../../pages/ui/textLayout/index.ts';
import { normalizeAdvancedText } from '../../../../pages/ui/textPaint/advancedText.ts';
import type { TextMotionPreset, TextStylePreset } from '../../../../pages/ui/textPresets/textPresets.ts';
import { applyRunStyle, runStyleFromStyle, textSelection, type TextRange } from '../../model/textRunEdits.ts';

export const WHOLE_STYLE_APPLIED = '完整樣式已套用，文字與時間軸保留。';
export const NOTHING_TO_APPLY = '沒有可套用的屬性。';

/** The attribute groups the apply dialog starts with. */
export const FIRST_APPLY_ATTRIBUTES: readonly StyleApplyAttribute[] = ['fontFamily', 'fontSize', 'fontWeight', 'color', 'strokes', 'glow', 'shadow'];

export interface PresetApplyContext {
  readonly canvasSize: CanvasSize;
  readonly fps: number;
}

export interface PresetApplyOutcome {
  /** The clip after the apply; the clip given when nothing changed. */
  readonly clip: Clip;
  readonly changed: boolean;
  /** What the dialog's status line says, when the apply has something to say. */
  readonly message?: string;
}

const POSITION_KEYS = ['xPercent', 'yPercent', 'widthPercent'] as const;

const hasRecipe = (preset: TextStylePreset): boolean => preset.recipe !== undefined && preset.recipe !== null;

/** The preset as a style library entry of its own, so the library's apply engine lays its recipe out. */
function libraryEntry(preset: TextStylePreset): StyleLibraryItem {
  const [item] = buildStyleLibraryItems({ captionTemplates: [], stylePresets: [preset], packs: [] }, () => '');
  return item!;
}

function applyEntry(preset: TextStylePreset, clip: Clip, mode: StyleApplyMode, context: PresetApplyContext, range?: TextRange) {
  const textRange = range ? { clipId: clip.id, ...range } : null;
  const result = applyStyleLibraryItem(libraryEntry(preset), [clip], [clip.id], mode, { canvasSize: context.canvasSize, fps: context.fps, textRange });
  const changed = result.changedClipIds.includes(clip.id);
  return { clip: changed ? (result.nextClips.find((next) => next.id === clip.id) ?? clip) : clip, changed, warnings: result.warnings ?? [] };
}

/**
 * A style preset on the clip: a recipe preset through the style library's whole apply (on the
 * selection when there is one); otherwise the preset's run style over the selected characters as one
 * run labelled with the preset name, or, without a selection, the preset's style in place of the
 * clip's, keeping where the clip stands and how wide it wraps.
 */
export function applyStylePreset(preset: TextStylePreset, clip: Clip, selection: unknown, context: PresetApplyContext): PresetApplyOutcome {
  const text = clipRangeText(clip);
  const range = textSelection(text, selection);
  if (hasRecipe(preset)) {
    const applied = applyEntry(preset, clip, { kind: 'whole' }, context, range);
    const message = applied.warnings.length > 0 ? applied.warnings.join('；') : WHOLE_STYLE_APPLIED;
    return { clip: applied.clip, changed: applied.changed, message };
  }
  if (range) {
    const textRuns = applyRunStyle(text, clip.textRuns, range, runStyleFromStyle(preset.style), preset.presetName);
    return { clip: { ...clip, textRuns }, changed: true };
  }
  const own: Readonly<Record<string, unknown>> = isRecord(clip.textStyle) ? clip.textStyle : {};
  const kept = Object.fromEntries(POSITION_KEYS.filter((key) => own[key] !== undefined).map((key) => [key, own[key]]));
  const textStyle = normalizeTextStyle({ ...preset.style, ...kept });
  const next: Clip = { ...clip, textStyle, ...(preset.advancedText !== undefined ? { advancedText: normalizeAdvancedText(preset.advancedText) } : {}) };
  return { clip: next, changed: true };
}

/** A motion preset on the clip: its enter and exit animations, normalised. */
export function applyMotionPreset(preset: TextMotionPreset, clip: Clip): Clip {
  return { ...clip, enterAnimation: normalizeEnterAnimation(preset.enterAnimation), exitAnimation: normalizeExitAnimation(preset.exitAnimation) };
}

/**
 * The chosen attribute groups of a style preset on the clip's style: a recipe preset through the
 * style library's partial apply (unchanged, with its warnings or "沒有可套用的屬性。", when that
 * changes nothing); any other preset's style keys of those groups over the clip's normalised style.
 */
export function applyPresetAttributes(preset: TextStylePreset, clip: Clip, attributes: readonly StyleApplyAttribute[], context: PresetApplyContext): PresetApplyOutcome {
  if (hasRecipe(preset)) {
    const applied = applyEntry(preset, clip, { kind: 'partial', attributes }, context);
    if (applied.changed) return { clip: applied.clip, changed: true };
    return { clip, changed: false, message: applied.warnings.length > 0 ? applied.warnings.join('；') : NOTHING_TO_APPLY };
  }
  const textStyle = normalizeTextStyle(applyStyleGroups(normalizeTextStyle(clip.textStyle), preset.style, attributes));
  return { clip: { ...clip, textStyle }, changed: true };
}
