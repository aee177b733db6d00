// Applying a recipe preset to a title: the preset resolved for the canvas (portrait variant, scale
// from its design canvas), copied whole or by groups, and caption presets kept readable on short clips.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { asRecord, isRecord } from '../../../project/ui/model/records.ts';
import { normalizeEnterAnimation, normalizeExitAnimation } from '../../../project/ui/model/text/textAnimation.ts';
import { clipRangeText } from '../../../project/ui/model/text/textRuns.ts';
import { normalizeTextStyle, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { applyRecipeCaption } from '../dynamicCaptions/dynamicCaption.ts';
import type { CanvasSize } from '../textLayout/index.ts';
import { lastUnitStep, splitIntoUnits, unitTotalDuration } from '../textMotion/units.ts';
import { normalizeAdvancedText, type AdvancedText } from '../textPaint/advancedText.ts';
import { scaleStyle } from '../textPaint/scaleStyle.ts';
import { normalizeTextSound } from '../textSound/textSound.ts';
import { applyStyleGroups, normalizeGraphicLayers, repositionLayer, type StyleApplyAttribute, type TextGraphicLayer } from './graphicLayers.ts';
import { isValidRecipe, normalizeRecipe, recipeMotionToClip, textRunsFromRules, type TextRunRule } from './styleRecipes.ts';

/** The parts of a text style preset a recipe apply reads. */
export interface RecipePreset {
  readonly style?: unknown;
  readonly designCanvas?: Partial<CanvasSize>;
  readonly advancedText?: unknown;
  readonly recipe?: unknown;
  readonly catalog?: { readonly role?: string };
}

export interface ResolvedRecipe {
  readonly style: TextStyle;
  readonly layers: readonly Record<string, unknown>[];
  readonly scale: number;
  readonly advancedText?: AdvancedText;
}

/** The preset as drawn on a canvas: portrait variant on tall canvases, lengths scaled by canvas height ÷ design height. */
export function resolveRecipeForCanvas(preset: RecipePreset, canvas: CanvasSize): ResolvedRecipe {
  const recipe = asRecord(normalizeRecipe(preset.recipe));
  const variants = asRecord(recipe.layoutVariants);
  const portrait = canvas.width / canvas.height < 0.8 && isRecord(variants.portrait) ? variants.portrait : undefined;
  const designHeight = asRecord(portrait?.designCanvas).height ?? preset.designCanvas?.height ?? 2160;
  const scale = canvas.height / (typeof designHeight === 'number' && designHeight > 0 ? designHeight : 2160);
  const presetStyle = asRecord(preset.style);
  const style = scaleStyle({ ...presetStyle, ...asRecord(portrait?.style) }, scale);
  const sourceLayers = Array.isArray(portrait?.graphicLayers) ? portrait.graphicLayers : Array.isArray(recipe.graphicLayers) ? recipe.graphicLayers : [];
  const layers = sourceLayers.filter(isRecord).map((layer) => ({ ...layer, style: scaleStyle(layer.style, scale) }));
  if (preset.advancedText === undefined) return { style, layers, scale };
  const text = normalizeAdvancedText(preset.advancedText);
  const sizeFactor = style.fontSize / Math.max(1, normalizeTextStyle(presetStyle).fontSize);
  const advancedText = normalizeAdvancedText({
    ...text,
    extrusionDepth: text.extrusionDepth * sizeFactor,
    ...(text.extrusionPerspectiveDepth !== undefined ? { extrusionPerspectiveDepth: text.extrusionPerspectiveDepth * sizeFactor } : {}),
  });
  return { style, layers, scale, advancedText };
}

type AnimationFields = { enabled: boolean; duration: number; delay: number; startOffset: number; unit?: unknown; stagger?: number; order?: unknown };

function clipDurationFrames(clip: Clip): number {
  if (typeof clip.timelineDurationFrames === 'number' && clip.timelineDurationFrames > 0) return clip.timelineDurationFrames;
  const speed = typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;
  return Math.max(1, Math.round((clip.sourceOutFrame - clip.sourceInFrame) / speed));
}

/** Frames an animation runs over the text's units. */
function animationFrames(animation: AnimationFields, text: string, fps: number): number {
  const split = splitIntoUnits(text, animation.unit);
  return Math.max(1, Math.round(unitTotalDuration(animation.duration, lastUnitStep(split.count, animation.order), animation.stagger) * fps));
}

/** A clip too short to read between its enter and exit loses its animations and its caption highlight. */
export function protectShortCaption(clip: Clip, fps: number): Clip {
  const rate = Number.isFinite(fps) && fps > 0 ? fps : 30;
  const text = clipRangeText(clip);
  const enter = normalizeEnterAnimation(clip.enterAnimation) as AnimationFields;
  const exit = normalizeExitAnimation(clip.exitAnimation) as AnimationFields;
  const duration = clipDurationFrames(clip);
  const frames = (seconds: number) => Math.round(seconds * rate);
  const enterEnd = enter.enabled ? animationFrames(enter, text, rate) + frames(enter.delay) + frames(enter.startOffset) : 0;
  const exitStart = exit.enabled
    ? Math.min(
        duration,
        (exit.startOffset > 0 ? Math.min(duration, frames(exit.startOffset)) : Math.max(0, duration - frames(exit.delay) - animationFrames(exit, text, rate))) +
          frames(exit.delay),
      )
    : duration;
  if (exitStart - enterEnd >= rate) return clip;
  const off = (animation: unknown) => ({ ...asRecord(animation), enabled: false });
  return {
    ...clip,
    enterAnimation: off(clip.enterAnimation),
    exitAnimation: off(clip.exitAnimation),
    loopAnimation: off(clip.loopAnimation),
    ...(clip.dynamicCaption !== undefined ? { dynamicCaption: { ...asRecord(clip.dynamicCaption), mode: 'off' } } : {}),
  };
}

const MOTION_GROUPS = ['enterAnimation', 'loopAnimation', 'exitAnimation'] as const;

function layerMotion(
  layer: Record<string, unknown>,
  existing: TextGraphicLayer | undefined,
  clip: Clip,
  whole: boolean,
  chosen: (group: StyleApplyAttribute) => boolean,
  recipeMotion: Record<string, unknown>,
  authorFps: number,
  fps: number,
): Record<string, unknown> {
  const { motion, enterAnimation, exitAnimation, loopAnimation, motionMode, ...rest } = layer;
  const own = isRecord(motion) ? recipeMotionToClip(motion, authorFps, fps) : undefined;
  if (whole) return motionMode === 'independent' && own ? { ...rest, motionMode, ...own } : rest;
  const picked = MOTION_GROUPS.filter((group) => chosen(group));
  if (picked.length === 0) {
    if (motionMode === 'independent' && own) return { ...rest, motionMode, ...own };
    if (existing?.motionMode !== 'independent') return rest;
    return { ...rest, motionMode: 'independent', enterAnimation: existing.enterAnimation, exitAnimation: existing.exitAnimation, loopAnimation: existing.loopAnimation };
  }
  const from = own ?? recipeMotion;
  const kept = existing?.motionMode === 'independent' ? existing : clip;
  const animation = (group: (typeof MOTION_GROUPS)[number]) => (picked.includes(group) ? from[group] : kept[group]);
  return {
    ...rest,
    motionMode: 'independent',
    enterAnimation: animation('enterAnimation'),
    loopAnimation: animation('loopAnimation'),
    exitAnimation: animation('exitAnimation'),
  };
}

/** A recipe preset applied to a title, whole or by groups; a clip bound to a text pack or an invalid recipe stays as it is. */
export function applyRecipePreset(preset: RecipePreset, clip: Clip, canvas: CanvasSize, fps: number, scope: 'whole' | readonly StyleApplyAttribute[]): Clip {
  if (!isValidRecipe(preset.recipe) || clip.textPackBinding !== undefined) return clip;
  const recipe = normalizeRecipe(preset.recipe) as Record<string, unknown>;
  const authorFps = recipe.authorFps as number;
  const resolved = resolveRecipeForCanvas(preset, canvas);
  const whole = scope === 'whole';
  const groups = whole ? [] : scope;
  const chosen = (group: StyleApplyAttribute) => whole || groups.includes(group);
  const clipStyle = normalizeTextStyle(clip.textStyle);
  const presetHasSize = isRecord(preset.style) && typeof preset.style.fontSize === 'number';
  const k = !chosen('fontSize') && presetHasSize ? clipStyle.fontSize / resolved.style.fontSize : 1;
  const source = k === 1 ? resolved.style : scaleStyle(resolved.style, k);
  const next: Record<string, unknown> = { ...clip, textStyle: whole ? resolved.style : normalizeTextStyle(applyStyleGroups(clipStyle, source, groups)) };
  const presetText = resolved.advancedText;
  if (whole) {
    if (presetText) next.advancedText = presetText;
  } else if (presetText && (chosen('effects') || chosen('advancedLayout'))) {
    const own = normalizeAdvancedText(clip.advancedText);
    next.advancedText = normalizeAdvancedText({
      ...own,
      ...(chosen('effects')
        ? {
            extrusionEnabled: presetText.extrusionEnabled,
            extrusionDepth: Math.round(presetText.extrusionDepth * k),
            extrusionAngle: presetText.extrusionAngle,
            extrusionColor: presetText.extrusionColor,
            extrusionColorEnd: presetText.extrusionColorEnd,
            extrusionColors: presetText.extrusionColors,
            extrusionStops: presetText.extrusionStops,
            extrusionMode: presetText.extrusionMode,
            extrusionPerspectiveDepth: presetText.extrusionPerspectiveDepth !== undefined ? presetText.extrusionPerspectiveDepth * k : undefined,
            extrusionVanishX: presetText.extrusionVanishX,
            extrusionVanishY: presetText.extrusionVanishY,
          }
        : {}),
      ...(chosen('advancedLayout') ? { curve: presetText.curve, tiltX: presetText.tiltX, tiltY: presetText.tiltY, perspective: presetText.perspective * k } : {}),
    });
  }
  const motion = recipeMotionToClip(recipe.motion, authorFps, fps) as Record<string, unknown>;
  for (const group of MOTION_GROUPS) if (chosen(group)) next[group] = motion[group];
  const text = clipRangeText(clip);
  if (chosen('textSound')) {
    const { offsetFrames, ...sound } = asRecord(recipe.sound);
    const frames = typeof offsetFrames === 'number' ? offsetFrames : 0;
    next.textSound = normalizeTextSound({ ...sound, offsetSeconds: Math.round((frames * fps) / authorFps) / fps });
  }
  if (chosen('dynamicCaption')) next.dynamicCaption = applyRecipeCaption(text, clip.dynamicCaption, recipe.dynamicCaption);
  if (chosen('textRuns')) {
    const rules = (recipe.textRunRules as TextRunRule[]).map((rule) => ({ ...rule, style: scaleRunStyle(rule.style, resolved.scale) }));
    const runs = textRunsFromRules(text, rules);
    if (runs.length > 0) next.textRuns = runs;
    else delete next.textRuns;
  }
  if (chosen('stickers')) next.textCardStickers = structuredClone(recipe.stickers);
  if (chosen('graphicLayers')) {
    const existing = normalizeGraphicLayers(clip.textGraphicLayers, clip.textStyle) ?? [];
    const layers = resolved.layers.map((layer) => {
      const moved = !whole && !chosen('position') ? movedLayer(layer, resolved.style, clipStyle, k) : layer;
      return layerMotion(
        moved,
        existing.find((own) => own.id === layer.id),
        clip,
        whole,
        chosen,
        motion,
        authorFps,
        fps,
      );
    });
    const normal = normalizeGraphicLayers(layers, next.textStyle);
    if (normal) next.textGraphicLayers = normal;
    else delete next.textGraphicLayers;
  }
  const applied = next as Clip;
  return whole && preset.catalog?.role === 'caption' ? protectShortCaption(applied, fps) : applied;
}

function movedLayer(layer: Record<string, unknown>, from: TextStyle, to: TextStyle, factor: number): Record<string, unknown> {
  const style = normalizeTextStyle(layer.style);
  const moved = repositionLayer({ style } as TextGraphicLayer, from, to, factor);
  return { ...layer, style: moved.style };
}

const RUN_LENGTH_KEYS = ['fontSize', 'letterSpacing', 'baselineOffset'] as const;

/** A rule's run style at the resolved scale: only the lengths the rule sets. */
function scaleRunStyle(style: Record<string, unknown>, scale: number): Record<string, unknown> {
  const out = { ...style };
  for (const key of RUN_LENGTH_KEYS) if (typeof out[key] === 'number') out[key] = Math.round((out[key] as number) * scale * 100) / 100;
  return out;
}
