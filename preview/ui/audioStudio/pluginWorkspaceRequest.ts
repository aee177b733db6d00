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

let listening = false;
function listenToWindow(): boolean {
  if (typeof window === 'undefined' || typeof window.addEventListener !== 'function') return false;
  if (!listening) {
    listening = true;
    window.addEventListener(PLUGIN_WORKSPACE_EVENT, (event) => {
      const detail = (event as CustomEvent<unknown>).detail as { view?: unknown; pluginId?: unknown } | null;
      const view = typeof detail?.view === 'string' && VIEWS.has(detail.view) ? (detail.view as PluginWorkspaceRequest['view']) : 'applied';
      take({ view, ...(typeof detail?.pluginId === 'string' ? { pluginId: detail.pluginId } : {}) });
    });
  }
  return true;
}
listenToWindow();

/** Asks the plug-in workspace to show a view, through the window event so every page part hears it. */
export function openPluginWorkspace(detail: Omit<PluginWorkspaceRequest, 'nonce'> = { view: 'applied' }): void {
  if (listenToWindow()) window.dispatchEvent(new CustomEvent(PLUGIN_WORKSPACE_EVENT, { detail }));
  else take(detail);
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
