// Texts that name keys with ⌘ ⌥ ⇧ ⌃, read out as this platform names them; a modifier named alone
// before "＝" loses its joining plus too ("放開 ⇧＝…" reads "放開 Shift＝…").
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';

export function keyText(text: string): string {
  return shortcutText(text).replace(/\+(?=＝)/gu, '');
}
