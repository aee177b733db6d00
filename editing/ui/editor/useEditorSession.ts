// The editor session bound to the root's project state: edits committed by the session go through the
// root's project setter, and a document the root installs otherwise (open, recovery) replaces the
// session's, with a fresh history and selection when it is another project.
import { useEffect, useReducer, useRef } from 'react';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import type { StatusTone } from '../timeline/commands/index.ts';
import { EMPTY_TIMELINE_HISTORY } from '../timeline/history/timelineHistory.ts';
import { createEditorSession, type EditorSession } from './editorSession.ts';

export interface SessionProjectState {
  readonly project: ProjectDocument;
  readonly projectRef: { current: ProjectDocument };
  readonly setProject: (document: ProjectDocument) => void;
}

/** Where the session's status messages go: the page's one status line. */
export type SessionStatusSink = (tone: StatusTone, message: string) => void;

/** The session and a count of its changes, so what draws from it can redraw when it changes. */
export interface EditorSessionBinding {
  readonly session: EditorSession;
  readonly revision: number;
}

export function useEditorSession({ project, projectRef, setProject }: SessionProjectState, onStatus?: SessionStatusSink): EditorSessionBinding {
  const [revision, redraw] = useReducer((count: number) => count + 1, 0);
  const sessionRef = useRef<EditorSession | null>(null);
  const setProjectRef = useRef(setProject);
  setProjectRef.current = setProject;
  const statusRef = useRef(onStatus);
  statusRef.current = onStatus;
  if (sessionRef.current === null) {
    const session: EditorSession = createEditorSession(projectRef.current, {
      now: () => Date.now(),
      changed: () => {
        const { state } = session;
        if (state.document !== projectRef.current) {
          setProjectRef.current(state.document);
          // The root's setter normalises; the session continues from the document the root holds.
          state.document = projectRef.current;
        }
        // Each report goes to the status line once; the same message reported again shows again.
        if (state.statusMessage !== '' && statusRef.current) {
          const { statusTone, statusMessage } = state;
          state.statusMessage = '';
          statusRef.current(statusTone, statusMessage);
        }
        redraw();
      },
    });
    sessionRef.current = session;
  }
  const session = sessionRef.current;

  useEffect(() => {
    const { state } = session;
    if (state.document === project) return;
    const another = state.document.id !== project.id;
    state.document = project;
    if (another) {
      state.history = EMPTY_TIMELINE_HISTORY;
      state.mergeMarker = null;
      state.selectedClipId = '';
      state.selectedClipIds = [];
      state.selectedGap = undefined;
      state.playheadFrame = 0;
    }
    redraw();
  }, [project, session]);

  return { session, revision };
}
