// Downloadable models as a tool sees them: the service's list narrowed to the tool's resources, read
// again every 700 ms while any of them downloads, and the note that asks for a missing model with its
// size, the download's progress or a button, and the first failure's reason.
import { useEffect, useState } from 'react';
import { downloadResource, listResources, type ResourceEntry } from './audioJobs.ts';

/** Size text: GB with two decimals from 2^30 bytes, MB with one from 2^20, else whole KB. */
export function resourceSizeText(bytes: number): string {
  if (bytes >= 2 ** 30) return `${(bytes / 2 ** 30).toFixed(2)} GB`;
  if (bytes >= 2 ** 20) return `${(bytes / 2 ** 20).toFixed(1)} MB`;
  return `${Math.max(0, Math.round(bytes / 1024))} KB`;
}

export interface ToolResources {
  /** The tool's resources; none until the list is read. */
  readonly list: readonly ResourceEntry[] | undefined;
  /** Every resource the tool needs is installed. */
  readonly ready: boolean;
  readonly refresh: () => void;
}

export function useResources(ids: readonly string[] | undefined): ToolResources {
  const [list, setList] = useState<readonly ResourceEntry[]>();
  const [tick, setTick] = useState(0);
  useEffect(() => {
    if (!ids) return;
    let alive = true;
    listResources()
      .then((all) => alive && setList(all.filter((entry) => ids.includes(entry.id))))
      .catch(() => alive && setList([]));
    return () => {
      alive = false;
    };
  }, [ids, tick]);
  useEffect(() => {
    if (!list?.some((entry) => entry.status === 'downloading')) return;
    const timer = setTimeout(() => setTick((value) => value + 1), 700);
    return () => clearTimeout(timer);
  }, [list]);
  const ready = !ids || (list !== undefined && list.length === ids.length && list.every((entry) => entry.status === 'installed'));
  return { list, ready, refresh: () => setTick((value) => value + 1) };
}

/** "要先下載…（size）。" with the progress or the download button, while a needed model is missing. */
export function ModelDownloadNote({ resources, prefix, className }: { readonly resources: ToolResources; readonly prefix: string; readonly className: string }) {
  const { list } = resources;
  if (!list || resources.ready) return null;
  const missing = list.filter((entry) => entry.status !== 'installed');
  const total = missing.reduce((sum, entry) => sum + entry.bytes, 0);
  const received = missing.reduce((sum, entry) => sum + entry.receivedBytes, 0);
  const downloading = missing.some((entry) => entry.status === 'downloading');
  return (
    <p className={className}>
      {prefix}
      {resourceSizeText(total)}）。
      {downloading ? (
        ` 下載中 ${Math.floor((received / Math.max(1, total)) * 100)}%`
      ) : (
        <button
          type="button"
          onClick={() => {
            void Promise.allSettled(missing.map((entry) => downloadResource(entry.id))).then(resources.refresh);
          }}
        >
          下載
        </button>
      )}
      {list.find((entry) => entry.status === 'failed')?.error ?? ''}
    </p>
  );
}
