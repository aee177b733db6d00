// The native menu bar in app tests: where the window shows a menu or item, and choosing an item with
// the real pointer as a user would.
import { expect } from 'vitest';
import type { Area, EditorTest } from './editorTest';
import { inPage, type EditorSession } from './webdriver.mjs';

/** What the window shows of a native menu or item: where it is (null while hidden) and, for a menu, the labels it shows. */
export async function probeMenuItem(editor: EditorSession, id: string): Promise<{ area: Area | null; shown: string[] | null }> {
  return inPage<{ area: Area | null; shown: string[] | null }>(
    editor,
    `const bridge = window.__KORVEL_INTERNALS__;
     let answer;
     const answered = new Promise((done) => { answer = done; });
     const stop = await bridge.listen('automation-menu-probe-result', (message) => { if (message.payload.id === args[0]) answer(message.payload); });
     await bridge.emit('automation-menu-probe', { id: args[0] });
     const reply = await answered;
     stop();
     return reply;`,
    [id],
  );
}

/** Where a native menu item is on the screen, or null while it is not shown. */
export async function menuItemArea(editor: EditorSession, id: string): Promise<Area | null> {
  return (await probeMenuItem(editor, id)).area ?? null;
}

/** Opens a menu of the menu bar with the real pointer and chooses one of its items. */
export async function chooseMenuItem(app: EditorTest, editor: EditorSession, menuId: string, itemId: string): Promise<void> {
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const menu = await menuItemArea(editor, menuId);
    expect(menu).not.toBeNull();
    app.clickAt(menu!);
    for (let wait = 0; wait < 40; wait += 1) {
      const item = await menuItemArea(editor, itemId);
      if (item) {
        app.clickAt(item);
        return;
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    app.xdotool('key', 'Escape');
  }
  throw new Error(`the menu item ${itemId} never showed`);
}
