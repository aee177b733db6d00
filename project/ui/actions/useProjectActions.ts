// The project actions as the editor's root holds them: the one import status and message line,
// the replacement step, and the project files handed to the editor by the desktop shell (at
// start-up or by a second launch), opened with the same question about unsaved changes.
import { useEffect, useMemo, useRef, useState } from 'react';
import * as bridge from '../../../pages/ground/bridge';
import { emitEvent, takePendingProjectOpenFiles, useDesktopEvent } from '../../../pages/ground/bridge';
import type { DocumentStore } from '../state/documentStore';
import { normalizeProjectDocument, type ProjectDocument } from '../model/document';
import { createProjectActions, type ImportStatus, type ProjectActionHost, type ProjectActions, type ProjectCommands } from './projectActions';
import { confirmSavePrompt, type SavePromptRequest } from './savePrompt';

export interface ProjectStatus {
  readonly status: ImportStatus;
  readonly message: string;
}

export interface ProjectActionHooks {
  /** Selection and monitors go back to their start when another document is opened. */
  readonly resetView?: () => void;
  readonly showImportedAsset?: (assetId: string) => void;
  readonly commands?: ProjectCommands;
  readonly ask?: (request: SavePromptRequest) => Promise<string>;
  /** Takes and listens for the files handed over by the shell. */
  readonly desktop: boolean;
  /** The symbols of an action's key as its record holds it, for the messages that name it. */
  readonly actionKey?: (action: string) => string;
}

export interface ProjectActionsApi extends ProjectActions {
  readonly status: ProjectStatus;
  readonly setStatus: (status: ImportStatus, message: string) => void;
  /** The replacement step of opening a project, for a whole document handed over by the command bus. */
  readonly replaceProject: (document: unknown) => ProjectDocument;
}

export const PROJECT_FILE_OPEN_PENDING_EVENT = 'project-file-open-pending';
/** The page tells the core whether the project has unsaved changes; the core then asks before quitting. */
export const PROJECT_UNSAVED_CHANGED_EVENT = 'project-unsaved-changed';
export const APP_QUIT_REQUESTED_EVENT = 'app-quit-requested';
export const APP_QUIT_CONFIRMED_EVENT = 'app-quit-confirmed';

export function useProjectActions(store: DocumentStore, hooks: ProjectActionHooks): ProjectActionsApi {
  const [status, setStatusState] = useState<ProjectStatus>({ status: 'idle', message: '' });
  const latest = useRef({ store, hooks });
  latest.current = { store, hooks };

  const actions = useMemo(() => {
    const setStatus = (next: ImportStatus, message: string) => setStatusState({ status: next, message });
    const host: ProjectActionHost = {
      current: () => latest.current.store.getState().document,
      isDirty: () => latest.current.store.getState().dirty,
      replacementCount: () => latest.current.store.getState().replacements,
      replaceProject(document) {
        const { store: now, hooks: callbacks } = latest.current;
        // The store starts the document clean and without undo steps.
        now.dispatch({ type: 'replace', document: normalizeProjectDocument(document) });
        callbacks.resetView?.();
        setStatus('idle', '');
        return now.getState().document;
      },
      takeOverSaved(document) {
        latest.current.store.dispatch({ type: 'take-over-saved', document: normalizeProjectDocument(document) });
      },
      updateProject: (document) => latest.current.store.dispatch({ type: 'edit', update: document }),
      setStatus,
      showImportedAsset: (assetId) => latest.current.hooks.showImportedAsset?.(assetId),
      actionKey: (action) => latest.current.hooks.actionKey?.(action) ?? '',
    };
    const commands = hooks.commands ?? bridge;
    return {
      ...createProjectActions(host, commands, { ask: (request) => (latest.current.hooks.ask ?? confirmSavePrompt)(request) }),
      setStatus,
      replaceProject: host.replaceProject,
    };
    // The actions read the latest state through the ref; they are made once.
  }, []);

  // Files handed over by the shell: taken once the page is ready and again on every notice; the last one opens.
  const takePending = useRef<() => Promise<void>>(async () => undefined);
  takePending.current = async () => {
    if (!hooks.desktop) return;
    try {
      const paths = await takePendingProjectOpenFiles();
      const last = paths[paths.length - 1];
      if (last) await actions.openProjectFromFileManager(last);
    } catch (error) {
      actions.setStatus('error', bridge.failureMessage(error));
    }
  };
  useEffect(() => {
    void takePending.current();
  }, [hooks.desktop]);
  useDesktopEvent(PROJECT_FILE_OPEN_PENDING_EVENT, () => void takePending.current());

  // The core holds the window's closing while the project has unsaved changes, and asks here.
  useEffect(() => {
    if (!hooks.desktop) return undefined;
    let reported: boolean | null = null;
    const report = () => {
      const dirty = store.getState().dirty;
      if (dirty === reported) return;
      reported = dirty;
      void emitEvent(PROJECT_UNSAVED_CHANGED_EVENT, dirty);
    };
    report();
    const stop = store.subscribe(report);
    return () => {
      stop();
      void emitEvent(PROJECT_UNSAVED_CHANGED_EVENT, false);
    };
  }, [store, hooks.desktop]);
  const quitAsked = useRef(false);
  useDesktopEvent(APP_QUIT_REQUESTED_EVENT, () => {
    // One question at a time: a second close while it is open adds nothing.
    if (quitAsked.current) return;
    quitAsked.current = true;
    void actions
      .confirmQuit()
      .then((quit) => (quit ? emitEvent(APP_QUIT_CONFIRMED_EVENT) : undefined))
      .finally(() => {
        quitAsked.current = false;
      });
  });

  return { ...actions, status };
}
