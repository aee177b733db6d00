// Keeps the render service's plug-in preview cache in step with the project: 600 ms after the
// chunks change they are asked for (nearest the playhead first), their progress is polled every
// second while any waits (3 s after a failed poll), and a playhead move while chunks wait asks
// again 800 ms later so the service renders near the playhead first. A failed request waits for the
// next change (of the chunks, or of the service becoming reachable). The summary per clip is
// answered and published to the page-wide status store.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { fetchLocalService, jsonPost, localServiceReach, readJsonOrNull, subscribeLocalServiceReach } from '../../../pages/ground/bridge/localService.ts';
import { RENDER_SERVICE_ORIGIN } from '../../../pages/ground/service/renderServiceOrigin.ts';
import { SERVICE_ROUTES } from '../../../runtime/scripts/service-routes.mjs';
import type { EffectPluginInfo } from '../plan/planOptions.ts';
import {
  execPluginsById,
  pluginPreviewCacheItems,
  summarizePluginPreviewChunks,
  type CacheDocument,
  type PluginPreviewEntry,
  type PluginPreviewStatus,
} from './model/pluginPreviewCache.ts';
import { setPluginPreviewStatuses } from './pluginPreviewStatus.ts';

export const FIRST_REQUEST_MS = 600;
export const POLL_MS = 1000;
export const POLL_RETRY_MS = 3000;
export const PLAYHEAD_REQUEST_MS = 800;

type Entries = { readonly [chunkId: string]: PluginPreviewEntry };

const waiting = (entries: Entries) => Object.values(entries).some((entry) => entry.status === 'queued' || entry.status === 'running');
const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

async function postSync(items: unknown): Promise<Entries> {
  const response = await fetchLocalService(`${RENDER_SERVICE_ORIGIN}${SERVICE_ROUTES.pluginPreviewSync}`, jsonPost({ items }));
  const reply = await readJsonOrNull(response);
  if (!response.ok || !isRecord(reply) || !isRecord(reply.items)) throw new Error('plug-in preview sync failed');
  return reply.items as Entries;
}

async function fetchStatus(keys: readonly string[]): Promise<{ readonly [key: string]: PluginPreviewEntry }> {
  const response = await fetchLocalService(`${RENDER_SERVICE_ORIGIN}${SERVICE_ROUTES.pluginPreviewStatus}?keys=${encodeURIComponent(keys.join(','))}`);
  const reply = await readJsonOrNull(response);
  if (!response.ok || !isRecord(reply) || !isRecord(reply.entries)) throw new Error('plug-in preview status failed');
  return reply.entries as { readonly [key: string]: PluginPreviewEntry };
}

export function usePluginPreviewCache(
  project: CacheDocument,
  playheadFrame: number,
  execPlugins: readonly EffectPluginInfo[],
  enabled = true,
): { readonly [clipId: string]: PluginPreviewStatus } {
  const signature = useMemo(() => (enabled ? JSON.stringify(pluginPreviewCacheItems(project, 0, execPlugins)) : ''), [enabled, project, execPlugins]);
  const [stored, setStored] = useState<{ signature: string; entries: Entries }>({ signature: '', entries: {} });
  const latest = useRef({ project, playheadFrame, execPlugins });
  latest.current = { project, playheadFrame, execPlugins };
  const entriesRef = useRef<Entries>({});
  // A service that comes up (or back) after a failed request is a change too: the editor may show
  // the project before the service it starts is listening.
  const reachable = useSyncExternalStore(subscribeLocalServiceReach, localServiceReach, localServiceReach) === 'reachable';

  useEffect(() => {
    entriesRef.current = {};
    if (!enabled || signature === '[]') {
      setStored({ signature, entries: {} });
      return undefined;
    }
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const store = (entries: Entries) => {
      entriesRef.current = entries;
      setStored({ signature, entries });
    };
    const poll = () => {
      timer = setTimeout(async () => {
        const current = entriesRef.current;
        const keys = [...new Set(Object.values(current).map((entry) => entry.key))];
        try {
          const answer = await fetchStatus(keys);
          if (!live) return;
          const next: Record<string, PluginPreviewEntry> = {};
          for (const [chunkId, entry] of Object.entries(current)) if (answer[entry.key]) next[chunkId] = answer[entry.key];
          store(next);
          if (waiting(next)) poll();
        } catch {
          if (!live) return;
          timer = setTimeout(poll, POLL_RETRY_MS - POLL_MS);
        }
      }, POLL_MS);
    };
    timer = setTimeout(async () => {
      const { project: now, playheadFrame: playhead, execPlugins: plugins } = latest.current;
      try {
        const entries = await postSync(pluginPreviewCacheItems(now, playhead, plugins));
        if (!live) return;
        store(entries);
        if (waiting(entries)) poll();
      } catch {
        // A failed sync waits for the next change.
      }
    }, FIRST_REQUEST_MS);
    return () => {
      live = false;
      if (timer) clearTimeout(timer);
    };
  }, [signature, enabled, reachable]);

  // The playhead moved while chunks wait: ask again in the new order, answer and failures ignored.
  useEffect(() => {
    if (!enabled || !Object.values(entriesRef.current).some((entry) => entry.status === 'queued')) return undefined;
    const timer = setTimeout(() => {
      const { project: now, playheadFrame: playhead, execPlugins: plugins } = latest.current;
      void postSync(pluginPreviewCacheItems(now, playhead, plugins)).catch(() => undefined);
    }, PLAYHEAD_REQUEST_MS);
    return () => clearTimeout(timer);
  }, [playheadFrame, enabled]);

  const summary = useMemo(() => (stored.signature === signature ? summarizePluginPreviewChunks(stored.entries) : {}), [stored, signature]);
  useEffect(() => setPluginPreviewStatuses(summary), [summary]);
  return summary;
}

/**
 * What the monitor's plan writer needs of exec plug-ins: the scanned plug-ins by id and the clips'
 * rendered chunks, kept in step while the monitor shows `project`.
 */
export function useExecPluginPlanOptions(
  project: CacheDocument,
  playheadFrame: number,
  execPlugins: readonly EffectPluginInfo[],
): { readonly effectPlugins: { readonly [pluginId: string]: EffectPluginInfo }; readonly pluginPreviewFiles: { readonly [clipId: string]: PluginPreviewStatus } } {
  const pluginPreviewFiles = usePluginPreviewCache(project, playheadFrame, execPlugins);
  const effectPlugins = useMemo(() => execPluginsById(execPlugins), [execPlugins]);
  return useMemo(() => ({ effectPlugins, pluginPreviewFiles }), [effectPlugins, pluginPreviewFiles]);
}
