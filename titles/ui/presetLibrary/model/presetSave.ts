// Saving a text clip's look or motion as a new preset of the library, with the names the prompts
// propose, and the file names presets are downloaded under.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { recipeFromClip } from '../../../../pages/ui/textCards/styleRecipes.ts';
import type { CanvasSize } from '../../../../pages/ui/textLayout/index.ts';
import { createTextMotionPreset, createTextStylePreset, type TextMotionPreset, type TextStylePreset } from '../../../../pages/ui/textPresets/textPresets.ts';

export const STYLE_NAME_PROMPT = '文字樣式 preset 名稱';
export const MOTION_NAME_PROMPT = '文字動作 preset 名稱';
const STYLE_DEFAULT = '文字樣式';
const MOTION_DEFAULT = '文字動作';
const SAMPLE_LENGTH = 18;

const blank = (value: unknown): boolean => typeof value !== 'string' || value.trim() === '';

/** The sample a saved preset shows: the clip's text (or label) trimmed, its first 18 characters; `fallback` when empty. */
export function presetSampleText(clip: Clip, fallback: string): string {
  const source = !blank(clip.text) ? (clip.text as string) : !blank(clip.label) ? clip.label : '';
  const text = Array.from(source.trim()).slice(0, SAMPLE_LENGTH).join('');
  return text === '' ? fallback : text;
}

/** The name the style prompt proposes: the clip label, else "文字樣式". */
export function proposedStyleName(clip: Clip): string {
  return blank(clip.label) ? STYLE_DEFAULT : clip.label;
}

/** The name the motion prompt proposes: the clip label (else "文字動作") followed by " Motion". */
export function proposedMotionName(clip: Clip): string {
  return `${blank(clip.label) ? MOTION_DEFAULT : clip.label} Motion`;
}

/** A new style preset of the clip's look: its normalised style, 3D text, the canvas it was made on and its recipe. */
export function stylePresetFromClip(clip: Clip, name: string, canvasSize: CanvasSize, fps: number, now: Date = new Date()): TextStylePreset {
  const recipe = recipeFromClip(clip, name, fps);
  return createTextStylePreset(name, normalizeTextStyle(clip.textStyle), now, presetSampleText(clip, STYLE_DEFAULT), {
    ...(clip.advancedText !== undefined ? { advancedText: clip.advancedText } : {}),
    designCanvas: { width: canvasSize.width, height: canvasSize.height },
    ...(recipe ? { recipe } : {}),
  });
}

/** A new motion preset of the clip's enter and exit animations. */
export function motionPresetFromClip(clip: Clip, name: string, now: Date = new Date()): TextMotionPreset {
  return createTextMotionPreset(name, clip.enterAnimation, clip.exitAnimation, now, presetSampleText(clip, MOTION_DEFAULT));
}

const UNSAFE_RUNS = /[\\/:*?"<>|]+/g;

/** The file name of one preset: its trimmed name ("text-style" when blank) with each run of unsafe characters as one "-". */
export function presetFileName(name: string, kind: 'style' | 'motion'): string {
  const base = name.trim() === '' ? 'text-style' : name.trim().replace(UNSAFE_RUNS, '-');
  return `${base}${kind === 'style' ? '.textstyle.json' : '.textmotion.json'}`;
}

export const PRESET_PACK_FILE_NAME = 'text-preset-pack.textpresetpack.json';
