// Saving the card's look as one of the user's styles: the style, advanced text, the canvas it was
// designed on and the card's recipe, under the field's name (else the text's start, else "我的樣式"),
// made unique in the library.
import type { CanvasSize } from '../../../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { recipeFromClip } from '../../../../../pages/ui/textCards/styleRecipes.ts';
import { addStylePreset, createTextStylePreset, type TextPresetLibrary } from '../../../../../pages/ui/textPresets/textPresets.ts';
import { clipTextStart, firstCharacters } from './saveCard.ts';

export const STYLE_NAME_LENGTH = 30;
const DEFAULT_NAME_LENGTH = 12;
const SAMPLE_LENGTH = 10;
const DEFAULT_NAME = '我的樣式';
const DEFAULT_SAMPLE = '文字樣式';

/** The name field's first value: the first 12 characters of the trimmed text, or "我的樣式". */
export function defaultStyleName(clip: Clip): string {
  return clipTextStart(clip, DEFAULT_NAME_LENGTH) || DEFAULT_NAME;
}

/** The library with the card's look added, and the name it was saved under. */
export function saveCardStyle(
  library: TextPresetLibrary,
  clip: Clip,
  fieldName: string,
  canvas: CanvasSize,
  fps: number,
  now: Date = new Date(),
): { readonly library: TextPresetLibrary; readonly name: string; readonly message: string } {
  const name = firstCharacters(fieldName, STYLE_NAME_LENGTH) || defaultStyleName(clip);
  const recipe = recipeFromClip(clip, name, fps > 0 ? fps : 30);
  const preset = createTextStylePreset(name, normalizeTextStyle(clip.textStyle), now, clipTextStart(clip, SAMPLE_LENGTH) || DEFAULT_SAMPLE, {
    ...(clip.advancedText !== undefined ? { advancedText: clip.advancedText } : {}),
    designCanvas: { width: canvas.width, height: canvas.height },
    ...(recipe ? { recipe } : {}),
  });
  const next = addStylePreset(library, preset);
  const saved = next.textStyles[next.textStyles.length - 1].presetName;
  return { library: next, name: saved, message: `已存成「${saved}」，在「我的樣式」裡。` };
}
