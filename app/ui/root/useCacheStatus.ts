import { useEffect, useRef, useState } from 'react';
import { failureMessage, getCacheStatus } from '../bridge';

export type CacheStatus = { readonly state: 'loading' } | { readonly state: 'ready'; readonly status: unknown } | { readonly state: 'error'; readonly message: string };

export const CACHE_OUTSIDE_DESKTOP_MESSAGE = '請在桌面版 App 中管理暫存區。';

// The media cache's status for the current size limit; an answer overtaken by a newer request is dropped.
export function useCacheStatus(maxSizeGb: number, desktop: boolean): CacheStatus {
  const [status, setStatus] = useState<CacheStatus>(desktop ? { state: 'loading' } : { state: 'error', message: CACHE_OUTSIDE_DESKTOP_MESSAGE });
  const request = useRef(0);
  useEffect(() => {
    if (!desktop) {
      setStatus({ state: 'error', message: CACHE_OUTSIDE_DESKTOP_MESSAGE });
      return;
    }
    const id = ++request.current;
    setStatus({ state: 'loading' });
    getCacheStatus(maxSizeGb).then(
      (answer) => id === request.current && setStatus({ state: 'ready', status: answer }),
      (error: unknown) => id === request.current && setStatus({ state: 'error', message: failureMessage(error) }),
    );
  }, [desktop, maxSizeGb]);
  return status;
}
