// Texts that name keys with the symbols ⌘ ⌥ ⇧ ⌃, read out as this platform's keyboard names them; a
// modifier named alone ("按住 ⌘ 改成") loses the plus that would join it to a key.
import { platformShortcutText } from '../../../../app/ui/keys/keyTable.ts';

export function shortcutText(text: string): string {
  return platformShortcutText(text).replace(/\+(?=[\s＋]|$)/gu, '');
}
