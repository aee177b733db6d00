// The state of one sync button: "idle", "busy", "done" or "error", the message shown beside it and
// the details of its tooltip. The flows write it; the button reads it. A message is shown until 12 s
// after it was last set (`messageSerial` tells one setting from the next).
export type SyncState = 'idle' | 'busy' | 'done' | 'error';

export interface SyncStatus {
  readonly state: SyncState;
  readonly message: string;
  readonly details: string;
  readonly messageSerial: number;
}

export interface SyncStatusStore {
  readonly get: () => SyncStatus;
  /** Changes the status; a new message counts as set again. */
  readonly set: (patch: Partial<Omit<SyncStatus, 'messageSerial'>>) => void;
  /** Clears the message, when it is still the one of `serial`. */
  readonly clearMessage: (serial: number) => void;
  readonly subscribe: (listener: () => void) => () => void;
}

/** How long a message stays beside its button. */
export const SYNC_MESSAGE_MS = 12_000;

export function createSyncStatusStore(): SyncStatusStore {
  let status: SyncStatus = { state: 'idle', message: '', details: '', messageSerial: 0 };
  const listeners = new Set<() => void>();
  const publish = (next: SyncStatus) => {
    status = next;
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => status,
    set: (patch) => publish({ ...status, ...patch, messageSerial: patch.message === undefined ? status.messageSerial : status.messageSerial + 1 }),
    clearMessage: (serial) => {
      if (serial === status.messageSerial && status.message !== '') publish({ ...status, message: '' });
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The page's two sync buttons. */
export const premiereSyncStatus = createSyncStatusStore();
export const afterEffectsSyncStatus = createSyncStatusStore();
