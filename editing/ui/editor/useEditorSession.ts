// The editor session over the page's document store: the session edits the store directly, and
// what draws from the session subscribes to it (`useSessionRevision`, `useSessionValue`) instead of
// being handed its state by the root.
import { useRef, useState, useSyncExternalStore } from 'react';
import type { StatusTone } from '../timeline/commands/index.ts';
import type { DocumentStore } from '../../../project/ui/state/documentStore.ts';
import { editorCaptionServices } from './captionServices.ts';
import { createEditorSession, type EditorSession } from './editorSession.ts';

/** Where the session's status messages go: the page's one status line. */
export type SessionStatusSink = (tone: StatusTone, message: string) => void;

/** The page's one editor session over `store`, made once; its status messages go to `onStatus`. */
export function useEditorSession(store: DocumentStore, onStatus?: SessionStatusSink, actionKey?: (action: string) => string): EditorSession {
  const statusRef = useRef(onStatus);
  statusRef.current = onStatus;
  const keyRef = useRef(actionKey);
  keyRef.current = actionKey;
  const [session] = useState(() => {
    const made: EditorSession = createEditorSession(store, {
      now: () => Date.now(),
      captions: editorCaptionServices,
      actionKey: (action) => keyRef.current?.(action) ?? '',
      changed: () => {
        const { state } = made;
        // Each report goes to the status line once; the same message reported again shows again.
        if (state.statusMessage !== '' && statusRef.current) {
          const { statusTone, statusMessage } = state;
          state.statusMessage = '';
          statusRef.current(statusTone, statusMessage);
        }
      },
    });
    return made;
  });
  return session;
}

/** Counts the session's changes; a component drawn from the session draws again when it changes. */
export function useSessionRevision(session: EditorSession): number {
  return useSyncExternalStore(session.subscribe, session.revision, session.revision);
}

/**
 * What `selector` reads of the session, read again after each of its changes. The value must stay
 * the same object while what it reads does not change (a field, a count, a joined text).
 */
export function useSessionValue<T>(session: EditorSession, selector: (session: EditorSession) => T): T {
  const read = () => selector(session);
  return useSyncExternalStore(session.subscribe, read, read);
}

/** How often, while the program plays, a panel that follows the playhead draws again. */
export const PLAYING_PLAYHEAD_INTERVAL_MS = 250;

/**
 * The session's playhead frame for panels that show what lies under it (the inspector's values):
 * paused, every change; while the program plays, at most one change per `intervalMs`, so such a
 * panel does not draw again for every frame played.
 */
export function usePanelPlayheadFrame(session: EditorSession, intervalMs = PLAYING_PLAYHEAD_INTERVAL_MS): number {
  const held = useRef({ frame: session.state.playheadFrame, at: 0 });
  const read = () => {
    const frame = session.state.playheadFrame;
    const last = held.current;
    if (frame === last.frame) return frame;
    const now = performance.now();
    if (session.view.isPlaying && now - last.at < intervalMs) return last.frame;
    held.current = { frame, at: now };
    return frame;
  };
  return useSyncExternalStore(session.subscribe, read, read);
}
