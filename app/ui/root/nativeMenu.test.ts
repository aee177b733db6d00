// The native menu bar against the one action registry: every item of the menu bar (listed with the
// action it runs in editing/menu_actions.json, which the native menu test holds equal to the menu
// bar itself) reaches its action by the route the page takes for it, and every accelerator is a
// chord of that action's record.
import { describe, expect, it } from 'vitest';
import { normalizeChord } from '../../../pages/ground/keys/chord.ts';
import { menuKeyAction } from '../keys/keyActions.ts';
import menuRows from '../../../editing/menu_actions.json';
import { createEditorActionRegistry } from './editorActionList.ts';

interface MenuItemRow {
  readonly id: string;
  readonly action: string | null;
  readonly event?: string;
  readonly payload?: string;
  readonly accelerator?: string;
}

const rows = menuRows as readonly MenuItemRow[];
const registry = createEditorActionRegistry();

/** The chord of a native accelerator ("CmdOrCtrl+Shift+Z", "Esc"). */
function acceleratorChord(accelerator: string): string | undefined {
  const named: Readonly<Record<string, string>> = { cmdorctrl: 'cmd', esc: 'escape', ',': 'comma' };
  return normalizeChord(
    accelerator
      .split('+')
      .map((token) => named[token.toLowerCase()] ?? token.toLowerCase())
      .join('+'),
  );
}

/** The action the page runs for the item: a key-action id by name, any other event by its route. */
function actionOf(row: MenuItemRow): string | undefined {
  if (row.event === undefined) return undefined;
  if (row.event === 'menu-key-action') return menuKeyAction(registry, row.payload ?? '')?.action.id;
  return registry.forMenuEvent(row.event, row.payload ?? null)?.action.id;
}

describe('the native menu bar', () => {
  it('lists each item once', () => {
    expect(new Set(rows.map((row) => row.id)).size).toBe(rows.length);
  });

  it.each(rows.map((row) => [row.id, row.action, row] as const))('%s runs %s', (_id, action, row) => {
    expect(actionOf(row) ?? null).toBe(action);
  });

  it.each(rows.filter((row) => row.accelerator !== undefined && row.action !== null).map((row) => [row.id, row.accelerator!, row.action!] as const))(
    '%s: the accelerator %s is a chord of %s',
    (_id, accelerator, action) => {
      const chords = (registry.get(action)?.keys ?? []).map((binding) => normalizeChord(binding.chord));
      expect(chords).toContain(acceleratorChord(accelerator));
    },
  );
});
