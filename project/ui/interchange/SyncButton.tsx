// A sync button of the timeline toolbar with its status beside it: "同步中…" and disabled while its
// flow runs, the flow's details as its tooltip, and the latest message, which goes away 12 s after
// it was set (the timer ends with the button).
import { useEffect, useSyncExternalStore } from 'react';
import { SYNC_MESSAGE_MS, type SyncStatusStore } from './syncStatus.ts';
import './SyncButton.css';

export interface SyncButtonProps {
  readonly status: SyncStatusStore;
  /** The button's text while no sync runs. */
  readonly text: string;
  /** The tooltip while the flow has no details. */
  readonly hint: string;
  readonly onSync: () => void;
}

export const PREMIERE_SYNC_BUTTON = {
  text: '⇄ 同步 Pr',
  hint: '把目前的序列同步到 Premiere（需要先開 Premiere 和「柯維字卡工作室」面板）。再按一次會更新同一個序列',
} as const;

export const AFTER_EFFECTS_SYNC_BUTTON = {
  text: '⇄ 同步 AE',
  hint: '把目前的序列送到 After Effects，建一個新的合成（要先打開 AE）。每按一次就多一個合成，舊的會保留',
} as const;

export function SyncButton({ status, text, hint, onSync }: SyncButtonProps) {
  const { state, message, details, messageSerial } = useSyncExternalStore(status.subscribe, status.get);
  useEffect(() => {
    if (message === '') return;
    const timer = setTimeout(() => status.clearMessage(messageSerial), SYNC_MESSAGE_MS);
    return () => clearTimeout(timer);
  }, [status, message, messageSerial]);
  const busy = state === 'busy';
  return (
    <>
      <button type="button" className="timeline-tool-button timeline-sync-button" title={details || hint} disabled={busy} onClick={onSync}>
        {busy ? '同步中…' : text}
      </button>
      <span role="status" className={`timeline-sync-status is-${state}`} title={details || undefined}>
        {message}
      </span>
    </>
  );
}
