// Keeps the open project's own text style presets and the local service's copy in step while a
// page edits the project: a pull for each project opened, whenever the window gains focus and
// whenever the page becomes visible again; an upload after each change of the list once in step.
import { useEffect, useMemo, useRef } from 'react';
import { fetchTextStyles, replaceTextStyles } from '../../../../project/ui/objectLibrary/index.ts';
import { createMyTextStylesSync, listText, userPresetsOf, type MyTextStylesClient, type MyTextStylesSync, type SyncedProject } from './myTextStylesSync.ts';

/** The local service's object library. */
export const serviceTextStylesClient: MyTextStylesClient = {
  fetchStyles: () => fetchTextStyles(),
  replaceStyles: (styles) => replaceTextStyles(styles),
};

export interface MyTextStylesSyncOptions {
  /** Off: nothing is read or sent (a page without the service). */
  readonly enabled?: boolean;
  readonly client?: MyTextStylesClient;
}

/** Runs for the open project of a page; `setProject` takes a function from the current project to the next. */
export function useMyTextStylesSync<P extends SyncedProject>(
  project: P,
  setProject: (update: (current: P) => P) => void,
  { enabled = true, client = serviceTextStylesClient }: MyTextStylesSyncOptions = {},
): void {
  const projectRef = useRef(project);
  projectRef.current = project;
  const setProjectRef = useRef(setProject);
  setProjectRef.current = setProject;
  const syncRef = useRef<MyTextStylesSync | undefined>(undefined);

  useEffect(() => {
    if (!enabled) return;
    // The sync reads the project it just handed over at once, not only after the page drew it:
    // an upload that ends before then must not take the older list for a change.
    const host = {
      currentProject: () => projectRef.current,
      setProject: (update: (current: P) => P) => {
        projectRef.current = update(projectRef.current);
        setProjectRef.current(update);
      },
    };
    const sync = createMyTextStylesSync<P>(host, client);
    syncRef.current = sync;
    const pull = () => void sync.pull();
    const visible = () => {
      if (document.visibilityState === 'visible') pull();
    };
    window.addEventListener('focus', pull);
    document.addEventListener('visibilitychange', visible);
    return () => {
      window.removeEventListener('focus', pull);
      document.removeEventListener('visibilitychange', visible);
      sync.dispose();
      syncRef.current = undefined;
    };
  }, [enabled, client]);

  // Each project opened starts out of step and is compared with the service first.
  useEffect(() => {
    syncRef.current?.projectOpened();
    void syncRef.current?.pull();
  }, [enabled, client, project.id]);

  const library = project.softwareSettings.textPresets;
  const localText = useMemo(() => listText(userPresetsOf(library)), [library]);
  useEffect(() => {
    syncRef.current?.localChanged();
  }, [enabled, client, localText]);
}
