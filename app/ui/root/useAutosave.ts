import { useEffect, useRef, useState, type MutableRefObject } from 'react';
import { failureMessage } from '../../../pages/ground/bridge';
import type { ProjectDocument } from '../../../project/ui/model/document';

export type AutosaveStatus =
  | { readonly state: 'idle' }
  | { readonly state: 'saving' }
  | { readonly state: 'saved'; readonly path: string; readonly savedAt: string }
  | { readonly state: 'error'; readonly message: string };

export const AUTOSAVE_FALLBACK_MESSAGE = '自動存檔失敗。';
export const AUTOSAVE_MIN_SECONDS = 5;

export interface AutosaveSources {
  // Mirrors the root keeps current for handlers: the document, the dirty flag, the change counter.
  readonly project: MutableRefObject<ProjectDocument>;
  readonly dirty: MutableRefObject<boolean>;
  readonly changeCount: MutableRefObject<number>;
  readonly setDirty: (dirty: boolean) => void;
  readonly save: (project: ProjectDocument) => Promise<unknown>;
}

function savedRecord(reply: unknown): { path: string; savedAt: string } {
  const record = typeof reply === 'object' && reply !== null ? (reply as Record<string, unknown>) : {};
  return {
    path: typeof record.path === 'string' ? record.path : '',
    savedAt: typeof record.savedAt === 'string' ? record.savedAt : '',
  };
}

// Saves the project every max(5, interval) seconds while it has unsaved changes. A save that is still
// running makes the next tick skip; a save that finishes after further edits leaves the project dirty.
export function useAutosave(sources: AutosaveSources, settings: { readonly enabled: boolean; readonly intervalSeconds: number }, active: boolean): AutosaveStatus {
  const [status, setStatus] = useState<AutosaveStatus>({ state: 'idle' });
  const running = useRef(false);
  const latest = useRef(sources);
  latest.current = sources;

  useEffect(() => {
    if (!active || !settings.enabled) return undefined;
    const seconds = Math.max(AUTOSAVE_MIN_SECONDS, Number.isFinite(settings.intervalSeconds) ? settings.intervalSeconds : 0);
    const timer = setInterval(() => {
      const now = latest.current;
      if (!now.dirty.current || running.current) return;
      running.current = true;
      const noted = now.changeCount.current;
      setStatus({ state: 'saving' });
      now
        .save(now.project.current)
        .then(
          (reply) => {
            if (latest.current.changeCount.current === noted) latest.current.setDirty(false);
            setStatus({ state: 'saved', ...savedRecord(reply) });
          },
          (error: unknown) => setStatus({ state: 'error', message: failureMessage(error) || AUTOSAVE_FALLBACK_MESSAGE }),
        )
        .finally(() => {
          running.current = false;
        });
    }, seconds * 1000);
    return () => clearInterval(timer);
  }, [active, settings.enabled, settings.intervalSeconds]);

  return status;
}
