// Changes outside the clip list that still make one undo step each: track header flags and markers.
import type { Track } from '../../../../project/ui/model/tracks.ts';
import { moveMarkerToFrame, sortMarkersByFrame } from '../marks/markerEdits.ts';
import type { TimelineEditContext } from './timelineEditor.ts';

export interface TrackMarkerCommands {
  handleTrackStateChange(trackId: string, patch: Partial<Track>): void;
  commitProjectMarkers(markers: readonly unknown[]): void;
  handleTimelineMarkerFrameChange(markerId: string, frame: number): void;
}

export function createTrackMarkerCommands(context: TimelineEditContext): TrackMarkerCommands {
  const { state, history } = context;

  /** Records the current state as one undo step (no merging; redo cleared). */
  function recordStep(): void {
    history.pushTimelineSnapshot(history.makeTimelineSnapshot(), { trim: true });
  }

  function commitProjectMarkers(markers: readonly unknown[]): void {
    recordStep();
    context.replaceDocument({ ...state.document, markers: sortMarkersByFrame(markers) });
  }

  return {
    handleTrackStateChange(trackId, patch) {
      const project = state.document;
      if (!project.tracks.some((track) => track.id === trackId)) return;
      recordStep();
      const tracks = project.tracks.map((track) => (track.id === trackId ? { ...track, ...patch, id: track.id } : track));
      context.replaceDocument({ ...project, tracks });
    },

    commitProjectMarkers,

    handleTimelineMarkerFrameChange(markerId, frame) {
      // A marker deleted meanwhile (by an agent, an undo) is refused: no step, no move message.
      const moved = moveMarkerToFrame(state.document.markers, markerId, frame);
      if (!moved.ok) {
        context.refuse(moved.message);
        return;
      }
      commitProjectMarkers(moved.markers);
      context.report('success', `Marker 已移動到 frame ${moved.frame}。`);
    },
  };
}
