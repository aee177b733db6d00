// The style the inspector shows for a text clip, the start values its effects take when the user
// switches one on, and which clips count as text clips.
import { withRendererDefaults } from '../../../../pages/ui/clipState/rendererDefaults.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import type { TextBevel, TextGradient, TextInnerShadow } from '../../../../project/ui/model/text/paintLayers.ts';
import {
  normalizeTextStyle,
  type TextBackgroundBox,
  type TextGlow,
  type TextShadowBase,
  type TextStroke,
  type TextStyle,
} from '../../../../project/ui/model/text/textStyle.ts';

/**
 * The clip's style as the renderer draws it, normalised: what the monitor shows is what the
 * inspector lists. A style that stores `strokes: []`, a switched-off shadow or box shows none of
 * them; the start values below only seed an effect the user switches on.
 */
export function filledTextStyle(textStyle: unknown): TextStyle {
  return normalizeTextStyle(withRendererDefaults(textStyle));
}

/** The record an effect starts from when the user switches it on and the style has none stored. */
export const INSPECTOR_START_VALUES = {
  stroke: { id: 'stroke_default', enabled: true, color: '#000000', width: 4, opacity: 0.78, order: 0 } satisfies TextStroke,
  glow: { enabled: false, color: '#42d1b6', blur: 8, intensity: 1, opacity: 0.55 } satisfies TextGlow,
  shadow: { enabled: true, color: '#000000', blur: 6, opacity: 0.45, x: 0, y: 3 } satisfies TextShadowBase,
  gradient: { enabled: false, colors: ['#FFFFFF', '#4DD6B4'], angle: 120 } satisfies TextGradient,
  bevel: { enabled: false, depth: 2, size: 2, angle: 45, highlightColor: '#ffffff', shadowColor: '#000000', opacity: 0.6 } satisfies TextBevel,
  innerShadow: { enabled: false, color: '#000000', blur: 8, opacity: 0.5, x: 0, y: 0 } satisfies TextInnerShadow,
} as const;

/** The start box: its colour is the first seven characters of a "#…" background colour, else black. */
export function startBackgroundBox(backgroundColor: string): TextBackgroundBox {
  const color = backgroundColor.startsWith('#') && backgroundColor.length >= 7 ? backgroundColor.slice(0, 7) : '#000000';
  return {
    enabled: true,
    color,
    opacity: 0.62,
    borderRadius: 10,
    paddingX: 14,
    paddingY: 8,
    widthMode: 'auto',
    heightMode: 'auto',
    offsetX: 0,
    offsetY: 0,
    borderColor: '#000000',
    borderWidth: 0,
  };
}

/** Whether a stored record of an effect exists (anything the user or a preset wrote). */
export function hasStoredRecord(textStyle: unknown, key: string): boolean {
  return isRecord(textStyle) && isRecord(textStyle[key]);
}

const TEXT_CLIP_KEYS = ['text', 'textStyle', 'dynamicCaption', 'loopAnimation', 'advancedText'] as const;

/** A text clip: on a text track, of a subtitle asset, or carrying any of the title keys. */
export function isTextClip(clip: unknown, assetType?: string, trackType?: string): boolean {
  if (trackType === 'text' || assetType === 'subtitle') return true;
  if (!isRecord(clip)) return false;
  if (TEXT_CLIP_KEYS.some((key) => clip[key] !== undefined && clip[key] !== null)) return true;
  return clip.textTracking !== undefined && clip.textTracking !== null && assetType !== 'video' && assetType !== 'image';
}
