// Texts that name keys with ⌘ ⌥ ⇧ ⌃, read out as this platform names them; a modifier named alone
// before "＝" loses its joining plus too ("放開 ⇧＝…" reads "放開 Shift＝…").
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';

export function keyText(text: string): string {
  return shortcutText(text).replace(/\+(?=＝)/gu, '');
}

/**
 * A help text with "{action id}" where an action's key goes, filled in with the key its record holds
 * (empty when it has none) and read out for this platform's keyboard.
 */
export function actionKeyText(text: string, actionKey: (action: string) => string): string {
  return shortcutText(text.replace(/\{([a-z_]+)\}/gu, (_, action: string) => actionKey(action)));
}
