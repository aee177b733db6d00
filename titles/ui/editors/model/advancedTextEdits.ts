// Edits of a title's curve, tilt and solid side as the curve and 3D editor makes them. A title that
// ends up drawn like plain text loses its advanced-text record.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import { isAdvancedTextActive, normalizeAdvancedText, type AdvancedText } from '../../../../pages/ui/textPaint/advancedText.ts';
import { withClipKey } from './motionEdits.ts';

export const CURVE_PRESETS: readonly { readonly curve: number; readonly label: string; readonly sample: string }[] = [
  { curve: 0, label: '直線', sample: '柯維的筆記' },
  { curve: 60, label: '上弧', sample: '向上彎曲' },
  { curve: -60, label: '下弧', sample: '向下彎曲' },
];

/** The clip with an edit of its advanced text; a result that draws like plain text removes the record. */
export function editAdvancedText(clip: Clip, edit: Partial<AdvancedText>): Clip {
  const next = normalizeAdvancedText({ ...(isRecord(clip.advancedText) ? clip.advancedText : {}), ...edit });
  return withClipKey(clip, 'advancedText', isAdvancedTextActive(next) ? next : undefined);
}

export interface ExtrusionStops {
  readonly colors: readonly string[];
  readonly stops: readonly number[];
}

/** The side's colour stops for the stop editor: the stored lists, else the single colour at 0 and 100. */
export function extrusionStopsOf(text: AdvancedText): ExtrusionStops {
  const colors = text.extrusionColors;
  if (colors && colors.length >= 2) return { colors, stops: text.extrusionStops ?? colors.map((_, index) => (index * 100) / (colors.length - 1)) };
  return { colors: [text.extrusionColor, text.extrusionColorEnd ?? text.extrusionColor], stops: [0, 100] };
}

/** The clip with new side colour stops: both lists written, the first colour as the side colour, no end colour. */
export function setExtrusionStops(clip: Clip, { colors, stops }: ExtrusionStops): Clip {
  if (colors.length === 0) return clip;
  const stored: Record<string, unknown> = { ...(isRecord(clip.advancedText) ? clip.advancedText : {}) };
  delete stored.extrusionColorEnd;
  stored.extrusionColor = colors[0];
  stored.extrusionColors = colors;
  stored.extrusionStops = stops;
  const next = normalizeAdvancedText(stored);
  return withClipKey(clip, 'advancedText', isAdvancedTextActive(next) ? next : undefined);
}
