// Requests to open the plug-in workspace on a view (the sound studio, possibly on one of its tools),
// sent as the window event "korvel:plugin-workspace". The last request is kept, so a panel that
// appears because of it still reads it.
import { useEffect, useState } from 'react';

export const PLUGIN_WORKSPACE_EVENT = 'korvel:plugin-workspace';

export interface PluginWorkspaceRequest {
  readonly view: 'applied' | 'all' | 'manage' | 'audio';
  readonly pluginId?: string;
  readonly nonce: number;
}

let latest: PluginWorkspaceRequest = { view: 'applied', nonce: 0 };

/** Asks the plug-in workspace to show a view. */
export function openPluginWorkspace(detail: Omit<PluginWorkspaceRequest, 'nonce'> = { view: 'applied' }): void {
  latest = { ...detail, nonce: latest.nonce + 1 };
  window.dispatchEvent(new CustomEvent(PLUGIN_WORKSPACE_EVENT, { detail: latest }));
}

/** The workspace's current request: the last one made, then each new one. */
export function usePluginWorkspaceRequest(): PluginWorkspaceRequest {
  const [request, setRequest] = useState(latest);
  useEffect(() => {
    const take = () => setRequest(latest);
    take();
    window.addEventListener(PLUGIN_WORKSPACE_EVENT, take);
    return () => window.removeEventListener(PLUGIN_WORKSPACE_EVENT, take);
  }, []);
  return request;
}
