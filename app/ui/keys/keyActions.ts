// The native menu's key-action items ("act_" ids): each id names the action of the one registry it
// runs, with the arguments of that action's first key binding, so the item does exactly what its
// key does. The item's key is the action's own chord; nothing here presses a key.
import type { ActionDispatcher, ActionMatch, DispatchResult } from '../../../editing/ui/actions/index.ts';
import type { ActionRegistry } from '../../../editing/ui/actions/registry.ts';
import { FADE_BAR_SELECTOR, isFadeBarKey } from '../../../editing/ui/timeline/strips/model/audioHandles.ts';

/** The action a menu key-action id runs: the action of that id, with its first key binding's arguments. */
export function menuKeyAction(registry: ActionRegistry, id: string): ActionMatch | undefined {
  const action = registry.get(id);
  if (!action) return undefined;
  return { action, args: action.keys?.[0]?.args ?? {} };
}

/** The removal of a focused audio fade bar's fade: its clip and edge, when the bar holds one it may remove. */
function fadeRemoval(focused: Element): { readonly clipId: string; readonly edge: string } | undefined {
  const bar = focused.closest(FADE_BAR_SELECTOR);
  if (!(bar instanceof HTMLElement)) return undefined;
  const clipId = bar.closest<HTMLElement>('[data-fade-clip-id]')?.dataset.fadeClipId;
  const edge = bar.dataset.audioFadeBar;
  const frames = Number(bar.dataset.fadeFrames ?? '0');
  if (!clipId || (edge !== 'in' && edge !== 'out') || !(frames > 0) || bar.classList.contains('is-locked')) return undefined;
  return { clipId, edge };
}

/**
 * Runs one "menu-key-action" payload through the dispatcher. A Delete item while an audio fade bar has
 * the focus acts on that bar as its Delete key does (it removes the bar's fade; Shift+Delete does
 * nothing there); otherwise the focused element (not the body) loses focus first, as it would for the
 * key, and the action runs. Answers nothing for a payload that names no action.
 */
export function runMenuKeyAction(dispatcher: ActionDispatcher, id: unknown, doc: Document = document): DispatchResult | undefined {
  if (typeof id !== 'string') return undefined;
  const match = menuKeyAction(dispatcher.registry, id);
  if (!match) return undefined;
  const focused = doc.activeElement;
  const chord = match.action.keys?.[0]?.chord;
  // The focused bar takes the Delete key itself, as the key layers leave it (Shift+Delete included).
  if (chord?.endsWith('backspace') === true && focused instanceof Element && isFadeBarKey({ key: 'Delete', target: focused })) {
    const removal = chord === 'backspace' ? fadeRemoval(focused) : undefined;
    return removal ? dispatcher.dispatch('timeline_clip_fade', { ...removal, frames: 0 }) : { status: 'disabled', id };
  }
  if (focused instanceof HTMLElement && focused !== doc.body) focused.blur();
  return dispatcher.dispatch(match.action.id, match.args);
}
