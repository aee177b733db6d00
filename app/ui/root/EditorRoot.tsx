import { Profiler, useCallback, useEffect, useMemo, useRef, useState, type ErrorInfo, type ReactNode } from 'react';
import { autosaveProjectFile, isDesktopRuntime, setEditorProjectFilePath, setEditorWindowTitle } from '../bridge';
import { DockedWorkspace } from '../workspace/docked/DockedWorkspace';
import { FloatingWorkspace } from '../workspace/floating/FloatingWorkspace';
import { PANEL_IDS, type PanelId } from '../workspace/panels';
import { useWorkspace } from '../workspace/useWorkspace';
import { ActionDispatcherProvider, createActionDispatcher, type ActionArgs, type ActionContext } from '../../../editing/ui/actions';
import { useMenuActions } from '../../../editing/ui/actions/useMenuActions';
import { MarkerDeletionPreview } from '../../../editing/ui/editor/components/MarkerDeletionPreview';
import { useEditorSession } from '../../../editing/ui/editor/useEditorSession';
import { useAgentBridge } from '../../../editing/ui/agent/useAgentBridge';
import { EMPTY_TIMELINE_HISTORY } from '../../../editing/ui/timeline/history/timelineHistory';
import type { Marker } from '../../../project/ui/model/markers';
import { useEditorKeyboard } from '../keys/useEditorKeyboard';
import { SettingsDialog } from '../settings/components/SettingsDialog';
import { PanelErrorBoundary } from '../../../project/ui/mediaBin/PanelErrorBoundary';
import { useProjectRoot } from '../../../project/ui/projectRoot';
import { createTimelineFinderDrop } from '../../../editing/ui/timeline/panel/finderDrop';
import { nativeModifierKeys } from '../bridge/commands/previewCommands';
import { UNTITLED_PROJECT_NAME, type ProjectDocument } from '../../../project/ui/model/document';
import { describeFailure, sendDiagnostic } from './diagnostics';
import { PANEL_CONTENTS, type PanelContent, type PanelContext } from './panelContents';
import { PANEL_FRAMES, type PanelResetState } from './panelFrames';
import { repairSelection } from './selection';
import { useAudioOutputs } from './useAudioOutputs';
import { useAutosave } from './useAutosave';
import { useCacheStatus } from './useCacheStatus';
import { useAutomaticProxies } from '../../../project/ui/proxies/useAutomaticProxies';
import { recordPanelRender } from '../../../preview/ui/probe/renderTiming';
import { usePlaybackProbe } from '../../../preview/ui/probe/usePlaybackProbe';
import { useProjectState } from './useProjectState';
import { createEditorActionRegistry } from './editorActionList';
import { editorWindowTitle } from './windowTitle';
import { sourceAsset } from '../../../preview/ui/monitor/monitorSession';
import { Onboarding, ProblemReport, recordFrontendError, UpdateNotice } from '../../../update/ui';
import { recordOperation } from '../../../pages/ui/operationLog';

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
// panel's error boundary.
function PanelBody({ render, context }: { readonly render: PanelContent; readonly context: PanelContext }) {
  return <>{render(context)}</>;
}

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

function projectRootPath(project: ProjectDocument): string | null {
  const root = (project as { projectRootPath?: unknown }).projectRootPath;
  return typeof root === 'string' && root ? root : null;
}

function projectFilePath(project: ProjectDocument): string | null {
  const path = (project as { projectFilePath?: unknown }).projectFilePath;
  return typeof path === 'string' && path ? path : null;
}

// The editor's root: owns the open project and the editor-wide state every panel shares, and lays
// the ten panels out in the workspace.
export function EditorRoot({ contents, initialProject, autosave = autosaveProjectFile, desktop = isDesktopRuntime() }: EditorRootProps) {
  const projectState = useProjectState(initialProject);
  const { project, projectRef, dirtyRef, changeCountRef, setDirty } = projectState;

  // The editor session holds the selection, playhead, tools and marks that keys and menus act on.
  // Messages of the editing operations go to the one status line the project actions keep.
  const statusSink = useRef<(tone: 'success' | 'error' | 'loading' | 'idle', message: string) => void>(() => undefined);
  const { session, revision: sessionRevision } = useEditorSession(projectState, (tone, message) => statusSink.current(tone, message));
  const selection = repairSelection(project.clips, {
    primaryId: session.state.selectedClipId || null,
    ids: session.state.selectedClipIds,
  });
  // Every operation runs through the one action registry, built here once; the panels reach it through
  // the dispatcher this root provides, with the services of the moment (`actionContextRef`).
  const actionContextRef = useRef<ActionContext>({});
  const [dispatcher] = useState(() => createActionDispatcher(createEditorActionRegistry(), () => actionContextRef.current));
  const runEditorAction = (id: string, args?: ActionArgs) => dispatcher.dispatch(id, args);
  // Project actions, the media bin and the recovery dialog; the status line shows their status.
  // Files dropped on the timeline land where the timeline panel says; it draws their preview.
  const [finderDrop] = useState(() =>
    createTimelineFinderDrop(session, {
      currentDocument: () => projectRef.current,
      readCommandKey: desktop ? () => nativeModifierKeys().then((keys) => keys.ctrl) : undefined,
    }),
  );
  const projectRoot = useProjectRoot(projectState, {
    desktop,
    timelineDrop: finderDrop,
    // The import's document is not the session's yet: the clip selection is cleared in place, as a
    // session operation would hand its older document back to the root.
    onShowImportedAsset: () => {
      session.state.selectedClipId = '';
      session.state.selectedClipIds = [];
    },
    // Every opened or new document starts without undo steps, also one that keeps the project id.
    onResetView: () => {
      session.state.history = EMPTY_TIMELINE_HISTORY;
      session.state.mergeMarker = null;
    },
    onRecordUndoStep: () => {
      const { history } = session.timeline.context;
      history.pushTimelineSnapshot(history.makeTimelineSnapshot(), {
        trim: true,
      });
    },
    // A double-clicked media bin card shows its asset in the source monitor.
    onOpenInSource: (assetId) => runEditorAction('open_asset_in_source', { assetId }),
  });
  statusSink.current = projectRoot.actions.setStatus;
  // The agent command bus: state reports, and in the desktop shell the queued commands.
  useAgentBridge({
    desktop,
    projectRef,
    session,
    replaceProject: projectRoot.actions.replaceProject,
    takeOverSaved: projectRoot.actions.takeOverSaved,
    selectedAssetId: projectRoot.selectedAssetId,
  });

  // Window title and the project path the shell's title-bar menu reveals.
  const filePath = projectFilePath(project);
  const rootPath = projectRootPath(project);
  useEffect(() => {
    const title = editorWindowTitle(project.name);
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
  }, [desktop, project.name, filePath, rootPath]);

  const autosaveSettings = {
    enabled: Boolean(project.softwareSettings.autosave.enabled),
    intervalSeconds: project.softwareSettings.autosave.intervalSeconds,
  };
  const autosaveStatus = useAutosave(
    {
      project: projectRef,
      dirty: dirtyRef,
      changeCount: changeCountRef,
      setDirty,
      save: autosave,
    },
    autosaveSettings,
    desktop,
  );
  const cacheStatus = useCacheStatus(project.softwareSettings.cache.maxSizeGb, desktop);
  // Heavy videos added to the project get a proxy for the preview, one at a time in the background.
  const proxies = useAutomaticProxies(project, projectRef, projectState.setProject, desktop);
  const audioOutputs = useAudioOutputs();
  // Each playback run reports how smoothly the page drew it to the diagnostics channel.
  usePlaybackProbe(session.view.isPlaying);
  // Playback starts and stops go to the operation log that problem reports include.
  const playing = session.view.isPlaying;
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
  actionContextRef.current = {
    workspace: workspace.actionServices,
    timeline: session.timeline,
    editor: session,
    project: projectRoot.services,
    ui: {
      openSettings: () => setSettingsOpen(true),
      // Shift+F and F: a freeze frame at the playhead, and match frame into the source monitor.
      insertFreezeFrame: () => runEditorAction('insert_freeze_frame_at'),
      matchFrame: () => runEditorAction('match_frame_to_source'),
    },
  };
  const keyboard = useEditorKeyboard(dispatcher, desktop);
  useMenuActions(dispatcher);

  const resetState: PanelResetState = {
    projectId: project.id,
    assetCount: project.assets.length,
    clipCount: project.clips.length,
    monitorMode: session.view.monitorMode,
    sourceAssetId: sourceAsset(session)?.id ?? null,
    playheadFrame: session.state.playheadFrame,
    focusClipId: selection.primaryId,
    selectedClipId: selection.primaryId,
    selectedIds: selection.ids,
    markerIds: project.markers.map((marker) => String((marker as { id?: unknown }).id ?? '')),
    renderJobCount: project.renderJobs.length,
  };
  const resetKeys = Object.fromEntries(PANEL_IDS.map((id) => [id, PANEL_FRAMES[id].resetKey(resetState)])) as Record<PanelId, string>;
  const resetSignature = PANEL_IDS.map((id) => resetKeys[id]).join('\n');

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
      editorRevision: sessionRevision,
      renderMediaBin: projectRoot.renderMediaBin,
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
      sessionRevision,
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
  const projectLabel = project.name.trim() || UNTITLED_PROJECT_NAME;
  const projectHasContent = project.clips.length > 0 || project.assets.length > 0;

  return (
    <ActionDispatcherProvider dispatcher={dispatcher}>
      <div
        className={shellClass}
        data-testid="editor-root"
        data-cache-status={cacheStatus.state}
        data-audio-outputs={audioOutputs.devices.length}
        data-selected-clips={selection.ids.length}
        data-playhead={session.state.playheadFrame}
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
        {proxies.status !== '' && (
          <p className="app-proxy-status" role="status" aria-live="polite">
            {proxies.status}
          </p>
        )}
        {projectRoot.overlays}
        {keyboard.renderOverlays((id) => workspace.visibility[id as PanelId] !== false)}
        {settingsOpen && (
          <SettingsDialog
            project={project}
            setProject={projectState.setProject}
            autosaveStatus={autosaveStatus}
            cacheStatus={cacheStatus}
            audioOutputs={{
              devices: audioOutputs.devices,
              supported: audioOutputs.selectionSupported,
            }}
            onClose={() => setSettingsOpen(false)}
          />
        )}
        <ProblemReport project={project} desktop={desktop} />
        <Onboarding project={project} onImportMedia={() => void dispatcher.dispatch('project_import_media')} />
        <UpdateNotice
          unsavedNewProject={filePath === null && projectHasContent}
          hasProjectFile={filePath !== null}
          projectHasContent={projectHasContent}
          desktop={desktop}
        />
        {session.view.markerDeletionIds && (
          <MarkerDeletionPreview
            fps={project.fps}
            markers={project.markers as readonly Marker[]}
            ids={session.view.markerDeletionIds}
            onApply={session.markers.handleApplyMarkerDeletion}
            onClose={session.markers.handleCloseMarkerDeletion}
          />
        )}
      </div>
    </ActionDispatcherProvider>
  );
}
