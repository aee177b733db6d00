// Requests to open the plug-in workspace on a view (the sound studio, possibly on one of its tools).
// The last request is kept, so a panel that appears because of it still reads it; a shown panel
// hears each new one.
import { useSyncExternalStore } from 'react';

export interface PluginWorkspaceRequest {
  readonly view: 'applied' | 'all' | 'manage' | 'audio';
  readonly pluginId?: string;
  readonly nonce: number;
}

let latest: PluginWorkspaceRequest = { view: 'applied', nonce: 0 };
const listeners = new Set<() => void>();

/** Asks the plug-in workspace to show a view. */
export function openPluginWorkspace(detail: Omit<PluginWorkspaceRequest, 'nonce'> = { view: 'applied' }): void {
  latest = { ...detail, nonce: latest.nonce + 1 };
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const current = () => latest;

/** The workspace's current request: the last one made, then each new one. */
export function usePluginWorkspaceRequest(): PluginWorkspaceRequest {
  return useSyncExternalStore(subscribe, current, current);
}
