// What the project side brings to the editor's root: the project actions with their status line,
// the recovery dialog, file-manager drops into the media bin, and the media bin's panel.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { EventSubscriptions, listenEvent } from '../../pages/ground/bridge';
import { sendDiagnostic } from '../../pages/ground/app/diagnostics';
import { normalizeProjectDocument, stampUpdatedAt, type ProjectDocument } from './model/document';
import type { Asset } from './model/assets';
import { createDropStream, type DragInput } from './drops/dropStream';
import { useProjectActions, type ProjectActionsApi } from './actions/useProjectActions';
import type { TimelineDropServices } from './actions/projectActions';
import type { DropEditMode, DropTarget } from './drops/timelinePlacement';
import type { ProjectActionServices } from '../../editing/ui/actions/types';
import type { DocumentStore } from './state/documentStore';
import { useStoreSelector } from './state/useDocument';
import { applySolidBackground, createSolidAsset, ensureSolidAsset, type DocumentEdit } from './actions/documentActions';
import { MediaBin, type MediaBinProps } from './mediaBin/components/MediaBin';
import { ensureAiGenAsset, type AiGenEntry } from './mediaBin/model/cards';
import { RecoveryDialog } from './recovery/RecoveryDialog';

export const FINDER_DROP_EVENT = 'finder-media-drop-native';

export interface ProjectRoot {
  readonly actions: ProjectActionsApi;
  /** The project operations of the action registry. */
  readonly services: ProjectActionServices;
  readonly selectedAssetId: string | null;
  /** Makes an asset the media bin's selected asset (none with null). */
  readonly selectAsset: (assetId: string | null) => void;
  /** Draws the media bin panel; the same function for the root's whole life. */
  readonly renderMediaBin: () => ReactNode;
  /** Changes whenever what the media bin shows of the root's own state changes (the bin reads the document itself). */
  readonly mediaBinView: unknown;
  /** Dialogs drawn over the workspace. */
  readonly overlays: ReactNode;
}

/** The local file paths of a "text/uri-list" (file: addresses only, comments skipped). */
export function filePathsOfUriList(list: string): string[] {
  const paths: string[] = [];
  for (const line of list.split(/\r?\n/)) {
    const uri = line.trim();
    if (!uri.startsWith('file://') || uri.startsWith('#')) continue;
    try {
      const url = new URL(uri);
      if (url.hostname === '' || url.hostname === 'localhost') paths.push(decodeURIComponent(url.pathname));
    } catch {
      // Not an address: skipped.
    }
  }
  return paths;
}

/** What the "finder-drop" diagnostic tells of a drop: where it landed and what was under it. */
export function dropDiagnostic(position: { readonly x: number; readonly y: number } | undefined, target: unknown): Record<string, unknown> {
  const lane = document.querySelector('.track-lane')?.getBoundingClientRect();
  const under = position ? document.elementFromPoint(position.x, position.y) : null;
  return {
    position: position ?? null,
    devicePixelRatio: window.devicePixelRatio,
    viewport: { width: window.innerWidth, height: window.innerHeight },
    target: target ?? null,
    firstTrackLane: lane ? { x: lane.x, y: lane.y, width: lane.width, height: lane.height } : null,
    elementClass: under && typeof under.className === 'string' ? under.className : '',
  };
}

function filePathOf(project: ProjectDocument): string | null {
  return typeof project.projectFilePath === 'string' && project.projectFilePath ? project.projectFilePath : null;
}

/**
 * What the timeline offers file drops: the target under a window position (nothing when the
 * position is not over a track), and the clip creation and playhead of the drop flow.
 */
export interface TimelineDropTarget extends TimelineDropServices {
  targetAt(position: { readonly x: number; readonly y: number }): (DropTarget & { readonly editMode: DropEditMode }) | undefined;
  /** A drag over the window at a position; null when the drag ended. */
  showPreview?(position: { readonly x: number; readonly y: number } | null): void;
  /** The drop being imported at its target with its file names; null when the import ended. */
  showPending?(pending: (DropTarget & { readonly names: readonly string[] }) | null): void;
}

export interface ProjectRootOptions {
  readonly desktop: boolean;
  readonly onResetView?: () => void;
  /** After an import brought new assets: the first is selected in the bin; the host clears its clip selection. */
  readonly onShowImportedAsset?: (assetId: string) => void;
  /** Before the media bin changes the asset list (folders, tags, stars): the host records an undo step. */
  readonly onRecordUndoStep?: () => void;
  /** Given by the timeline panel; without it every drop goes to the media bin. */
  readonly timelineDrop?: TimelineDropTarget;
  /** A card double-clicked in the media bin: the host shows the asset in its source monitor. */
  readonly onOpenInSource?: (assetId: string) => void;
  /** The symbols of an action's key as its record holds it, for the messages that name it. */
  readonly actionKey?: (action: string) => string;
  /** Controls the editor adds to the media bin's header. */
  readonly mediaBinHeaderActions?: () => ReactNode;
}

// The media bin drawn from the document store: it draws again when the document changes, the panels
// beside it do not.
function StoreMediaBin({ store, ...props }: Omit<MediaBinProps, 'project'> & { readonly store: DocumentStore }) {
  const project = useStoreSelector(store, (state) => state.document);
  return <MediaBin project={project} {...props} />;
}

export function useProjectRoot(store: DocumentStore, options: ProjectRootOptions): ProjectRoot {
  const [selectedAssetId, setSelectedAssetId] = useState<string | null>(null);
  const selectedAssetRef = useRef(selectedAssetId);
  selectedAssetRef.current = selectedAssetId;
  const [recoveryOpen, setRecoveryOpen] = useState(false);
  const [dropActive, setDropActive] = useState(false);
  const assets = useStoreSelector(store, (state) => state.document.assets);
  const filePath = useStoreSelector(store, (state) => filePathOf(state.document));
  const optionsRef = useRef(options);
  optionsRef.current = options;

  const actions = useProjectActions(store, {
    desktop: options.desktop,
    actionKey: (action) => optionsRef.current.actionKey?.(action) ?? '',
    resetView: () => {
      setSelectedAssetId(null);
      options.onResetView?.();
    },
    showImportedAsset: (assetId) => {
      setSelectedAssetId(assetId);
      optionsRef.current.onShowImportedAsset?.(assetId);
    },
  });

  useEffect(() => {
    if (selectedAssetId !== null && !assets.some((asset) => asset.id === selectedAssetId)) setSelectedAssetId(null);
  }, [assets, selectedAssetId]);

  // Drops from the file manager: the core's forwarded event and the page's own drag events, one
  // stream; supported files go to the media bin import by reference.
  const actionsRef = useRef(actions);
  actionsRef.current = actions;
  useEffect(() => {
    const stream = createDropStream({
      onActiveChange: (active) => {
        setDropActive(active);
        if (!active) optionsRef.current.timelineDrop?.showPreview?.(null);
      },
      onOver: (position) => optionsRef.current.timelineDrop?.showPreview?.(position),
      onDrop: (paths, position) => {
        const timeline = optionsRef.current.timelineDrop;
        const target = position && timeline ? timeline.targetAt(position) : undefined;
        sendDiagnostic('finder-drop', undefined, dropDiagnostic(position, target));
        if (timeline && target) {
          const names = paths.map((path) => path.slice(path.lastIndexOf('/') + 1));
          timeline.showPending?.({ trackId: target.trackId, frame: target.frame, names });
          void actionsRef.current.placeDroppedFiles(paths, target, target.editMode, timeline).finally(() => timeline.showPending?.(null));
        } else void actionsRef.current.importMediaPaths(paths, false);
      },
      onReject: (message) => actionsRef.current.setStatus('error', message),
    });
    const subscriptions = new EventSubscriptions();
    subscriptions.add(listenEvent<DragInput>(FINDER_DROP_EVENT, (payload) => stream.handle(payload)));
    // The page's own drag events: file drags are taken here (so the page never navigates to a
    // dropped file); their paths come from the URI list where the web view gives one. The page
    // reports an enter and a leave for every element crossed: the drag leaves only when every
    // element it entered was left.
    let entered = 0;
    const fromPage = (event: DragEvent) => {
      if (!event.dataTransfer?.types.includes('Files') && !event.dataTransfer?.types.includes('text/uri-list')) return;
      event.preventDefault();
      const position = { x: event.clientX, y: event.clientY };
      const kind = event.type === 'dragenter' ? 'enter' : event.type === 'dragover' ? 'over' : event.type === 'drop' ? 'drop' : 'leave';
      if (kind === 'enter') entered += 1;
      if (kind === 'drop') entered = 0;
      if (kind === 'leave') {
        entered = Math.max(0, entered - 1);
        if (entered > 0) return;
      }
      const paths = kind === 'enter' || kind === 'drop' ? filePathsOfUriList(event.dataTransfer?.getData('text/uri-list') ?? '') : [];
      if (kind === 'drop' && paths.length === 0) return;
      stream.handle({ type: kind, paths, position });
    };
    const pageEvents = ['dragenter', 'dragover', 'dragleave', 'drop'] as const;
    for (const name of pageEvents) window.addEventListener(name, fromPage);
    return () => {
      for (const name of pageEvents) window.removeEventListener(name, fromPage);
      subscriptions.dispose();
      stream.stop();
    };
  }, []);

  const current = () => store.getState().document;
  const edit = (document: ProjectDocument) => store.dispatch({ type: 'edit', update: document });
  const changeProject = useCallback((update: (latest: ProjectDocument) => ProjectDocument) => store.dispatch({ type: 'edit', update }), [store]);
  // The bin's organising: one undo step for each edit that gives another asset list.
  const organiseAssets = useCallback(
    (update: (assets: readonly Asset[]) => readonly Asset[]) => {
      const latest = store.getState().document;
      const organised = update(latest.assets);
      if (organised === latest.assets) return;
      optionsRef.current.onRecordUndoStep?.();
      store.dispatch({ type: 'edit', update: stampUpdatedAt({ ...latest, assets: [...organised] }, new Date()) });
    },
    [store],
  );
  const ensureEntry = useCallback(
    (entry: AiGenEntry) => {
      const latest = store.getState().document;
      const ensured = ensureAiGenAsset(latest, entry);
      if (ensured.project !== latest) store.dispatch({ type: 'edit', update: normalizeProjectDocument(ensured.project) });
      return ensured.assetId;
    },
    [store],
  );

  // Document edits of the solid background: the edit goes in, its message to the status line.
  const commitEdit = (change: DocumentEdit) => {
    if (change.document !== current()) edit(change.document);
    if (change.message) actions.setStatus('success', change.message);
  };
  const applySolid = (color: string) => commitEdit(applySolidBackground(current(), color));
  const createSolid = (solid: { readonly name: string; readonly color: string }) => {
    const made = createSolidAsset(current(), solid);
    commitEdit(made);
    setSelectedAssetId(made.assetId);
  };
  const ensureSolid = (solid: { readonly name: string; readonly color: string }) => {
    const ensured = ensureSolidAsset(current(), solid);
    commitEdit(ensured);
    setSelectedAssetId(ensured.asset.id);
    return ensured.asset.id;
  };

  const services = useMemo<ProjectActionServices>(
    () => ({
      newProject: () => void actionsRef.current.newProject(),
      openProject: () => void actionsRef.current.openProject(),
      openRecentProject: (path) => void actionsRef.current.openRecentProject(path),
      saveProject: () => void actionsRef.current.saveProject(),
      saveProjectAs: () => void actionsRef.current.saveProjectAs(),
      importMedia: (copyFiles) => void actionsRef.current.importMedia(copyFiles),
      importMediaPaths: (paths) => actionsRef.current.importMediaPaths(paths, false),
      openRecoveryDialog: () => setRecoveryOpen(true),
      selectedAssetId: () => selectedAssetRef.current,
    }),
    [],
  );

  const drawMediaBin = () => (
    <StoreMediaBin
      store={store}
      selectedAssetId={selectedAssetId}
      status={actions.status}
      dropActive={dropActive}
      onSelectAsset={setSelectedAssetId}
      onOpenInSource={(assetId) => optionsRef.current.onOpenInSource?.(assetId)}
      onChangeProject={changeProject}
      onOrganiseAssets={organiseAssets}
      onEnsureAiGenAsset={ensureEntry}
      onApplySolid={applySolid}
      onCreateSolid={createSolid}
      onEnsureSolid={ensureSolid}
      headerActions={optionsRef.current.mediaBinHeaderActions?.()}
    />
  );

  const overlays = recoveryOpen ? (
    <RecoveryDialog initialProjectPath={filePath} openVersion={actions.openRecoveryVersion} onClose={() => setRecoveryOpen(false)} />
  ) : null;

  const latestDraw = useRef(drawMediaBin);
  latestDraw.current = drawMediaBin;
  const renderMediaBin = useCallback(() => latestDraw.current(), []);
  const mediaBinView = useMemo(() => ({}), [selectedAssetId, actions.status, dropActive]);

  return { actions, services, selectedAssetId, selectAsset: setSelectedAssetId, renderMediaBin, mediaBinView, overlays };
}
