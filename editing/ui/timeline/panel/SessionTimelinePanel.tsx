// The timeline panel over the editor session: the session's document, selection, playhead and view
// switches become the panel's inputs, and the panel's callbacks run the session's operations. The
// page redraws it after every change of the session (`revision` counts them).
import type { EditorSession } from '../../editor/editorSession.ts';
import { TRIM_TOOL_KEYS } from '../../editor/rangeTools.ts';
import type { ReactNode } from 'react';
import { ClipStripProvider } from '../strips/ClipStripContext.tsx';
import { dispatchTimelineAction } from '../menus/menuDispatch.ts';
import { useTimelineMenus } from '../menus/useTimelineMenus.tsx';
import { useTimelinePointerEdits } from '../drag/useTimelinePointerEdits.tsx';
import { TimelinePanel } from './TimelinePanel.tsx';
import type { AudioMeterLevels, SelectedRollEditPoint, TimelinePanelProps, TimelineTool, TimelineToolbarCallbacks } from './types.ts';

export interface SessionTimelinePanelProps {
  readonly session: EditorSession;
  /** Changes whenever the session changed, so the panel redraws. */
  readonly revision: number;
  readonly audioMeter?: AudioMeterLevels;
  readonly sequenceTabs?: ReactNode;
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
      | 'logDiagnostic'
      | 'finderDrop'
    >
  > &
    Pick<TimelineToolbarCallbacks, 'onOpenCommandPalette' | 'onAddTextClip' | 'onPremiereSync' | 'onAfterEffectsSync'>;
}

const TRIM_TOOL_KEY: Readonly<Record<string, string>> = Object.fromEntries(Object.entries(TRIM_TOOL_KEYS).map(([key, entry]) => [entry.tool, key]));

function chooseTool(session: EditorSession, tool: TimelineTool): void {
  const current = session.view.tool;
  if (tool === 'select' || tool === current) session.ranges.handleSelectTool();
  else if (tool === 'razor') session.ranges.handleToggleRazorTool();
  else if (TRIM_TOOL_KEY[tool]) session.ranges.handleToggleTrimTool(TRIM_TOOL_KEY[tool]);
}

export function SessionTimelinePanel({ session, audioMeter, sequenceTabs, extra = {} }: SessionTimelinePanelProps) {
  const { state, view, timeline, transport, selection, markers, ranges } = session;
  const pointerEdits = useTimelinePointerEdits(session);
  // Right-click menus, the replace dialog and source drops; a host's own context-menu hook wins.
  const menus = useTimelineMenus(session, extra.finderDrop);
  const changed = () => timeline.context.services.changed?.();
  // The chosen cut lives in the session, where the arrow keys roll it.
  const chosen = view.rollEditPoint;
  const rollPoint: SelectedRollEditPoint | null = chosen ? { ...chosen, key: chosen.key ?? `${chosen.leftClipId}:${chosen.rightClipId}` } : null;
  const setRollPoint = (point: SelectedRollEditPoint | null) => {
    view.rollEditPoint = point ?? undefined;
    changed();
  };
  const panel = (
    <>
      <TimelinePanel
        project={state.document}
        audioMeter={audioMeter}
        sequenceTabs={sequenceTabs}
        playheadFrame={state.playheadFrame}
        selectedClipId={state.selectedClipId === '' ? null : state.selectedClipId}
        selectedClipIds={state.selectedClipIds}
        followPlayheadEnabled={view.followPlayhead}
        snapEnabled={view.snapEnabled}
        timelineTool={view.tool}
        timelineInFrame={view.marks.inFrame}
        timelineOutFrame={view.marks.outFrame}
        timelineZoomRequest={view.zoomRequest ?? null}
        sourceEditMode={view.sourceEditMode}
        rippleDeleteEnabled={state.rippleDeleteEnabled}
        selectedRollEditPoint={rollPoint}
        onRollEditPointSelectionChange={setRollPoint}
        onSelectClip={selection.handleSelectClip}
        onSelectClips={selection.handleSelectClips}
        onSelectTrackClips={selection.handleSelectTrackClips}
        onPlayheadChange={transport.handleTimelinePlayheadChange}
        onTimelineRangeChange={({ inFrame, outFrame }) => ranges.setTimelineRange(inFrame, outFrame)}
        onMarkerFrameChange={timeline.handleTimelineMarkerFrameChange}
        onAddMarkerAtFrame={markers.handleAddMarkerAtFrame}
        onDeleteMarker={markers.handleDeleteMarker}
        onTimelineZoomChange={transport.handleTimelineZoomChange}
        onTrackStateChange={(trackId, patch) => timeline.handleTrackStateChange(trackId, patch)}
        onTimelineGapSelectionChange={() => {
          if (state.selectedGap === undefined) return;
          state.selectedGap = undefined;
          changed();
        }}
        onBladeClipAtFrame={timeline.handleBladeClipAtFrame}
        onTimelineToolChange={(tool) => chooseTool(session, tool)}
        onSelectClipsAfterPlayhead={() => void selection.handleSelectClipsAfterPlayhead()}
        onSplitSelectedClip={timeline.handleSplitSelectedClip}
        onBladeAllTracks={timeline.handleBladeAllTracksAtPlayhead}
        onAddMarker={() => markers.handleAddMarkerAtPlayhead()}
        onUndo={timeline.handleUndo}
        onRedo={timeline.handleRedo}
        onSourceEditModeChange={transport.handleSourceEditModeChange}
        onToggleRippleDelete={() => {
          state.rippleDeleteEnabled = !state.rippleDeleteEnabled;
          changed();
        }}
        onMarkTimelineIn={ranges.handleMarkTimelineIn}
        onMarkTimelineOut={ranges.handleMarkTimelineOut}
        onSnapEnabledChange={transport.handleTimelineSnapEnabledChange}
        onFollowPlayheadEnabledChange={transport.handleTimelineFollowPlayheadEnabledChange}
        onTimelineContextMenu={menus.onTimelineContextMenu}
        finderDrop={menus.finderDrop}
        {...pointerEdits}
        {...extra}
      />
      {menus.overlay}
    </>
  );
  // The clip strips' sound handles edit through the action registry; keyframe marks move the playhead.
  return (
    <ClipStripProvider
      project={state.document}
      onClipVolume={(clipId, volume) => dispatchTimelineAction(session, 'timeline_clip_volume', { clipId, volume })}
      onClipFade={(clipId, edge, frames) => dispatchTimelineAction(session, 'timeline_clip_fade', { clipId, edge, frames })}
      onPlayheadChange={transport.handleTimelinePlayheadChange}
    >
      {panel}
    </ClipStripProvider>
  );
}
