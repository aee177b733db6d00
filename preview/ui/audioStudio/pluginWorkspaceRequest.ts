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

/** The window event that asks the workspace for a view; its detail is the request without the nonce. */
export const PLUGIN_WORKSPACE_EVENT = 'korvel:plugin-workspace';
const VIEWS: ReadonlySet<string> = new Set(['applied', 'all', 'manage', 'audio']);

function take(detail: Omit<PluginWorkspaceRequest, 'nonce'>): void {
  latest = { ...detail, nonce: latest.nonce + 1 };
  for (const listener of listeners) listener();
}

// The window event is how other page parts ask for a view; the workspace listens for it once.
function listenToWindow(): void {
  if (typeof window === 'undefined' || typeof window.addEventListener !== 'function') return;
  window.addEventListener(PLUGIN_WORKSPACE_EVENT, (event) => {
    const detail = (event as CustomEvent<unknown>).detail as { view?: unknown; pluginId?: unknown } | null;
    const view = typeof detail?.view === 'string' && VIEWS.has(detail.view) ? (detail.view as PluginWorkspaceRequest['view']) : 'applied';
    take({ view, ...(typeof detail?.pluginId === 'string' ? { pluginId: detail.pluginId } : {}) });
  });
}
listenToWindow();

/** Asks the plug-in workspace to show a view. */
export function openPluginWorkspace(detail: Omit<PluginWorkspaceRequest, 'nonce'> = { view: 'applied' }): void {
  take(detail);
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
