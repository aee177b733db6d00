// The editor page's hooks over the proxy queue and the cache limit: the queue follows the open
// document and records finished proxies in it; the cache is pruned whenever its limit is set.
import { useEffect, useRef, useState } from 'react';
import { createVideoProxy, enforceCacheLimit, isDesktopRuntime } from '../../../pages/ground/bridge/index.ts';
import type { DocumentStore } from '../state/documentStore.ts';
import { useStoreSelector } from '../state/useDocument.ts';
import { createCacheLimit, type CacheStatus } from './cacheLimit.ts';
import { applyProxyResult } from './proxyModel.ts';
import { createProxyQueue, type ProxyQueue } from './proxyQueue.ts';

export interface AutomaticProxies {
  /** What the queue is doing ('' when idle). */
  readonly status: string;
  readonly queue: ProxyQueue;
}

/**
 * Starts the automatic proxy queue for the open project of `store`. A finished proxy is recorded in
 * the document without an undo step (it only adds a derived file to the asset).
 */
export function useAutomaticProxies(store: DocumentStore, desktop: boolean = isDesktopRuntime()): AutomaticProxies {
  const [status, setStatus] = useState('');
  const desktopRef = useRef(desktop);
  desktopRef.current = desktop;
  const [queue] = useState(() =>
    createProxyQueue({
      createVideoProxy: (args) => createVideoProxy(args),
      desktop: () => desktopRef.current,
      currentDocument: () => store.getState().document,
      // A result that no longer fits changes nothing, and leaves the project clean.
      applyResult: (result) => store.dispatch({ type: 'edit', update: (latest) => applyProxyResult(latest, result) }),
      onStatus: setStatus,
      setTimer: (run, ms) => setTimeout(run, ms),
      clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
    }),
  );
  // The queue lives as long as the page: a job that finishes after the editor left is still recorded
  // in the document the page holds then (the result is checked against it).
  const id = useStoreSelector(store, (state) => state.document.id);
  const assets = useStoreSelector(store, (state) => state.document.assets);
  const projectRootPath = useStoreSelector(store, (state) => state.document.projectRootPath);
  useEffect(() => {
    queue.sync({ id, assets, projectRootPath, fps: store.getState().document.fps });
  }, [queue, id, assets, projectRootPath, store]);
  return { status, queue };
}

/** The cache status for the settings dialog, pruning the cache to every limit set. */
export function useCacheLimit(maxSizeGb: number, desktop: boolean = isDesktopRuntime()): CacheStatus {
  const desktopRef = useRef(desktop);
  desktopRef.current = desktop;
  const [status, setStatus] = useState<CacheStatus>({ state: 'loading' });
  const [limit] = useState(() => createCacheLimit({ enforceCacheLimit: (gb) => enforceCacheLimit(gb), desktop: () => desktopRef.current, onStatus: setStatus }));
  useEffect(() => () => limit.dispose(), [limit]);
  useEffect(() => {
    limit.setLimit(maxSizeGb);
  }, [limit, maxSizeGb, desktop]);
  return status;
}
