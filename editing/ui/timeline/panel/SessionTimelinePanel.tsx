// The timeline panel over the editor session: the session's document, selection, playhead and view
// switches become the panel's inputs, and each of the panel's callbacks runs its action through the
// page's one dispatcher. The page redraws it after every change of the session (`revision` counts them).
import type { EditorSession } from '../../editor/editorSession.ts';
import type { ReactNode } from 'react';
import { useActionDispatcher } from '../../actions/dispatcher.tsx';
import { ClipStripProvider } from '../strips/ClipStripContext.tsx';
import { useTimelineMenus } from '../menus/useTimelineMenus.tsx';
import { useTimelinePointerEdits } from '../drag/useTimelinePointerEdits.tsx';
import { TimelinePanel } from './TimelinePanel.tsx';
import { clipsAtFrame } from '../ops/index.ts';
import { recordOperation } from '../../../../pages/ui/operationLog/operationLog.ts';
import type { Clip } from '../ops/types.ts';
import type { AudioMeterLevels, SelectedRollEditPoint, TimelinePanelProps, TimelineToolbarCallbacks } from './types.ts';
import { SpeedCurveHost } from '../menus/SpeedCurveDialog.tsx';
import { TransitionLayerHost } from '../transitions/TransitionLayerHost.tsx';

export interface SessionTimelinePanelProps {
  readonly session: EditorSession;
  /** Changes whenever the session changed, so the panel redraws. */
  readonly revision: number;
  readonly audioMeter?: AudioMeterLevels;
  readonly sequenceTabs?: ReactNode;
  /** The "+" buttons, bars and settings menu of transitions over the video rows (on unless false). */
  readonly transitionLayer?: boolean;
  /** Hooks the panel leaves to other features: drags, context menus, the palette, syncs. */
  readonly extra?: Partial<
    Pick<
      TimelinePanelProps,
      | 'onClipPointerDown'
      | 'onEditPointPointerDown'
      | 'onTimelineContextMenu'
      | 'onOpenTextStudio'
      | 'onOpenSequence'
      | 'onVoiceoverRecord'
      | 'voiceoverRecordingTrackId'
      | 'logDiagnostic'
      | 'finderDrop'
    >
  > &
    Pick<TimelineToolbarCallbacks, 'onOpenCommandPalette' | 'onAddTextClip' | 'onPremiereSync' | 'onAfterEffectsSync'>;
}

/** With nothing selected, the clip the playhead-based commands act on: the top clip under the playhead. */
export function playheadTargetClipId(project: { readonly clips: readonly Clip[] }, playheadFrame: number, selectedClipIds: readonly string[]): string | null {
  if (selectedClipIds.length > 0) return null;
  return clipsAtFrame(project, playheadFrame)[0]?.id ?? null;
}

export function SessionTimelinePanel({ session, audioMeter, sequenceTabs, transitionLayer = true, extra = {} }: SessionTimelinePanelProps) {
  const { state, view } = session;
  const { dispatch } = useActionDispatcher();
  const pointerEdits = useTimelinePointerEdits(session);
  // Right-click menus, the replace dialog and source drops; a host's own context-menu hook wins.
  const menus = useTimelineMenus(session, extra.finderDrop);
  // The chosen cut lives in the session, where the arrow keys roll it.
  const chosen = view.rollEditPoint;
  const rollPoint: SelectedRollEditPoint | null = chosen ? { ...chosen, key: chosen.key ?? `${chosen.leftClipId}:${chosen.rightClipId}` } : null;
  const run = (id: string, args?: Readonly<Record<string, unknown>>) => void dispatch(id, args);
  const panel = (
    <>
      <TimelinePanel
        project={state.document}
        audioMeter={audioMeter ?? view.audioMeter}
        sequenceTabs={sequenceTabs}
        playheadFrame={state.playheadFrame}
        selectedClipId={state.selectedClipId === '' ? null : state.selectedClipId}
        selectedClipIds={state.selectedClipIds}
        playheadTargetClipId={playheadTargetClipId(state.document, state.playheadFrame, state.selectedClipIds)}
        followPlayheadEnabled={view.followPlayhead}
        snapEnabled={view.snapEnabled}
        timelineTool={view.tool}
        timelineInFrame={view.marks.inFrame}
        timelineOutFrame={view.marks.outFrame}
        timelineZoomRequest={view.zoomRequest ?? null}
        sourceEditMode={view.sourceEditMode}
        rippleDeleteEnabled={state.rippleDeleteEnabled}
        selectedRollEditPoint={rollPoint}
        onRollEditPointSelectionChange={(point) => run('choose_roll_edit_point', { point })}
        onSelectClip={(clipId) => run('select_clip', { clipId })}
        onSelectClips={(clipIds) => run('select_clips', { clipIds })}
        onSelectTrackClips={(trackId, additive) => run('select_track_clips', { trackId, additive })}
        onPlayheadChange={(frame) => run('set_playhead', { frame })}
        onTimelineRangeChange={({ inFrame, outFrame }) => run('set_timeline_range', { inFrame, outFrame })}
        onMarkerFrameChange={(markerId, frame) => run('move_marker', { markerId, frame })}
        onAddMarkerAtFrame={(frame) => run('add_marker_at', { frame })}
        onDeleteMarker={(markerId) => run('delete_marker_by_id', { markerId })}
        onTimelineZoomChange={(pixelsPerSecond) => run('timeline_zoom', { pixelsPerSecond })}
        onTrackStateChange={(trackId, patch) => run('track_state', { trackId, patch })}
        onTimelineGapSelectionChange={() => run('clear_gap_selection')}
        onBladeClipAtFrame={(clipId, frame, allTracks) => run('blade_clip_at', { clipId, frame, allTracks })}
        onTimelineToolChange={(tool) => run('timeline_choose_tool', { tool })}
        onSelectClipsAfterPlayhead={() => run('select_after_playhead')}
        onSplitSelectedClip={() => run('split_selected_clip')}
        onBladeAllTracks={() => run('blade_all_tracks_at_playhead')}
        onAddMarker={() => run('add_marker')}
        onUndo={() => run('undo')}
        onRedo={() => run('redo')}
        onSourceEditModeChange={(mode) => run('source_edit_mode', { mode })}
        onToggleRippleDelete={() => run('toggle_ripple_delete_mode')}
        onMarkTimelineIn={() => run('mark_in')}
        onMarkTimelineOut={() => run('mark_out')}
        onSnapEnabledChange={(enabled) => run('timeline_set_snap', { enabled })}
        onFollowPlayheadEnabledChange={(enabled) => run('timeline_set_follow', { enabled })}
        onOpenAiWorkbench={() => run('ai_workbench')}
        onAddTextClip={() => run('add_text')}
        logDiagnostic={(type, text) => recordOperation(type, text)}
        onTimelineContextMenu={menus.onTimelineContextMenu}
        finderDrop={menus.finderDrop}
        sourceDrag={menus.sourceDrag}
        onOpenTextStudio={(clipId) => run('open_text_studio', { clipId })}
        onVoiceoverRecord={(trackId) => run('voiceover_record', { trackId })}
        {...pointerEdits}
        {...extra}
      />
      {menus.overlay}
      <SpeedCurveHost session={session} />
    </>
  );
  // The clip strips' sound handles edit through the action registry; keyframe marks move the playhead.
  return (
    <ClipStripProvider
      project={state.document}
      onClipVolume={(clipId, volume) => run('timeline_clip_volume', { clipId, volume })}
      onClipFade={(clipId, edge, frames) => run('timeline_clip_fade', { clipId, edge, frames })}
      onPlayheadChange={(frame) => run('set_playhead', { frame })}
      onReplaceClip={(clip) =>
        session.timeline.commitTimelineClips(
          session.state.document.clips.map((candidate) => (candidate.id === clip.id ? clip : candidate)),
          clip.id,
          [clip.id],
        )
      }
    >
      {transitionLayer ? (
        <TransitionLayerHost session={session} run={run}>
          {panel}
        </TransitionLayerHost>
      ) : (
        panel
      )}
    </ClipStripProvider>
  );
}
