import { memo, Profiler, useCallback, useEffect, useMemo, useRef, useState, type ErrorInfo, type ReactNode } from 'react';
import { autosaveProjectFile, isDesktopRuntime, setEditorProjectFilePath, setEditorWindowTitle } from '../../../pages/ground/bridge';
import { DockedWorkspace } from '../workspace/docked/DockedWorkspace';
import { FloatingWorkspace } from '../workspace/floating/FloatingWorkspace';
import { PANEL_IDS, type PanelId } from '../workspace/panels';
import { useWorkspace } from '../workspace/useWorkspace';
import { ActionDispatcherProvider, createActionDispatcher, type ActionArgs, type ActionContext } from '../../../editing/ui/actions';
import { actionKeyName } from '../../../editing/ui/actions/actionKeys';
import { useMenuActions } from '../../../editing/ui/actions/useMenuActions';
import { ACTIVE_SEQUENCE_DOCK_TOOLTIP, SequenceDockTabs, SequenceDockTitle } from '../../../editing/ui/sequences/components/SequenceTabs/SequenceDockTabs';
import { useSequenceJobs } from '../../../editing/ui/sequences/useSequenceJobs';
import { MarkerDeletionPreview } from '../../../editing/ui/editor/components/MarkerDeletionPreview';
import { prepareEditorDocument, type EditorSession } from '../../../editing/ui/editor/editorSession';
import { useEditorSession, useSessionValue } from '../../../editing/ui/editor/useEditorSession';
import { createDocumentStore, documentMirrors, type DocumentStore } from '../../../project/ui/state/documentStore';
import { DocumentStoreProvider, useDocument, useStoreSelector } from '../../../project/ui/state/useDocument';
import { createSessionExportStore } from '../../../project/ui/export/ExportPanelHost';
import { useAgentBridge } from '../../../editing/ui/agent/useAgentBridge';
import { AiRoundNotice } from '../../../editing/ui/agent/components/AiRoundNotice/AiRoundNotice';
import { AiWorkbenchDialog } from '../../../editing/ui/ai/workbench/AiWorkbenchDialog';
import { CaptionBeatSplitHost } from '../../../editing/ui/captionBeats/CaptionBeatSplitHost';
import { TranscriptEditHost } from '../../../editing/ui/transcriptEdit/components/TranscriptEditPanel/TranscriptEditHost';
import { annotateMode } from '../../../editing/ui/ai/annotate/annotateMode';
import type { Marker } from '../../../project/ui/model/markers';
import { useEditorKeyboard } from '../keys/useEditorKeyboard';
import { SettingsDialog, type SettingsDialogProps } from '../settings/components/SettingsDialog';
import { PanelErrorBoundary } from '../../../project/ui/mediaBin/PanelErrorBoundary';
import { useProjectRoot } from '../../../project/ui/projectRoot';
import { createTimelineFinderDrop } from '../../../editing/ui/timeline/panel/finderDrop';
import { nativeModifierKeys } from '../../../pages/ground/bridge/commands/previewCommands';
import { createNewProject, UNTITLED_PROJECT_NAME, type ProjectDocument } from '../../../project/ui/model/document';
import { describeFailure, sendDiagnostic } from '../../../pages/ground/app/diagnostics';
import { PANEL_CONTENTS, type PanelContent, type PanelContext } from './panelContents';
import { PANEL_FRAMES, type PanelResetState } from './panelFrames';
import { repairSelection } from './selection';
import { useAudioOutputs } from './useAudioOutputs';
import { usePluginMenuList } from './usePluginMenuList';
import { useAutosave } from './useAutosave';
import { useCacheStatus } from './useCacheStatus';
import { useCoreNotices } from './useCoreNotices';
import { useAutomaticProxies } from '../../../project/ui/proxies/useAutomaticProxies';
import { recordPanelRender } from '../../../preview/ui/probe/renderTiming';
import { usePlaybackProbe } from '../../../preview/ui/probe/usePlaybackProbe';
import { createEditorActionRegistry } from './editorActionList';
import { editorWindowTitle } from './windowTitle';
import { sourceAsset } from '../../../preview/ui/monitor/monitorSession';
import { Onboarding, ProblemReport, recordFrontendError, UpdateNotice } from '../../../update/ui';
import { LunaCameraHost } from '../../../camera/ui/LunaCameraHost';
import { recordOperation } from '../../../pages/ui/operationLog';
import { LocalServiceNotice } from '../serviceNotice/LocalServiceNotice';
import { SessionScopesHost } from './SessionScopesHost';
import { SessionTextSoundHost } from './SessionTextSoundHost';
import { MyPacksDialog } from '../../../editing/ui/textPacks/components/MyPacksDialog';
import { ensureSystemFonts, ensureTextPackLibrary } from '../../../editing/ui/textPacks/textPackStores';
import { SessionReadabilityHost } from './SessionReadabilityHost';
import { StoreTextStylesSync } from '../../../pages/ui/textPresets/sync/StoreTextStylesSync';
import { TextPresetLibraryHost } from '../../../editing/ui/presetLibrary/TextPresetLibraryHost';
import { TextStudioHost } from '../../../editing/ui/textStudio/TextStudioHost';

export interface EditorRootProps {
  // Panel contents; tests and later features replace single panels.
  readonly contents?: Partial<Record<PanelId, PanelContent>>;
  readonly initialProject?: () => ProjectDocument;
  // Saves for the autosave timer; the desktop shell's autosave command by default.
  readonly autosave?: (project: ProjectDocument) => Promise<unknown>;
  // Whether the desktop-only effects run; the page's runtime by default.
  readonly desktop?: boolean;
}

// Draws a panel's content as a component of its own, so a failure while drawing it stays inside the
// panel's error boundary. It draws again only when its content or context changes: an edit draws
// again only the panels that subscribe to what changed.
const PanelBody = memo(function PanelBody({ render, context }: { readonly render: PanelContent; readonly context: PanelContext }) {
  return <>{render(context)}</>;
});

// Reports a panel's failure to draw: a diagnostic with the panel's name, message and stacks.
function reportPanelError(panelName: string, error: Error, info: ErrorInfo): void {
  const { message, stack } = describeFailure(error);
  // The page's error log keeps it for problem reports, with the component stack as extra stack.
  const logged = new Error(`${panelName}: ${message}`);
  logged.stack = stack ?? '';
  recordFrontendError('panel', logged, info.componentStack ?? undefined);
  sendDiagnostic('panel-render-error', `${panelName}: ${message}`, {
    panelName,
    stack: stack ?? '',
    componentStack: info.componentStack ?? '',
  });
}

// What the error boundaries' reset keys read of the session and its document, as one text: the
// boundaries are drawn again when it changes, not on every edit.
function panelResetSignature(session: EditorSession): string {
  const { document } = session.state;
  const selection = repairSelection(document.clips, { primaryId: session.state.selectedClipId || null, ids: session.state.selectedClipIds });
  const resetState: PanelResetState = {
    projectId: document.id,
    assetCount: document.assets.length,
    clipCount: document.clips.length,
    monitorMode: session.view.monitorMode,
    sourceAssetId: sourceAsset(session)?.id ?? null,
    playheadFrame: session.state.playheadFrame,
    focusClipId: selection.primaryId,
    selectedClipId: selection.primaryId,
    selectedIds: selection.ids,
    markerIds: document.markers.map((marker) => String((marker as { id?: unknown }).id ?? '')),
    renderJobCount: document.renderJobs.length,
  };
  return JSON.stringify(PANEL_IDS.map((id) => PANEL_FRAMES[id].resetKey(resetState)));
}

// What `selector` reads of the open project in `store`.
function useProjectValue<T>(store: DocumentStore, selector: (project: ProjectDocument) => T): T {
  return useStoreSelector(store, (state) => selector(state.document));
}

// The dialogs that show the whole document read it from the store themselves.
function StoreSettingsDialog(props: Omit<SettingsDialogProps, 'project' | 'setProject'> & { readonly store: DocumentStore }) {
  const { store, ...rest } = props;
  const project = useStoreSelector(store, (state) => state.document);
  return <SettingsDialog project={project} setProject={(update) => store.dispatch({ type: 'edit', update })} {...rest} />;
}

function DocumentReports({ desktop, onImportMedia }: { readonly desktop: boolean; readonly onImportMedia: () => void }) {
  const project = useDocument((state) => state.document);
  return (
    <>
      <ProblemReport project={project} desktop={desktop} />
      <Onboarding project={project} onImportMedia={onImportMedia} />
      <LunaCameraHost />
    </>
  );
}

function StoreMarkerDeletionPreview({ session }: { readonly session: EditorSession }) {
  const ids = useSessionValue(session, (current) => current.view.markerDeletionIds);
  const fps = useDocument((state) => state.document.fps);
  const markers = useDocument((state) => state.document.markers);
  if (!ids) return null;
  return (
    <MarkerDeletionPreview
      fps={fps}
      markers={markers as readonly Marker[]}
      ids={ids}
      onApply={session.markers.handleApplyMarkerDeletion}
      onClose={session.markers.handleCloseMarkerDeletion}
    />
  );
}

function projectRootPath(project: ProjectDocument): string | null {
  const root = (project as { projectRootPath?: unknown }).projectRootPath;
  return typeof root === 'string' && root ? root : null;
}

function projectFilePath(project: ProjectDocument): string | null {
  const path = (project as { projectFilePath?: unknown }).projectFilePath;
  return typeof path === 'string' && path ? path : null;
}

// The editor's root: creates the page's document store (the one owner of the open project, its
// history and dirty state) and the editor-wide state every panel shares, and lays the ten panels out
// in the workspace. It reads only the few things it shows of the document, through selectors, so an
// edit does not draw the root and every panel again.
export function EditorRoot({ contents, initialProject, autosave = autosaveProjectFile, desktop = isDesktopRuntime() }: EditorRootProps) {
  // The first document is prepared as every later one is (a new project gets its text preset library).
  const [store] = useState(() => {
    const first = (initialProject ?? (() => createNewProject()))();
    return createDocumentStore(prepareEditorDocument(first, first), { prepare: prepareEditorDocument });
  });

  // The editor session holds the selection, playhead, tools and marks that keys and menus act on; it
  // edits the store. Messages of the editing operations go to the one status line the project actions keep.
  const statusSink = useRef<(tone: 'success' | 'error' | 'loading' | 'idle', message: string) => void>(() => undefined);
  // The session's messages name the keys of actions as the registry built below holds them, read out
  // as this keyboard names them.
  const session = useEditorSession(
    store,
    (tone, message) => statusSink.current(tone, message),
    (action) => actionKeyName(dispatcher.registry, action),
  );
  const [exportPanel] = useState(() => createSessionExportStore(session));
  const selectedClipCount = useSessionValue(
    session,
    (current) => repairSelection(current.state.document.clips, { primaryId: current.state.selectedClipId || null, ids: current.state.selectedClipIds }).ids.length,
  );
  const playheadFrame = useSessionValue(session, (current) => current.state.playheadFrame);
  // Nested renders and person mattes run in the background while the editor is open, whichever panels show.
  useSequenceJobs(session);
  // Every operation runs through the one action registry, built here once; the panels reach it through
  // the dispatcher this root provides, with the services of the moment (`actionContextRef`).
  const actionContextRef = useRef<ActionContext>({});
  const [dispatcher] = useState(() => createActionDispatcher(createEditorActionRegistry(), () => actionContextRef.current));
  const runEditorAction = (id: string, args?: ActionArgs) => dispatcher.dispatch(id, args);
  // Project actions, the media bin and the recovery dialog; the status line shows their status.
  // Files dropped on the timeline land where the timeline panel says; it draws their preview.
  const [finderDrop] = useState(() =>
    createTimelineFinderDrop(session, {
      currentDocument: () => store.getState().document,
      readCommandKey: desktop ? () => nativeModifierKeys().then((keys) => keys.ctrl) : undefined,
    }),
  );
  // Every opened or new document starts without undo steps (the store's replacement clears them).
  const projectRoot = useProjectRoot(store, {
    desktop,
    timelineDrop: finderDrop,
    // The transcript edit's new sequence takes the project's place after the question about unsaved changes.
    mediaBinHeaderActions: () => <TranscriptEditHost session={session} replaceProject={(project) => projectRoot.actions.replaceWithBuiltProject(project)} />,
    // The import's document goes into the store next: the clip selection is cleared in place.
    onShowImportedAsset: () => {
      session.state.selectedClipId = '';
      session.state.selectedClipIds = [];
    },
    onRecordUndoStep: () => {
      const { history } = session.timeline.context;
      history.pushTimelineSnapshot(history.makeTimelineSnapshot(), { trim: true });
    },
    // A double-clicked media bin card shows its asset in the source monitor.
    onOpenInSource: (assetId) => runEditorAction('open_asset_in_source', { assetId }),
    actionKey: (action) => actionKeyName(dispatcher.registry, action),
  });
  statusSink.current = projectRoot.actions.setStatus;
  useCoreNotices((tone, message) => projectRoot.actions.setStatus(tone, message));
  // The agent command bus: state reports, and in the desktop shell the queued commands.
  const aiRounds = useAgentBridge({
    desktop,
    session,
    replaceProject: projectRoot.actions.replaceProject,
    saveProject: projectRoot.actions.saveProject,
    selectedAssetId: projectRoot.selectedAssetId,
    selectAsset: projectRoot.selectAsset,
    runAction: (id, args) => void runEditorAction(id, args),
  });

  // Window title and the project path the shell's title-bar menu reveals.
  const projectName = useProjectValue(store, (project) => project.name);
  const filePath = useProjectValue(store, projectFilePath);
  const rootPath = useProjectValue(store, projectRootPath);
  useEffect(() => {
    const title = editorWindowTitle(projectName);
    document.title = title;
    if (!desktop) return;
    void (async () => {
      try {
        await setEditorWindowTitle(title);
      } catch (error) {
        console.warn('failed to update editor window title', error);
      }
      try {
        await setEditorProjectFilePath(filePath ?? rootPath ?? null);
      } catch (error) {
        console.warn('failed to update editor project path', error);
      }
    })();
  }, [desktop, projectName, filePath, rootPath]);

  // Autosave reads the store when its timer fires.
  const autosaveEnabled = useProjectValue(store, (project) => Boolean(project.softwareSettings.autosave.enabled));
  const autosaveSeconds = useProjectValue(store, (project) => project.softwareSettings.autosave.intervalSeconds);
  const [mirrors] = useState(() => documentMirrors(store));
  const autosaveStatus = useAutosave(
    { ...mirrors, setDirty: (dirty) => store.dispatch({ type: 'set-dirty', dirty }), save: autosave },
    { enabled: autosaveEnabled, intervalSeconds: autosaveSeconds },
    desktop,
  );
  const cacheLimitGb = useProjectValue(store, (project) => project.softwareSettings.cache.maxSizeGb);
  const cacheStatus = useCacheStatus(cacheLimitGb, desktop);
  // Heavy videos added to the project get a proxy for the preview, one at a time in the background.
  const proxies = useAutomaticProxies(store, desktop);
  const audioOutputs = useAudioOutputs();
  // The native 外掛 menu lists the plug-ins the pages know.
  usePluginMenuList(desktop);
  // Each playback run reports how smoothly the page drew it to the diagnostics channel.
  const playing = useSessionValue(session, (current) => current.view.isPlaying);
  usePlaybackProbe(playing);
  // Playback starts and stops go to the operation log that problem reports include.
  const playbackLogged = useRef(false);
  useEffect(() => {
    if (playing === playbackLogged.current) return;
    playbackLogged.current = playing;
    recordOperation(playing ? '播放：startPlayback' : '播放：pausePlayback');
  }, [playing]);

  // Marks the first frame drawn after the root mounted (read by the start-up benchmark).
  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      if (performance.getEntriesByName('korvel-root-mounted').length === 0) performance.mark('korvel-root-mounted');
    });
    return () => cancelAnimationFrame(frame);
  }, []);

  const gridRef = useRef<HTMLDivElement>(null);
  const workspace = useWorkspace(gridRef);
  const { preferences } = workspace;

  // Native menu items reach the editor's operations through the one action registry.
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [aiWorkbenchOpen, setAiWorkbenchOpen] = useState(false);
  const [textPacksOpen, setTextPacksOpen] = useState(false);
  actionContextRef.current = {
    workspace: workspace.actionServices,
    timeline: session.timeline,
    editor: session,
    project: projectRoot.services,
    exportPanel,
    ui: {
      openSettings: () => setSettingsOpen(true),
      // 樣式庫 (Text menu, Shift+Ctrl+Y): the style library panel shown and raised.
      showStyleLibrary: () => workspace.focusStyleLibrary(),
      openTextPacks: () => {
        ensureTextPackLibrary();
        ensureSystemFonts();
        setTextPacksOpen(true);
      },
      // P: the AI annotate tool over the program viewer; switching it on pauses playback.
      toggleAnnotation: () => {
        if (annotateMode.isOn()) {
          annotateMode.set(false);
          return;
        }
        session.transport.handlePausePlayback();
        session.view.monitorMode = 'timeline';
        annotateMode.set(true);
      },
      openAiWorkbench: () => {
        setAiWorkbenchOpen(true);
        projectRoot.actions.setStatus('success', '已打開 AI 剪接對話。');
      },
      // Shift+F and F: a freeze frame at the playhead, and match frame into the source monitor.
      insertFreezeFrame: () => runEditorAction('insert_freeze_frame_at'),
      matchFrame: () => runEditorAction('match_frame_to_source'),
    },
  };
  const keyboard = useEditorKeyboard(dispatcher, desktop);
  useMenuActions(dispatcher);

  const resetSignature = useSessionValue(session, panelResetSignature);
  const resetKeys = useMemo(() => {
    const keys = JSON.parse(resetSignature) as string[];
    return Object.fromEntries(PANEL_IDS.map((id, index) => [id, keys[index]])) as Record<PanelId, string>;
  }, [resetSignature]);

  const renderers = useMemo(() => ({ ...PANEL_CONTENTS, ...contents }), [contents]);
  // Panel contents see the latest workspace, and render again when what they show of it changes (the
  // mode, which panels are shown, the window preferences, the layout picker), not on every step of a
  // panel drag.
  const workspaceRef = useRef(workspace);
  workspaceRef.current = workspace;
  const panelContext = useMemo<PanelContext>(
    () => ({
      get workspace() {
        return workspaceRef.current;
      },
      editor: session,
      exportPanel,
      renderMediaBin: projectRoot.renderMediaBin,
      selectMediaAsset: projectRoot.selectAsset,
      openCommandPalette: keyboard.openPalette,
      finderDrop,
      runAction: (id, args) => void dispatcher.dispatch(id, args),
    }),
    [
      workspace.docked,
      workspace.visibility,
      workspace.preferences,
      workspace.presetOptions,
      workspace.activePresetId,
      session,
      exportPanel,
      projectRoot.renderMediaBin,
      projectRoot.mediaBinView,
      keyboard.openPalette,
    ],
  );
  const renderPanel = useCallback(
    (id: PanelId): ReactNode => {
      const frame = PANEL_FRAMES[id];
      const onError = frame.reportName ? (error: Error, info: ErrorInfo) => reportPanelError(frame.reportName!, error, info) : undefined;
      return (
        <PanelErrorBoundary label={frame.label} resetKey={resetKeys[id]} onError={onError}>
          <Profiler id={id} onRender={recordPanelRender}>
            <PanelBody render={renderers[id]} context={panelContext} />
          </Profiler>
        </PanelErrorBoundary>
      );
    },
    // The keys change exactly when their signature does.
    [panelContext, renderers, resetSignature],
  );

  const shellClass = ['app-shell', preferences.compactUi ? 'ui-compact' : '', workspace.docked ? 'app-shell--docked' : ''].filter(Boolean).join(' ');
  const projectLabel = projectName.trim() || UNTITLED_PROJECT_NAME;
  const projectHasContent = useProjectValue(store, (project) => project.clips.length > 0 || project.assets.length > 0);

  return (
    <DocumentStoreProvider store={store}>
      <ActionDispatcherProvider dispatcher={dispatcher}>
        <div
          className={shellClass}
          data-testid="editor-root"
          data-cache-status={cacheStatus.state}
          data-audio-outputs={audioOutputs.devices.length}
          data-selected-clips={selectedClipCount}
          data-playhead={playheadFrame}
        >
          {keyboard.renderMenuBar((id) => workspace.visibility[id as PanelId] !== false)}
          {workspace.docked ? (
            <div className="editor-grid docked-workspace-host" ref={gridRef}>
              <DockedWorkspace
                tree={workspace.dockedLayout.tree}
                visibility={workspace.visibility}
                renderPanel={renderPanel}
                onActivate={workspace.dockedLayout.activatePanel}
                onClose={workspace.hidePanel}
                onMove={workspace.dockedLayout.movePanel}
                onCommitSizes={workspace.dockedLayout.commitSplitSizes}
                onReset={workspace.resetWorkspace}
                titleBarOverlay={workspace.titleBarOverlay}
                projectLabel={projectLabel}
                tabExtras={{
                  'timeline-panel': {
                    label: <SequenceDockTitle session={session} />,
                    title: ACTIVE_SEQUENCE_DOCK_TOOLTIP,
                    content: <SequenceDockTabs session={session} />,
                  },
                }}
              />
            </div>
          ) : (
            <div className="editor-grid floating-workspace" ref={gridRef}>
              <FloatingWorkspace
                api={workspace.floating}
                visibility={workspace.visibility}
                renderPanel={renderPanel}
                onHidePanel={workspace.hidePanel}
                onShowPanel={workspace.showPanel}
                onResetAll={workspace.resetWorkspace}
                panelShadow={preferences.panelShadow}
                workspaceSize={workspace.workspaceSize}
              />
            </div>
          )}
          <p className="app-status-line" role="status" aria-live="polite" data-import-status={projectRoot.actions.status.status}>
            {projectRoot.actions.status.message}
          </p>
          <LocalServiceNotice />
          <AiRoundNotice tracker={aiRounds} subscribeDocument={session.subscribe} />
          {proxies.status !== '' && (
            <p className="app-proxy-status" role="status" aria-live="polite">
              {proxies.status}
            </p>
          )}
          {projectRoot.overlays}
          {keyboard.renderOverlays((id) => workspace.visibility[id as PanelId] !== false)}
          {settingsOpen && (
            <StoreSettingsDialog
              store={store}
              autosaveStatus={autosaveStatus}
              cacheStatus={cacheStatus}
              audioOutputs={{ devices: audioOutputs.devices, supported: audioOutputs.selectionSupported }}
              onClose={() => setSettingsOpen(false)}
            />
          )}
          <DocumentReports desktop={desktop} onImportMedia={() => void dispatcher.dispatch('project_import_media')} />
          <UpdateNotice
            unsavedNewProject={filePath === null && projectHasContent}
            hasProjectFile={filePath !== null}
            projectHasContent={projectHasContent}
            desktop={desktop}
          />
          <StoreMarkerDeletionPreview session={session} />
          {aiWorkbenchOpen && (
            <AiWorkbenchDialog session={session} onClose={() => setAiWorkbenchOpen(false)} report={(tone, message) => projectRoot.actions.setStatus(tone, message)} />
          )}
          <SessionScopesHost session={session} />
          <SessionTextSoundHost session={session} />
          {textPacksOpen && <MyPacksDialog session={session} onClose={() => setTextPacksOpen(false)} />}
          <TextPresetLibraryHost session={session} />
          <TextStudioHost session={session} />
          <CaptionBeatSplitHost session={session} />
          <SessionReadabilityHost session={session} />
          {/* The user's own text styles stay in step with the local service's copy, shared by every project. */}
          <StoreTextStylesSync store={store} enabled={desktop} />
        </div>
      </ActionDispatcherProvider>
    </DocumentStoreProvider>
  );
}
