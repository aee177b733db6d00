import { useMemo, type ReactNode } from 'react';
import { MarkerIndexPanel } from '../../../editing/ui/editor/components/MarkerIndexPanel';
import type { EditorSession } from '../../../editing/ui/editor/editorSession';
import { useSessionRevision, useSessionValue } from '../../../editing/ui/editor/useEditorSession';
import type { TimelineFinderDrop } from '../../../editing/ui/timeline/panel/finderDrop';
import { SessionTimelinePanel } from '../../../editing/ui/timeline/panel/SessionTimelinePanel';
import { SequenceTabs } from '../../../editing/ui/sequences/components/SequenceTabs/SequenceTabs';
import { useReframe, useReframeControls } from '../../../editing/ui/reframe/ReframeHost';
import { useVoiceoverRecorder } from '../../../project/ui/audio/voiceover/VoiceoverRecorderHost';
import { timelineMenuServices } from '../../../editing/ui/timeline/menus/menuServices';
import { useClipToolDialogs } from '../../../project/ui/clipTools/ClipToolDialogs';
import { useCaptionCheckDialog } from '../../../editing/ui/styleLibrary/CaptionCheckDialog/CaptionCheckHost';
import { CaptionReadabilityHost } from '../../../editing/ui/captionReadability/CaptionReadabilityHost';
import type { Clip } from '../../../project/ui/model/clip';
import type { Marker } from '../../../project/ui/model/markers';
import { TrimMonitorOverlay } from '../../../preview/ui/frames/TrimMonitorOverlay';
import { ExportPanelHost } from '../../../project/ui/export/ExportPanelHost';
import type { ExportPanelStore } from '../../../project/ui/export/state/exportPanelStore';
import { SessionPreviewMonitor } from '../../../preview/ui/monitor/SessionPreviewMonitor';
import { AudioStudioHost } from './AudioStudioHost';
import { EffectPluginsPanel } from '../../../preview/ui/plugins/components/EffectPluginsPanel';
import { nativeRegionSlot } from '../../../preview/ui/plugins/components/EffectRegion/EffectRegion';
import { useExecPlugins } from '../../../preview/ui/plugins/execPluginRegistry';
import { PluginWorkspace } from '../../../preview/ui/plugins/components/PluginWorkspace/PluginWorkspace';
import { useNativeEffects } from '../../../preview/ui/plugins/nativeEffectRegistry';
import { usePluginWorkspaceRequest } from '../../../preview/ui/audioStudio/pluginWorkspaceRequest';
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime';
import { useExecPluginPlanOptions } from '../../../preview/ui/plugins/usePluginPreviewCache';
import type { ActionArgs } from '../../../editing/ui/actions/types';
import { textBackgroundRenderOn, TextCardCacheNotice } from '../../../pages/ui/render/TextCardCacheNotice';
import { useTextCardCache } from '../../../pages/ui/render/useTextCardCache';
import { TitleCardsContext, titleCardHandOver } from '../../../preview/ui/media/titleCardHandOver';
import { panelTitle, type PanelId } from '../workspace/panels';
import { TrackingInspector } from './TrackingInspector';
import { useInspectorPluginEntries } from './InspectorPluginEntries';
import { ClipInspector } from '../../../editing/ui/inspector/components/ClipInspector/ClipInspector';
import { ProgramTextQuickBar, TextMotionPanel } from '../../../editing/ui/inspector/components/TextQuickBar/TextMotionPanel';
import { SceneEffectButton } from '../../../editing/ui/inspector/components/TextQuickBar/SceneEffectPicker';
import type { WorkspaceApi } from '../workspace/useWorkspace';
import { ApiStatusPanel } from '../agentControl/ApiStatusPanel';
import { StyleLibraryHost } from '../../../editing/ui/styleLibrary/StyleLibraryHost';
import { useStyleHoverPreview } from '../../../editing/ui/styleLibrary/styleHoverPreviewStore';
import { styleHoverPreviewProject } from '../../../editing/ui/styleLibrary/styleLibraryEditing';
import { AnnotateButton, AnnotateTool, useAnnotating } from '../../../editing/ui/ai/annotate/AnnotateTool';
import { AnnotateJobMarks } from '../../../editing/ui/ai/annotate/AnnotateJobMarks';

// What a panel's content can draw on from the root.
export interface PanelContext {
  readonly workspace: WorkspaceApi;
  /**
   * The editor session the timeline and the other editing panels draw from and act on. A panel drawn
   * from it subscribes to it (`useSessionRevision`, `useSessionValue`): an edit draws again only the
   * panels that read what changed.
   */
  readonly editor: EditorSession;
  /** The export panel's choices and service state, which the export actions read. */
  readonly exportPanel?: ExportPanelStore;
  /** The media bin of the open project. */
  readonly renderMediaBin?: () => ReactNode;
  /** Opens the command palette (the timeline toolbar's palette button). */
  readonly openCommandPalette?: () => void;
  /** Where files dragged from the file manager land on the timeline. */
  readonly finderDrop?: TimelineFinderDrop;
  /** Runs an action of the one registry with the page's whole action context. */
  readonly runAction?: (id: string, args?: ActionArgs) => void;
  /** Selects an asset in the media bin. */
  readonly selectMediaAsset?: (assetId: string) => void;
}

export type PanelContent = (context: PanelContext) => ReactNode;

// A panel whose content has not been built yet: its title, nothing more.
export function PlaceholderPanel({ id, children }: { readonly id: PanelId; readonly children?: ReactNode }) {
  return (
    <section className="panel panel-placeholder" data-panel-id={id}>
      <h2 className="panel-title">{panelTitle(id)}</h2>
      {children}
    </section>
  );
}

function ProgramMonitorContent({ workspace, editor, runAction }: PanelContext) {
  const revision = useSessionRevision(editor);
  const annotating = useAnnotating();
  // Exec plug-in effects: the scanned plug-ins and the clips' pre-rendered chunks for the plan.
  const planOptions = useExecPluginPlanOptions(editor.state.document, editor.state.playheadFrame, useExecPlugins());
  // Titles rendered ahead by the local service: the monitor plays the ready cards in their place.
  const document = editor.state.document;
  const cards = useTextCardCache(document, editor.state.playheadFrame, textBackgroundRenderOn(document), false);
  const itemsProject = cards.itemsProject as typeof document | undefined;
  const handOver = useMemo(() => titleCardHandOver(itemsProject, cards.byClipId), [itemsProject, cards.byClipId]);
  // A style library card under the pointer: the monitor shows it on its clips, nothing committed.
  const hover = useStyleHoverPreview();
  const hovered = useMemo(() => (hover ? styleHoverPreviewProject(document, hover.preview, hover.textRange) : undefined), [document, hover]);
  return (
    <TitleCardsContext.Provider value={handOver}>
      <SessionPreviewMonitor
        session={editor}
        revision={revision}
        shownDocument={hovered}
        planOptions={planOptions}
        runAction={runAction ?? (() => undefined)}
        headerTools={
          <>
            <SceneEffectButton session={editor} />
            <AnnotateButton onToggle={() => runAction?.('ai_annotate')} />
          </>
        }
        viewerLayers={
          <>
            <AnnotateTool session={editor} report={(tone, message) => editor.timeline.context.report(tone, message)} />
            <ProgramTextQuickBar session={editor} />
          </>
        }
        annotating={annotating}
        layout={{
          options: workspace.presetOptions,
          activeId: workspace.activePresetId,
          onApply: workspace.applyPreset,
          onSave: workspace.savePreset,
          onDelete: workspace.deletePreset,
          fillAvailableSpace: workspace.docked,
        }}
      >
        <TrimMonitorOverlay
          assets={editor.state.document.assets}
          fps={editor.state.document.fps}
          projectRoot={typeof editor.state.document.projectRootPath === 'string' ? editor.state.document.projectRootPath : undefined}
        />
        <TextCardCacheNotice document={document} cache={cards} onSave={() => runAction?.('project_save')} />
      </SessionPreviewMonitor>
    </TitleCardsContext.Provider>
  );
}

// The effect plug-ins of the selected clip, in the plug-in panel until its workspace is built.
function EffectPluginsContent({ editor, runAction }: PanelContext) {
  const clipId = useSessionValue(editor, (session) => session.state.selectedClipId);
  const clips = useSessionValue(editor, (session) => session.state.document.clips);
  const tracks = useSessionValue(editor, (session) => session.state.document.tracks);
  const clip = clips.find((candidate) => candidate.id === clipId);
  // The colour match reads the whole project and writes several clips as one undo step.
  const project = useSessionValue(editor, (session) => session.state.document);
  const match = { project, getProject: () => editor.state.document, onUpdateClips: (next: readonly Clip[]) => runAction?.('update_effect_clips', { clips: next }) };
  // Effects with a region: the box on the monitor and its tracking from the playhead.
  const region = nativeRegionSlot(project, () => editor.state.playheadFrame);
  // A request naming an applied effect brings its row forward.
  const request = usePluginWorkspaceRequest();
  const focus = request.view === 'applied' && request.pluginId !== undefined ? { key: request.pluginId, nonce: request.nonce } : undefined;
  return (
    <EffectPluginsPanel clip={clip} tracks={tracks} onUpdateClip={(next) => runAction?.('update_clip', { clip: next })} match={match} region={region} focus={focus} />
  );
}

// The plug-in workspace over the clip in focus: its applied tab holds the effect plug-ins, its sound
// tab the audio studio.
function PluginWorkspaceContent(context: PanelContext) {
  const { editor, runAction } = context;
  const clipId = useSessionValue(editor, (session) => session.state.selectedClipId);
  const document = useSessionValue(editor, (session) => session.state.document);
  const clip = document.clips.find((candidate) => candidate.id === clipId);
  const asset = clip ? document.assets.find((candidate) => candidate.id === clip.assetId) : undefined;
  const locked = clip !== undefined && document.tracks.some((track) => track.id === clip.trackId && track.locked === true);
  return (
    <PluginWorkspace
      clip={clip}
      assetType={asset?.type}
      locked={locked}
      request={usePluginWorkspaceRequest()}
      onUpdateClip={(next) => runAction?.('update_clip', { clip: next })}
      native={useNativeEffects()}
      execPlugins={useExecPlugins()}
      desktop={isDesktopRuntime()}
      applied={<EffectPluginsContent {...context} />}
      audio={<AudioStudioHost editor={editor} runAction={runAction} />}
    />
  );
}

function TimelineContent({ editor, workspace, openCommandPalette, finderDrop, selectMediaAsset, runAction }: PanelContext) {
  const revision = useSessionRevision(editor);
  // Narration records over the program: the monitor shows the timeline and an armed source placement
  // is dropped; the saved recording is selected in the media bin.
  const voiceover = useVoiceoverRecorder(editor, {
    selectAsset: selectMediaAsset,
    showTimeline: () => {
      editor.view.monitorMode = 'timeline';
      timelineMenuServices(editor).source.handleSourceDragStateChange(false, null);
    },
  });
  const reframe = useReframe(editor);
  const clipToolDialog = useClipToolDialogs(editor);
  const captionCheckDialog = useCaptionCheckDialog(editor, (clipId) => <CaptionReadabilityHost session={editor} clipId={clipId} />);
  return (
    <>
      <SessionTimelinePanel
        session={editor}
        revision={revision}
        sequenceTabs={<SequenceTabs session={editor} docked={workspace.docked} />}
        extra={{
          onOpenCommandPalette: openCommandPalette,
          finderDrop,
          voiceoverRecordingTrackId: voiceover.recordingTrackId,
          onOpenSequence: (sequenceId) => runAction?.('open_nested_sequence', { sequenceId }),
          onPremiereSync: runAction && (() => runAction('premiere_sync')),
          onAfterEffectsSync: runAction && (() => runAction('after_effects_sync')),
        }}
      />
      {voiceover.dialog}
      {reframe}
      {clipToolDialog}
      {captionCheckDialog}
      <AnnotateJobMarks session={editor} />
    </>
  );
}

function MarkerIndexContent({ editor }: PanelContext) {
  const fps = useSessionValue(editor, (session) => session.state.document.fps);
  const markers = useSessionValue(editor, (session) => session.state.document.markers);
  const playheadFrame = useSessionValue(editor, (session) => session.state.playheadFrame);
  return (
    <MarkerIndexPanel
      fps={fps}
      markers={markers as readonly Marker[]}
      playheadFrame={playheadFrame}
      onJump={editor.transport.handleTimelinePlayheadChange}
      onPreviewDelete={editor.markers.handlePreviewMarkerDeletion}
    />
  );
}

function InspectorContent({ editor, runAction, workspace }: PanelContext) {
  const reframeControls = useReframeControls(editor);
  // 調整 and 加入外掛 bring the plug-in panel to the front, also from behind another docked tab.
  const pluginEntries = useInspectorPluginEntries({ editor, runAction, showPanel: workspace.showAndRaisePanel });
  return (
    <PlaceholderPanel id="inspector-panel">
      <ClipInspector
        session={editor}
        reframeControls={reframeControls}
        pluginEntries={pluginEntries}
        batchLibrary={
          <StyleLibraryHost session={editor} batch onManagePacks={() => runAction?.('text_packs')} onManagePresets={() => runAction?.('text_preset_library')} />
        }
      >
        <TrackingInspector session={editor} />
      </ClipInspector>
    </PlaceholderPanel>
  );
}

// The content each panel shows today. Panels fill in as their features land.
export const PANEL_CONTENTS: Readonly<Record<PanelId, PanelContent>> = {
  'media-bin': ({ renderMediaBin }) => renderMediaBin?.() ?? <PlaceholderPanel id="media-bin" />,
  'program-monitor': (context) => <ProgramMonitorContent {...context} />,
  'plugin-panel': (context) => (
    <PlaceholderPanel id="plugin-panel">
      <PluginWorkspaceContent {...context} />
    </PlaceholderPanel>
  ),
  'inspector-panel': (context) => <InspectorContent {...context} />,
  'text-style-panel': ({ editor, runAction }) => (
    <PlaceholderPanel id="text-style-panel">
      <StyleLibraryHost session={editor} onManagePacks={() => runAction?.('text_packs')} onManagePresets={() => runAction?.('text_preset_library')} />
    </PlaceholderPanel>
  ),
  'text-motion-panel': ({ editor }) => (
    <PlaceholderPanel id="text-motion-panel">
      <TextMotionPanel session={editor} />
    </PlaceholderPanel>
  ),
  'timeline-panel': (context) => <TimelineContent {...context} />,
  'marker-index-panel': (context) => <MarkerIndexContent {...context} />,
  'side-workspace': () => (
    <PlaceholderPanel id="side-workspace">
      <ApiStatusPanel />
    </PlaceholderPanel>
  ),
  'export-panel': ({ editor, exportPanel, runAction }) =>
    exportPanel ? <ExportPanelHost session={editor} store={exportPanel} runAction={runAction ?? (() => undefined)} /> : <PlaceholderPanel id="export-panel" />,
};
