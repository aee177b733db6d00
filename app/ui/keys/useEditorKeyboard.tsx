// The root's keyboard and command surfaces: the palette toggle and the editor key map on the window,
// the native menu's key actions, and the palette, shortcut sheet and in-page menu bar over the one
// action registry.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { EventSubscriptions, listenEvent } from '../bridge/index.ts';
import type { ActionContext, ActionRegistry } from '../../../editing/ui/actions/index.ts';
import { CommandPalette } from './components/CommandPalette.tsx';
import { InPageMenuBar } from './components/InPageMenuBar.tsx';
import { ShortcutSheet } from './components/ShortcutSheet.tsx';
import { DIRECT_KEY_ACTIONS, KEY_ACTION_WINDOW_EVENTS, sendKeyAction } from './keyActions.ts';
import { createEditorKeyListener, createMarkOnReleaseListener, createPaletteToggleListener } from './keyLayers.ts';
import { pageKeyRemapStore } from './keyRemap.ts';
import { buildEditorMenus } from './menuModel.ts';
import { paletteEntries } from './paletteSearch.ts';

export interface KeyboardSurfaces {
  /** The given action context with the palette and shortcut-sheet services added. */
  readonly context: ActionContext;
  readonly paletteOpen: boolean;
  readonly sheetOpen: boolean;
  togglePalette(): void;
  openPalette(): void;
  openShortcutSheet(): void;
  /** The in-page menu bar, drawn outside the desktop shell only. */
  renderMenuBar(visiblePanels?: (id: string) => boolean): ReactNode;
  /** The palette and the shortcut sheet while open. */
  renderOverlays(visiblePanels?: (id: string) => boolean): ReactNode;
}

/** Runs one "menu-key-action" payload: a few ids directly, window events of other features, the rest as key presses. */
export function runMenuKeyAction(registry: ActionRegistry, context: ActionContext, id: unknown): void {
  if (typeof id !== 'string') return;
  if (DIRECT_KEY_ACTIONS.has(id)) {
    registry.dispatch(id, context);
    return;
  }
  const windowEvent = KEY_ACTION_WINDOW_EVENTS[id];
  if (windowEvent) window.dispatchEvent(new CustomEvent(windowEvent));
  else sendKeyAction(id);
}

export function useEditorKeyboard(registry: ActionRegistry, context: ActionContext, desktop: boolean): KeyboardSurfaces {
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [sheetOpen, setSheetOpen] = useState(false);
  const surfaces = useMemo(
    () => ({
      togglePalette: () => setPaletteOpen((open) => !open),
      openPalette: () => setPaletteOpen(true),
      openShortcutSheet: () => setSheetOpen(true),
    }),
    [],
  );
  const full: ActionContext = { ...context, ui: { ...context.ui, ...surfaces } };
  const latest = useRef(full);
  latest.current = full;

  // Layer 2 (palette toggle) before layer 3 (editor key map), both after the remap layer.
  useEffect(() => {
    // While the remap editor waits for a new key, the key belongs to it alone.
    const capturing = (): boolean => pageKeyRemapStore().capturing;
    const toggle = createPaletteToggleListener(surfaces.togglePalette, capturing);
    const keys = createEditorKeyListener(registry, () => latest.current, document, capturing);
    const release = createMarkOnReleaseListener(registry, () => latest.current);
    window.addEventListener('keydown', toggle, true);
    window.addEventListener('keydown', keys, true);
    window.addEventListener('keyup', release, true);
    return () => {
      window.removeEventListener('keydown', toggle, true);
      window.removeEventListener('keydown', keys, true);
      window.removeEventListener('keyup', release, true);
    };
  }, [registry, surfaces]);

  useEffect(() => {
    if (!desktop) return;
    const subscriptions = new EventSubscriptions();
    subscriptions.add(listenEvent<unknown>('menu-key-action', (id) => runMenuKeyAction(registry, latest.current, id)));
    return () => subscriptions.dispose();
  }, [registry, desktop]);

  return {
    context: full,
    paletteOpen,
    sheetOpen,
    ...surfaces,
    renderMenuBar(visiblePanels) {
      return desktop ? null : <InPageMenuBar menus={buildEditorMenus(registry, full, visiblePanels)} />;
    },
    renderOverlays(visiblePanels) {
      const menus = paletteOpen ? buildEditorMenus(registry, full, visiblePanels) : [];
      return (
        <>
          {paletteOpen && <CommandPalette entries={paletteEntries(menus)} onClose={() => setPaletteOpen(false)} onRun={(entry) => entry.item.onSelect()} />}
          {sheetOpen && <ShortcutSheet onClose={() => setSheetOpen(false)} />}
        </>
      );
    },
  };
}
