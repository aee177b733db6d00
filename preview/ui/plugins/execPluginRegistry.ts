// The page's registry of exec effect plug-ins: the core's last scan, every manifest checked again
// here (an invalid one makes its plug-in unavailable), with its state (pending, scanning, ready,
// error). Scans are shared while in flight and reused until a rescan; subscribers hear of every
// successful scan.
import { useEffect, useSyncExternalStore } from 'react';
import { listEffectPlugins } from '../../../pages/ground/bridge/commands/previewCommands.ts';
import { failureMessage, isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime.ts';
import type { EffectPluginInfo } from '../plan/planOptions.ts';
import { validateExecPluginManifest } from '../renderers/model/execPluginManifest.ts';
import type { ExecPluginManifest } from '../renderers/model/execPluginParams.ts';
import type { PluginRegistryEntry } from '../renderers/model/effectStages.ts';
import { execPluginsById } from './model/pluginPreviewCache.ts';

export type ExecPluginRegistryState = 'unsupported' | 'pending' | 'scanning' | 'ready' | 'error';

export interface ExecPluginRegistryStatus {
  readonly status: ExecPluginRegistryState;
  readonly scannedAt: string | null;
  readonly error: string | null;
  readonly items: readonly EffectPluginInfo[];
}

interface RegistryState {
  items: readonly EffectPluginInfo[];
  scanning: boolean;
  error: string | null;
  scannedAt: string | null;
  generation: number;
  promise: Promise<readonly EffectPluginInfo[]> | null;
}

const state: RegistryState = { items: [], scanning: false, error: null, scannedAt: null, generation: 0, promise: null };
const listeners = new Set<() => void>();

function tell(): void {
  for (const listener of listeners) listener();
}

/** The item as the pages may use it: an invalid manifest makes it unavailable with its errors. */
export function revalidatePluginInfo(item: EffectPluginInfo): EffectPluginInfo {
  const { valid, errors } = validateExecPluginManifest(item.manifest);
  if (valid) return item;
  const texts = [item.error ?? '', errors.map((error) => `${error.path}: ${error.message}`).join('；')].filter((text) => text !== '');
  return { ...item, available: false, error: texts.join('；') };
}

/** The scanned plug-ins, scanning once per generation (outside the desktop shell: none). */
export function loadExecPlugins(): Promise<readonly EffectPluginInfo[]> {
  if (!isDesktopRuntime()) return Promise.resolve([]);
  if (state.promise) return state.promise;
  const generation = state.generation;
  state.scanning = true;
  const scan = (async () => {
    try {
      const listed = (await listEffectPlugins()) as unknown as readonly EffectPluginInfo[];
      const items = (Array.isArray(listed) ? listed : []).map(revalidatePluginInfo);
      if (generation === state.generation) {
        state.error = null;
        state.scanning = false;
        state.scannedAt = new Date().toISOString();
        state.items = items;
        tell();
      }
      return items;
    } catch (failure) {
      if (generation === state.generation) {
        state.promise = null;
        state.scanning = false;
        state.error = failureMessage(failure);
      }
      return state.items;
    }
  })();
  state.promise = scan;
  return scan;
}

/** A new scan, whatever the last one found. */
export function rescanExecPlugins(): Promise<readonly EffectPluginInfo[]> {
  state.generation += 1;
  state.promise = null;
  return loadExecPlugins();
}

export function execPluginRegistryStatus(): ExecPluginRegistryStatus {
  const status: ExecPluginRegistryState = !isDesktopRuntime()
    ? 'unsupported'
    : state.scanning
      ? 'scanning'
      : state.error !== null
        ? 'error'
        : state.scannedAt !== null
          ? 'ready'
          : 'pending';
  return { status, scannedAt: state.scannedAt, error: state.error, items: state.items };
}

export function execPluginRegistryError(): string | null {
  return state.error;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const currentItems = () => state.items;

/** The plug-ins scanned so far, for callers outside React. */
export const execPluginItems = (): readonly EffectPluginInfo[] => state.items;

/** The scanned plug-ins; the first use loads them. */
export function useExecPlugins(): readonly EffectPluginInfo[] {
  const items = useSyncExternalStore(subscribe, currentItems, currentItems);
  useEffect(() => {
    void loadExecPlugins();
  }, []);
  return items;
}

/** The stage builder's view of the registry: a plug-in's checked manifest and whether it runs here. */
export function execPluginLookup(items: readonly EffectPluginInfo[]): (pluginId: string) => PluginRegistryEntry | undefined {
  const byId = execPluginsById(items);
  return (pluginId) => {
    const item = byId[pluginId];
    return item ? { manifest: item.manifest as ExecPluginManifest, available: item.available } : undefined;
  };
}

/** Forgets everything (tests). */
export function resetExecPluginRegistry(): void {
  Object.assign(state, { items: [], scanning: false, error: null, scannedAt: null, generation: state.generation + 1, promise: null });
  tell();
}
