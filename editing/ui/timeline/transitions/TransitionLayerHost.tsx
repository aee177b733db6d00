// What the transition layers of the timeline's video rows share: the document, the edits (through the
// action registry) and the one settings menu that can be open. Opening the menu starts a timeline
// transaction; confirming makes the visit one undo step, cancelling puts the transition back and
// leaves the history as it was. Opening another bar's menu cancels the first.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { ClipTransition } from '../../../../project/ui/model/clipParts.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { assetMediaFrames, resolveTransitions, type TransitionEdge, type TransitionProject } from '../../../../project/ui/model/transitionPairing.ts';
import { loadTransitionPlugins, useTransitionCatalogue } from '../../../../preview/ui/plugins/transitionCatalogue.ts';
import type { TimelineTransaction } from '../history/timelineHistory.ts';
import type { EditorSession } from '../../editor/editorSession.ts';
import { clearTransitionThumbnails } from './TransitionPicker.tsx';
import { TransitionMenu, type MenuCloseMode } from './TransitionMenu.tsx';
import { APPLY_TRANSITION_TO_TRACK, SET_TRANSITION } from './transitionActions.ts';

export interface TransitionOwner {
  readonly clipId: string;
  readonly edge: TransitionEdge;
}

export interface TransitionLayerApi {
  readonly project: TransitionProject;
  readonly fps: number;
  readonly openOwner: TransitionOwner | null;
  readonly pluginName: (type: string) => string | undefined;
  /** Why the plug-in of a transition type failed to load; nothing when it loaded or is unknown. */
  readonly pluginError: (type: string) => string | undefined;
  setTransition(clipId: string, transition: ClipTransition | undefined, edge: TransitionEdge): void;
  toggleMenu(owner: TransitionOwner, anchor: DOMRect): void;
}

const TransitionLayerContext = createContext<TransitionLayerApi | null>(null);

export const useTransitionLayer = (): TransitionLayerApi | null => useContext(TransitionLayerContext);

const sameOwner = (a: TransitionOwner | null, b: TransitionOwner | null) => a !== null && b !== null && a.clipId === b.clipId && a.edge === b.edge;

export function ownerTransition(clips: readonly Clip[], owner: TransitionOwner): ClipTransition | undefined {
  const clip = clips.find((candidate) => candidate.id === owner.clipId);
  return owner.edge === 'out' ? (clip?.transitionOut as ClipTransition | undefined) : clip?.transition;
}

interface OpenMenu {
  readonly owner: TransitionOwner;
  readonly anchor: DOMRect;
  readonly remembered: string;
  readonly transaction: TimelineTransaction;
}

export function TransitionLayerHost({
  session,
  run,
  children,
}: {
  readonly session: EditorSession;
  readonly run: (id: string, args?: Readonly<Record<string, unknown>>) => void;
  readonly children: ReactNode;
}) {
  const document = session.state.document;
  const fps = document.fps > 0 ? document.fps : 30;
  const catalogue = useTransitionCatalogue();
  const [open, setOpen] = useState<OpenMenu | null>(null);
  const openRef = useRef<OpenMenu | null>(null);

  // The dispatcher's function changes with every draw; the menu's callbacks must not.
  const runRef = useRef(run);
  runRef.current = run;
  const setTransition = useCallback(
    (clipId: string, transition: ClipTransition | undefined, edge: TransitionEdge) =>
      runRef.current(SET_TRANSITION, { clipId, edge, ...(transition ? { transition } : {}) }),
    [],
  );

  const close = useCallback(
    (mode: MenuCloseMode) => {
      const current = openRef.current;
      if (!current) return;
      openRef.current = null;
      setOpen(null);
      if (mode === 'cancel') {
        const now = ownerTransition(session.state.document.clips, current.owner);
        if (JSON.stringify(now ?? null) !== current.remembered) {
          setTransition(current.owner.clipId, JSON.parse(current.remembered) as ClipTransition | undefined, current.owner.edge);
        }
      }
      session.timeline.endTimelineTransaction(current.transaction, mode);
    },
    [session, setTransition],
  );

  const toggleMenu = useCallback(
    (owner: TransitionOwner, anchor: DOMRect) => {
      const wasOpen = openRef.current;
      if (wasOpen) close('cancel');
      if (sameOwner(wasOpen?.owner ?? null, owner)) return;
      const remembered = JSON.stringify(ownerTransition(session.state.document.clips, owner) ?? null);
      const menu: OpenMenu = { owner, anchor, remembered, transaction: session.timeline.beginTimelineTransaction() };
      openRef.current = menu;
      setOpen(menu);
    },
    [close, session],
  );

  // The layer going away confirms what the menu changed.
  useEffect(() => () => close('commit'), [close]);

  const byType = useMemo(() => new Map(catalogue.plugins.map((entry) => [entry.id, entry])), [catalogue.plugins]);
  const api = useMemo<TransitionLayerApi>(
    () => ({
      project: document,
      fps,
      openOwner: open?.owner ?? null,
      pluginName: (type) => byType.get(type)?.name,
      pluginError: (type) => {
        const entry = byType.get(type);
        return entry && !entry.ok ? (entry.error ?? '') : undefined;
      },
      setTransition,
      toggleMenu,
    }),
    [document, fps, open, byType, setTransition, toggleMenu],
  );

  let menu: ReactNode = null;
  if (open) {
    const transition = ownerTransition(document.clips, open.owner);
    const owned = document.clips.find((clip) => clip.id === open.owner.clipId);
    const trackProject: TransitionProject = { ...document, clips: document.clips.filter((clip) => clip.trackId === owned?.trackId) };
    const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
    const placement = transition
      ? resolveTransitions(trackProject, { mediaFramesOf: (clip) => assetMediaFrames(assets.get(clip.assetId), fps) }).find((candidate) =>
          open.owner.edge === 'out'
            ? candidate.type === 'out' && candidate.clip.id === open.owner.clipId
            : candidate.type !== 'out' && ('incoming' in candidate ? candidate.incoming.id : candidate.clip.id) === open.owner.clipId,
        )
      : undefined;
    if (transition && placement) {
      const cut = placement.type === 'pair' || placement.type === 'split';
      menu = (
        <TransitionMenu
          anchor={open.anchor}
          placement={placement}
          transition={transition}
          project={trackProject}
          entries={catalogue.plugins}
          fps={fps}
          onClose={close}
          onChange={(next) => setTransition(open.owner.clipId, next, open.owner.edge)}
          onApplyToTrack={cut && owned ? (next) => runRef.current(APPLY_TRANSITION_TO_TRACK, { trackId: owned.trackId, transition: next }) : undefined}
          onReload={() => {
            clearTransitionThumbnails();
            void loadTransitionPlugins(true);
          }}
        />
      );
    }
  }
  // A transition removed while its menu is open ends the visit as confirmed.
  useEffect(() => {
    if (open && !ownerTransition(document.clips, open.owner)) close('commit');
  }, [open, document.clips, close]);

  return (
    <TransitionLayerContext.Provider value={api}>
      {children}
      {menu}
    </TransitionLayerContext.Provider>
  );
}
