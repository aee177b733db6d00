// Finding motion presets in the studio's browser: categories and a search over each preset's text.
import type { TextMotionPreset } from '../../../../../pages/ui/textPresets/textPresets.ts';
import { isBuiltInPreset } from '../../../../../pages/ui/textPresets/textPresets.ts';

export const MOTION_CATEGORIES = [
  ['all', '全部'],
  ['subtle', '柔和'],
  ['impact', '衝擊'],
  ['slide', '滑入滑出'],
  ['typing', '逐字'],
  ['custom', '自訂'],
] as const;
export type MotionCategory = (typeof MOTION_CATEGORIES)[number][0];

/** A preset's category: the user's own are custom; built-ins go by their enter type. */
export function motionPresetCategory(preset: TextMotionPreset): Exclude<MotionCategory, 'all'> {
  if (!isBuiltInPreset(preset)) return 'custom';
  const type = preset.enterAnimation.type;
  if (type === 'typewriter') return 'typing';
  if (type.startsWith('slide')) return 'slide';
  if (type === 'fadeIn' || type === 'blurIn') return 'subtle';
  return 'impact';
}

/** Text as the search compares it: NFKC, trimmed, lower case. */
export function searchText(value: string): string {
  return value.normalize('NFKC').trim().toLocaleLowerCase('zh-Hant');
}

function presetText(preset: TextMotionPreset): string {
  return searchText(
    [preset.presetId, preset.presetName, preset.preview.sampleText, ...preset.preview.summary, preset.enterAnimation.type, preset.exitAnimation.type].join(' '),
  );
}

/** The presets whose text holds the query, in the chosen category. */
export function filterMotionPresets(presets: readonly TextMotionPreset[], query: string, category: MotionCategory): readonly TextMotionPreset[] {
  const wanted = searchText(query);
  return presets.filter((preset) => (category === 'all' || motionPresetCategory(preset) === category) && presetText(preset).includes(wanted));
}

/** Seconds a card's enter demo lasts: the animation's duration (0.65 without one), 0.35..1.5. */
export function demoSeconds(duration: unknown): number {
  const seconds = typeof duration === 'number' && Number.isFinite(duration) && duration > 0 ? duration : 0.65;
  return Math.min(1.5, Math.max(0.35, seconds));
}
