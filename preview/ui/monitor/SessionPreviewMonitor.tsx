// The preview monitor over the editor session: what it shows comes from the session (mode, playhead,
// source monitor, playback requests), and what the user does in it runs through the one action
// registry or the session's own operations.
import { useCallback, useContext, useMemo, useRef, useState, type ReactNode } from 'react';
import type { ActionArgs } from '../../../editing/ui/actions/types';
import type { EditorSession } from '../../../editing/ui/editor/editorSession';
import { timelineMenuServices } from '../../../editing/ui/timeline/menus/menuServices';
import type { LayoutPresetOption } from '../../../app/ui/workspace/panels';
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas';
import { sequenceEndFrame } from '../../../project/ui/model/clipTiming';
import type { ProjectDocument } from '../../../project/ui/model/document';
import type { NativePlanOptions, NativePlanWriter } from '../nativePreview/useNativePreview';
import { pageAssetUrl } from '../media/PageMediaStage';
import { ColorStandardPicker } from './components/ColorStandardPicker/ColorStandardPicker';
import { storedColorStandard } from './model/colorStandardPicker';
import { ProjectFormatPicker } from './components/ProjectFormatPicker/ProjectFormatPicker';
import { projectFormatOf } from './model/projectFormatPicker';
import { planCardFiles, TitleCardsContext, useDraggedTitle, withoutCard } from '../media/titleCardHandOver';
import { PreviewOverlays, useEffectRegionTarget, type PreviewOverlaysProps } from '../overlays';
import { applyPreviewTransform, followsPixelTracking } from '../overlays/model/transformCommit';
import type { TransformPatch } from '../overlays/model/transformGesture';
import { buildNativePreviewPlan, type PlanDocument } from '../plan/buildNativePreviewPlan';
import type { PreviewPlanOptions } from '../plan/planOptions';
import type { TransportAction } from './monitorModel';
import { assetLength, setSourceFrame, sourceAsset, sourceRangeDrag } from './monitorSession';
import { PreviewMonitor } from './PreviewMonitor';
import type { MonitorPlaybackState } from './useMonitorPlayback';
import { useGuidesHidden, useObjectAdjustment } from './guidesHidden';
import { NativePictureContext, nativeDrawsMatteAt } from './nativePicture';
import { useMonitorTitleEdit } from './useMonitorTitleEdit';
import { useStickerMovePrompt } from './useStickerMovePrompt';
import { PenMatteMonitorEditor } from './PenMatteMonitorEditor';

export interface SessionPreviewMonitorProps {
  readonly session: EditorSession;
  /** Counts the session's changes; the monitor draws again when it changes. */
  readonly revision: number;
  readonly runAction: (id: string, args?: ActionArgs) => void;
  readonly layout?: {
    readonly options: readonly LayoutPresetOption[];
    readonly activeId: string | null;
    readonly onApply: (id: string) => void;
    readonly onSave: (name: string) => boolean;
    readonly onDelete: (id: string) => void;
    /** The docked workspace asks the monitor to take all the room its panel has. */
    readonly fillAvailableSpace?: boolean;
  };
  readonly writePlan?: NativePlanWriter<ProjectDocument>;
  readonly planOptions?: Partial<NativePlanOptions>;
  readonly viewerLayers?: ReactNode;
  /** A drawing layer lies over the picture: the picking buttons and the transform box stand aside. */
  readonly annotating?: boolean;
  /** More tools in the program's header. */
  readonly headerTools?: ReactNode;
  /** The project the program shows instead of the session's, while a change is only looked at (nothing committed). */
  readonly shownDocument?: ProjectDocument;
  readonly children?: ReactNode;
}

/** The preview plan of the project, as the native player reads it. */
export const writeNativePlan: NativePlanWriter<ProjectDocument> = (project, durationFrames, options) =>
  buildNativePreviewPlan(project as unknown as PlanDocument, durationFrames, options as unknown as PreviewPlanOptions);

/** The registry action and its arguments behind each transport button. */
export const TRANSPORT_ACTIONS: Readonly<Record<TransportAction, readonly [string, ActionArgs?]>> = {
  'jump-start': ['monitor_jump_start'],
  'step-back-15': ['monitor_step', { frames: -15 }],
  'source-in': ['source_mark_in'],
  'step-back-1': ['monitor_step', { frames: -1 }],
  'play-toggle': ['play_toggle'],
  'step-forward-1': ['monitor_step', { frames: 1 }],
  'step-forward-15': ['monitor_step', { frames: 15 }],
  'source-out': ['source_mark_out'],
  'jump-end': ['monitor_jump_end'],
  'source-drag': ['source_place_toggle'],
  'source-end': ['source_append'],
};

/** The overlays over the program picture; a track matte the native player draws is not composited again. */
function ProgramOverlays(props: PreviewOverlaysProps) {
  const nativePicture = useContext(NativePictureContext);
  return <PreviewOverlays {...props} nativeDrawsMatte={nativePicture && nativeDrawsMatteAt(props.project, props.frame)} />;
}

export function SessionPreviewMonitor({
  session,
  runAction,
  layout,
  writePlan = writeNativePlan,
  planOptions,
  viewerLayers,
  annotating,
  headerTools,
  shownDocument,
  children,
}: SessionPreviewMonitorProps) {
  const { playheadFrame } = session.state;
  const document = shownDocument ?? session.state.document;
  const { view } = session;
  const source = timelineMenuServices(session).source;
  const asset = sourceAsset(session);
  const [guidesHidden] = useGuidesHidden();
  const canvas = canvasSizeForStyleGuide(document.styleGuide);
  const sessionRef = useRef(session);
  sessionRef.current = session;

  // The session's play state follows what the monitor really does (it stops at the end, refuses
  // an empty range).
  const onPlaybackStateChange = useCallback((state: MonitorPlaybackState) => {
    const { view: current, transport } = sessionRef.current;
    if (current.isPlaying !== state.isPlaying || (state.isPlaying && current.playbackRate !== state.playbackRate)) {
      transport.setLocalPlaybackIntent(state.isPlaying, state.isPlaying ? state.playbackRate : 0);
    }
  }, []);

  const playback = (document.softwareSettings as { playback?: Record<string, unknown> } | undefined)?.playback;
  const [objectAdjustment] = useObjectAdjustment();
  const selectedClip = document.clips.find((clip) => clip.id === session.state.selectedClipId);
  // The region of the effect whose controls are shown: drawn and dragged over the picture.
  const regionTarget = useEffectRegionTarget();
  const effectRegion = regionTarget?.secondsAt ? { ...regionTarget, trackSeconds: regionTarget.secondsAt(playheadFrame) } : regionTarget;
  const program = view.monitorMode === 'timeline';
  // A title being retyped on the monitor: the picture shows the draft, and a finished edit is one undo step.
  const titleEdit = useMonitorTitleEdit(view.inlineTextEditRequest, document, playheadFrame, canvas, (clip) => runAction('update_clip', { clip }));
  // Moving a sticker that follows the picture asks how the move applies to its tracked path.
  const stickerMove = useStickerMovePrompt();
  // Ready title cards play in the native player in place of the titles they stand for.
  // A title dragged on the monitor is drawn by the page until the drag ends.
  const handedOver = useContext(TitleCardsContext);
  const draggedTitle = useDraggedTitle();
  const titleCards = useMemo(() => withoutCard(handedOver, draggedTitle), [handedOver, draggedTitle]);
  const shownClips = titleEdit.document.clips;
  // A clip the native player draws, dragged by its transform box: the player shows each step at
  // once, written into the clip as the release will commit it. A clip following pixel tracking
  // asks how the move applies first, so it moves on the picture once committed.
  const [dragged, setDragged] = useState<{ readonly clipId: string; readonly patch: TransformPatch } | null>(null);
  const onPreviewPatch = useCallback((clipId: string, patch: TransformPatch | undefined) => setDragged(patch ? { clipId, patch } : null), []);
  const liveProject = useMemo(() => {
    if (!dragged || !program) return null;
    const shown = titleEdit.document;
    const clip = shown.clips.find((candidate) => candidate.id === dragged.clipId);
    if (!clip || followsPixelTracking(clip)) return null;
    const moved = applyPreviewTransform(clip, { clipId: clip.id, frame: playheadFrame, patch: dragged.patch }, shown);
    return moved === clip ? null : { ...shown, clips: shown.clips.map((candidate) => (candidate === clip ? moved : candidate)) };
  }, [dragged, program, titleEdit.document, playheadFrame]);
  const cardPlanOptions = useMemo(() => {
    const textCardFiles = planCardFiles(titleCards, shownClips);
    return textCardFiles ? { ...planOptions, textCardFiles } : planOptions;
  }, [planOptions, titleCards, shownClips]);
  const overlays = program ? (
    <ProgramOverlays
      mode="timeline"
      project={titleEdit.document}
      frame={playheadFrame}
      playing={view.isPlaying}
      selectedClip={selectedClip}
      guides={view.previewGuides}
      guidesHidden={guidesHidden}
      magneticSnap={view.magneticSnap}
      objectAdjustment={objectAdjustment}
      annotating={annotating}
      canvasWidth={canvas.width}
      canvasHeight={canvas.height}
      playbackRate={view.playbackRate}
      mediaUrl={(matteAsset) => pageAssetUrl(matteAsset, titleEdit.document)}
      onSelectClip={(clipId) => session.selection.handleSelectClip(clipId)}
      chooseTrackedPatch={stickerMove.choose}
      onPreviewPatch={onPreviewPatch}
      inlineEditing={titleEdit.editing}
      onOpenTextEditor={(clipId) => runAction('edit_title_text', { clipId })}
      onUpdateClip={(clipId, patch, frame, options) =>
        runAction('preview_transform_clip', { clipId, patch, frame, ...(options?.trackingChoice ? { trackingChoice: options.trackingChoice } : {}) })
      }
      effectRegion={effectRegion}
      onUpdateEffectRegion={(_clipId, _effectId, region, track) => effectRegion?.write?.(region, track)}
    />
  ) : null;
  return (
    <TitleCardsContext.Provider value={titleCards}>
      <PreviewMonitor<ProjectDocument>
        monitorMode={view.monitorMode}
        project={titleEdit.document}
        canvasWidth={canvas.width}
        canvasHeight={canvas.height}
        playheadFrame={playheadFrame}
        durationFrames={sequenceEndFrame(document.clips)}
        playbackRequest={view.playbackRequest}
        playbackSettings={playback}
        guidesHidden={guidesHidden}
        sourceAsset={asset ? { id: asset.id, name: asset.name, durationFrames: assetLength(session, asset) } : undefined}
        sourceFrame={source.state.sourceFrame}
        sourceInFrame={source.state.sourceInFrame}
        sourceOutFrame={source.state.sourceOutFrame}
        isSourceInsertDragActive={source.state.sourceInsertDrag !== null && source.state.sourceInsertDrag.interaction !== 'pointer'}
        layoutPresets={layout ? { options: layout.options, activeId: layout.activeId } : undefined}
        fillAvailableSpace={layout?.fillAvailableSpace}
        writePlan={writePlan}
        planOptions={cardPlanOptions}
        liveProject={liveProject}
        viewerLayers={
          <>
            {viewerLayers}
            {overlays}
            {program ? titleEdit.editor : null}
            {program ? stickerMove.prompt : null}
            {program ? <PenMatteMonitorEditor clip={selectedClip} frame={playheadFrame} onCommit={(clip) => runAction('update_clip', { clip })} /> : null}
          </>
        }
        objectAdjustment={program ? { on: objectAdjustment, toggle: () => runAction('preview_toggle_object_adjustment') } : undefined}
        headerTools={
          program ? (
            <>
              {headerTools}
              <ProjectFormatPicker
                value={projectFormatOf(document.styleGuide)}
                onChange={(format) =>
                  runAction('set_project_format', { aspectRatio: format.aspectRatio, width: format.canvasSize.width, height: format.canvasSize.height })
                }
              />
              <ColorStandardPicker standard={storedColorStandard(document.colorStandard)} onChange={(standard) => runAction('set_color_standard', { standard })} />
            </>
          ) : undefined
        }
        pageMedia={{ sourceAsset: asset }}
        onTransportAction={(action) => {
          const [id, args] = TRANSPORT_ACTIONS[action];
          runAction(id, args);
        }}
        onPlayheadChange={(frame) => session.transport.handleTimelinePlayheadChange(frame)}
        onSourceFrameChange={(frame) => setSourceFrame(session, frame)}
        onSourceRangeChange={(range) => source.handleSourceRangeChange(range)}
        onSourceDragStateChange={(active) => source.handleSourceDragStateChange(active, active ? sourceRangeDrag(session, 'pointer') : null)}
        onSourceMouseDrop={({ clientX, clientY, altKey }) => {
          // A drag cancelled on the way (Escape or the right button over the timeline) places nothing.
          const dragging = source.state.sourceInsertDrag !== null;
          const payload = sourceRangeDrag(session, 'pointer');
          source.handleSourceDragStateChange(false, null);
          if (payload && dragging) runAction('source_release_drop', { payload, clientX, clientY, altKey });
        }}
        onPlaybackStateChange={onPlaybackStateChange}
        onAudioMeterChange={(meter) => session.transport.handleAudioMeterChange(meter)}
        onToggleGuides={() => runAction('preview_toggle_guides')}
        onPreviewQualityChange={(quality) => runAction('preview_quality', { quality })}
        onApplyLayoutPreset={layout?.onApply}
        onSaveLayoutPreset={layout?.onSave}
        onDeleteLayoutPreset={layout?.onDelete}
      >
        {children}
      </PreviewMonitor>
    </TitleCardsContext.Provider>
  );
}
