// The page-wide list of native shader effects: loaded once (or again on a rescan) from the core and
// shared by the plug-in workspace, the 外掛 menu and the inspector's summary. A failed load keeps the
// effects already known.
import { useEffect, useSyncExternalStore } from 'react';
import { listNativeEffectPlugins } from '../../../pages/ground/bridge/commands/previewCommands.ts';
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { readNativeEntries, type NativePluginEntry } from './model/nativeEffects.ts';

export interface NativeEffectRegistry {
  readonly effects: readonly NativePluginEntry[];
  readonly userFolder: string | null;
  readonly loaded: boolean;
}

let registry: NativeEffectRegistry = { effects: [], userFolder: null, loaded: false };
let started = false;
const listeners = new Set<() => void>();

function publish(next: NativeEffectRegistry): NativeEffectRegistry {
  registry = next;
  for (const listener of listeners) listener();
  return registry;
}

/** Reads the native effect list from the core; without the desktop shell the registry stays as it is. */
export async function loadNativeEffects(reload = true): Promise<NativeEffectRegistry> {
  started = true;
  if (!isDesktopRuntime()) return registry;
  try {
    const reply = await listNativeEffectPlugins(reload);
    const folder = isRecord(reply) && typeof reply.userFolder === 'string' ? reply.userFolder : null;
    return publish({ effects: readNativeEntries(reply), userFolder: folder, loaded: true });
  } catch {
    return publish({ ...registry, loaded: true });
  }
}

export const nativeEffectRegistry = (): NativeEffectRegistry => registry;

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The registry; the first user starts a load. */
export function useNativeEffects(): NativeEffectRegistry {
  const current = useSyncExternalStore(subscribe, nativeEffectRegistry, nativeEffectRegistry);
  useEffect(() => {
    if (!started) void loadNativeEffects(false);
  }, []);
  return current;
}
