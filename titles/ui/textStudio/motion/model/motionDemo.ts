// Which demo animation a motion chip plays: the shared motion preview classes by slot and type.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../../project/ui/model/records.ts';
import { ENTER_PREVIEW_TOKENS, EXIT_PREVIEW_TOKENS } from '../../../../../pages/ui/textMotion/motionPreviewTokens.ts';
import { SLOT_KEY, type StudioMotionSlot } from './slotOptions.ts';

/** The preview classes of an enter type's demo. */
export function enterDemoClass(type: string): string {
  return `motion-preview-enter motion-preview-${ENTER_PREVIEW_TOKENS[type] ?? 'fade'}`;
}

/** The preview classes of a slot's animation on a clip, or null when the slot is off. */
export function motionDemoClass(slot: StudioMotionSlot, clip: Clip): string | null {
  const animation = clip[SLOT_KEY[slot]];
  if (!isRecord(animation) || animation.enabled !== true) return null;
  const type = String(animation.type);
  if (slot === 'hold') return `motion-preview-loop motion-preview-loop-${type}`;
  if (slot === 'enter') return enterDemoClass(type);
  return `motion-preview-exit motion-preview-exit-${EXIT_PREVIEW_TOKENS[type] ?? 'fade'}`;
}
