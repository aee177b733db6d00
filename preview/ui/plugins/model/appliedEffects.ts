// The order in which a clip's plug-ins are applied: exec plug-ins, native effects and the person
// cutout move among themselves, while every other effect (curves) keeps its place in the stack.
import type { VideoEffect } from '../../../../project/ui/model/clipVideo.ts';

const ORDERED_KINDS: ReadonlySet<string> = new Set(['plugin', 'effect', 'personCutout']);

export const isOrderedEffect = (effect: VideoEffect): boolean => ORDERED_KINDS.has(effect.type);

/** The key a row of the applied list is known by: the plug-in id of an exec effect, else the effect's id. */
export function appliedEffectKey(effect: VideoEffect): string {
  if (effect.type === 'plugin') return effect.pluginId;
  return typeof effect.id === 'string' && effect.id !== '' ? effect.id : effect.type;
}

function reorder(effects: readonly VideoEffect[], ordered: readonly VideoEffect[]): readonly VideoEffect[] {
  let next = 0;
  return effects.map((effect) => (isOrderedEffect(effect) ? ordered[next++] : effect));
}

/** The effects with the named one moved to `index` among the ordered kinds (rounded, clamped to the list). */
export function moveAppliedEffect(effects: readonly VideoEffect[], id: string, index: number): readonly VideoEffect[] {
  const ordered = effects.filter(isOrderedEffect);
  const from = ordered.findIndex((effect) => appliedEffectKey(effect) === id);
  if (from < 0 || !Number.isFinite(index)) return effects;
  const to = Math.min(ordered.length - 1, Math.max(0, Math.round(index)));
  if (to === from) return effects;
  const moved = ordered.filter((_, at) => at !== from);
  moved.splice(to, 0, ordered[from]);
  return reorder(effects, moved);
}

/** The effects with the named one swapped with the one `delta` places away; unchanged when either lies outside the list. */
export function swapAppliedEffect(effects: readonly VideoEffect[], id: string, delta: number): readonly VideoEffect[] {
  const ordered = effects.filter(isOrderedEffect);
  const from = ordered.findIndex((effect) => appliedEffectKey(effect) === id);
  const to = from + delta;
  if (from < 0 || delta === 0 || !Number.isInteger(to) || to < 0 || to >= ordered.length) return effects;
  const swapped = [...ordered];
  [swapped[from], swapped[to]] = [swapped[to], swapped[from]];
  return reorder(effects, swapped);
}
