// The root's keyboard and command surfaces: the palette toggle and the editor key map on the window,
// the native menu's key actions, and the palette, shortcut sheet and in-page menu bar, all over the
// page's one action dispatcher.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { EventSubscriptions, listenEvent } from '../../../pages/ground/bridge/index.ts';
import type { ActionDispatcher } from '../../../editing/ui/actions/index.ts';
import { CommandPalette } from './components/CommandPalette.tsx';
import { InPageMenuBar } from './components/InPageMenuBar.tsx';
import { importSrtFileObject } from '../../../editing/ui/editor/srtImport.ts';
import { toTraditionalChineseAll } from '../../../project/ui/transcription/rules/traditionalChinese.ts';
import { ShortcutSheet } from './components/ShortcutSheet.tsx';
import { runMenuKeyAction } from './keyActions.ts';
import { createEditorKeyListener, createMarkOnReleaseListener, createPaletteToggleListener } from './keyLayers.ts';
import { pageKeyRemapStore } from './keyRemap.ts';
import { buildEditorMenus } from './menuModel.ts';
import { paletteEntries } from './paletteSearch.ts';

export interface KeyboardSurfaces {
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

export function useEditorKeyboard(dispatcher: ActionDispatcher, desktop: boolean): KeyboardSurfaces {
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
  // The palette and the sheet are services of the actions like any other dialog.
  useEffect(() => dispatcher.offer(surfaces), [dispatcher, surfaces]);

  // Layer 2 (palette toggle) before layer 3 (editor key map), both after the remap layer.
  useEffect(() => {
    // While the remap editor waits for a new key, the key belongs to it alone.
    const capturing = (): boolean => pageKeyRemapStore().capturing;
    const toggle = createPaletteToggleListener(surfaces.togglePalette, capturing);
    const keys = createEditorKeyListener(dispatcher.registry, dispatcher.context, document, capturing);
    const release = createMarkOnReleaseListener(dispatcher.registry, dispatcher.context);
    window.addEventListener('keydown', toggle, true);
    window.addEventListener('keydown', keys, true);
    window.addEventListener('keyup', release, true);
    // A reassigned key reaches the key map as its action's default chord.
    const store = pageKeyRemapStore();
    store.deliver = (event, chord) => (event.type === 'keyup' ? release(event, chord) : keys(event, chord));
    return () => {
      store.deliver = undefined;
      window.removeEventListener('keydown', toggle, true);
      window.removeEventListener('keydown', keys, true);
      window.removeEventListener('keyup', release, true);
    };
  }, [dispatcher, surfaces]);

  useEffect(() => {
    if (!desktop) return;
    const subscriptions = new EventSubscriptions();
    subscriptions.add(listenEvent<unknown>('menu-key-action', (id) => void runMenuKeyAction(dispatcher, id)));
    return () => subscriptions.dispose();
  }, [dispatcher, desktop]);

  return {
    paletteOpen,
    sheetOpen,
    ...surfaces,
    renderMenuBar(visiblePanels) {
      // Outside the desktop shell, Import SRT takes a file the page's own chooser hands over.
      const onSrtFile = (file: File) => {
        const editor = dispatcher.context().editor;
        if (editor) void importSrtFileObject(editor, file, { convertToTraditional: (texts) => toTraditionalChineseAll(texts) });
      };
      return desktop ? null : <InPageMenuBar menus={buildEditorMenus(dispatcher.registry, dispatcher.context(), visiblePanels)} onSrtFile={onSrtFile} />;
    },
    renderOverlays(visiblePanels) {
      const menus = paletteOpen ? buildEditorMenus(dispatcher.registry, dispatcher.context(), visiblePanels) : [];
      return (
        <>
          {paletteOpen && <CommandPalette entries={paletteEntries(menus)} onClose={() => setPaletteOpen(false)} onRun={(entry) => entry.item.onSelect()} />}
          {sheetOpen && <ShortcutSheet onClose={() => setSheetOpen(false)} />}
        </>
      );
    },
  };
}
