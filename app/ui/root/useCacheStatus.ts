import { useCacheLimit } from '../../../project/ui/proxies/useAutomaticProxies';

export { CACHE_OUTSIDE_DESKTOP_MESSAGE, type CacheStatus } from '../../../project/ui/proxies/cacheLimit';

// The media cache's status for the current size limit: the cache is pruned to every limit set (and
// when the page starts); an answer overtaken by a newer limit is dropped.
export function useCacheStatus(maxSizeGb: number, desktop: boolean) {
  return useCacheLimit(maxSizeGb, desktop);
}
