// Key texts of the action records for tooltips and hints: the symbols of an action's key as the page's
// registry holds it ("⌘B"), which `shortcutText` then reads out for this keyboard.
import { useOptionalActionDispatcher } from './dispatcher.tsx';
import type { ActionRegistry } from './registry.ts';
import { chordSymbols, shortcutText } from '../../../pages/ground/keys/keyTable.ts';

/** The symbols of the action's key at `index` (its first by default); empty when it has none. */
export function actionKeySymbols(registry: ActionRegistry | undefined, action: string, index = 0): string {
  const chord = registry?.get(action)?.keys?.[index]?.chord;
  return (chord !== undefined ? chordSymbols(chord) : undefined) ?? '';
}

/**
 * The action's key as this keyboard names it ("Ctrl+B"), for status lines and messages that name it;
 * empty when it has none.
 */
export function actionKeyName(registry: ActionRegistry | undefined, action: string, index = 0): string {
  return shortcutText(actionKeySymbols(registry, action, index));
}

/** `actionKeySymbols` over the registry of the page's dispatcher. */
export function useActionKeys(): (action: string, index?: number) => string {
  const registry = useOptionalActionDispatcher()?.registry;
  return (action, index) => actionKeySymbols(registry, action, index);
}
