// Factory styles in the pages: whether this machine may edit them (the core says no in this build),
// loading and saving the factory file through the core, and the developer-only edit mode kept in
// browser storage.
import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { factoryStylesLoad, factoryStylesSave, factoryStylesStatus } from '../../../pages/ground/bridge/commands/titleCommands.ts';
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { readStoredText, writeStoredText } from '../../../pages/ground/storage/storage.ts';
import {
  currentFactoryStylePatch,
  factoryPatchRevision,
  normalizeFactoryStylePatch,
  setFactoryStylePatch,
  type FactoryStylePatch,
} from '../../../pages/ui/textPresets/factoryPatch.ts';

export const FACTORY_EDIT_MODE_KEY = 'korvel.factoryStyles.edit.v1';
export const FACTORY_STYLES_NOT_EDITABLE = '這台電腦不能改原廠樣式';

let availability: Promise<boolean> | undefined;

/** Whether factory styles can be edited here: false outside the shell or when the status call fails; asked once per page. */
export function factoryStylesAvailable(): Promise<boolean> {
  availability ??= isDesktopRuntime()
    ? factoryStylesStatus().then(
        (status) => status.available === true,
        () => false,
      )
    : Promise.resolve(false);
  return availability;
}

/** Forgets the cached availability (tests). */
export function forgetFactoryStylesAvailability(): void {
  availability = undefined;
}

/** Reads the factory file and installs its patch when it is at least as new as the one in use; null when unavailable or on any failure. */
export async function loadFactoryStyles(): Promise<FactoryStylePatch | null> {
  try {
    if (!(await factoryStylesAvailable())) return null;
    const contents = await factoryStylesLoad();
    const patch = normalizeFactoryStylePatch(typeof contents === 'string' ? JSON.parse(contents) : contents);
    if (factoryPatchRevision(patch) < factoryPatchRevision(currentFactoryStylePatch())) return null;
    return setFactoryStylePatch(patch);
  } catch {
    return null;
  }
}

/** Installs the patch in the page, then writes the factory file; fails with "這台電腦不能改原廠樣式" when unavailable. */
export async function saveFactoryStyles(patch: unknown): Promise<void> {
  const normal = setFactoryStylePatch(normalizeFactoryStylePatch(patch));
  if (!(await factoryStylesAvailable())) throw FACTORY_STYLES_NOT_EDITABLE;
  await factoryStylesSave(`${JSON.stringify(normal, null, 2)}\n`);
}

const editListeners = new Set<() => void>();

function storedEditFlag(): boolean {
  return readStoredText(FACTORY_EDIT_MODE_KEY) === '1';
}

function subscribeEditFlag(listener: () => void): () => void {
  editListeners.add(listener);
  const onStorage = (event: StorageEvent): void => {
    if (event.key === FACTORY_EDIT_MODE_KEY || event.key === null) listener();
  };
  window.addEventListener('storage', onStorage);
  return () => {
    editListeners.delete(listener);
    window.removeEventListener('storage', onStorage);
  };
}

export interface FactoryEditMode {
  readonly available: boolean;
  readonly enabled: boolean;
  readonly editing: boolean;
  readonly setEnabled: (enabled: boolean) => void;
}

/** The factory edit mode: the stored flag, whether it counts (available), and its setter. */
export function useFactoryEditMode(): FactoryEditMode {
  const [available, setAvailable] = useState(false);
  const enabled = useSyncExternalStore(subscribeEditFlag, storedEditFlag, storedEditFlag);
  useEffect(() => {
    let live = true;
    void factoryStylesAvailable().then((answer) => {
      if (!live) return;
      setAvailable(answer);
      if (answer && storedEditFlag()) void loadFactoryStyles();
    });
    return () => {
      live = false;
    };
  }, []);
  const setEnabled = useCallback((next: boolean) => {
    writeStoredText(FACTORY_EDIT_MODE_KEY, next ? '1' : '0');
    for (const listener of [...editListeners]) listener();
    if (next) void loadFactoryStyles();
  }, []);
  return { available, enabled, editing: available && enabled, setEnabled };
}
