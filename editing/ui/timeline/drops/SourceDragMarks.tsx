// What the timeline draws of a pointer drag of source material: the block where the range would land
// on a row, the zone that opens a new video track, and the outline of the clip an Alt release would
// replace.
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { NEW_TRACK_ZONE_LABEL, NEW_TRACK_ZONE_TEXT, REPLACE_OK_TEXT, sourcePreviewLabel, type ReplaceOutline, type SourceDragPreview } from './sourcePointerDrag.ts';

/** A place on a lane: frames times the share of the lane one frame takes (set on the content). */
const lanePlace = (frames: number): string => `calc(var(--timeline-frame-share) * ${frames})`;

/** The block where the dragged range would land on a row, at least 1 % of the lane wide. */
export function SourceDropPreviewBlock({ preview, time, labelRight }: { readonly preview: SourceDragPreview; readonly time: string; readonly labelRight: boolean }) {
  return (
    <span
      className={`timeline-source-drop-preview is-${preview.editMode}`}
      style={{ left: lanePlace(preview.frame), width: `max(1%, ${lanePlace(preview.frames)})` }}
      data-frame={preview.frame}
      data-edit-mode={preview.editMode}
    >
      <span className={`timeline-source-drop-label${labelRight ? ' is-right' : ''}`}>{sourcePreviewLabel(preview.editMode, time, shortcutText('⌘'))}</span>
    </span>
  );
}

/** The row above the tracks that opens a new video track for the dragged material. */
export function NewTrackZone({ frame, editMode, durationFrames }: { readonly frame: number | null; readonly editMode: string; readonly durationFrames: number }) {
  return (
    <div className={`timeline-track timeline-new-track-zone${frame !== null ? ' is-active' : ''}`} data-track-id="new-video-track">
      <div className="track-header timeline-new-track-zone-header">{NEW_TRACK_ZONE_LABEL}</div>
      <div className="track-lane" data-canvas-duration-frames={durationFrames}>
        <span className="timeline-new-track-zone-text">{NEW_TRACK_ZONE_TEXT}</span>
        {frame !== null && <span className={`timeline-new-track-zone-line is-${editMode}`} style={{ left: lanePlace(frame) }} data-frame={frame} />}
      </div>
    </div>
  );
}

/** The outline over the clip an Alt release would replace: green with "⌥ 取代這段", red with why not. */
export function ReplaceOutlineBox({ outline }: { readonly outline: ReplaceOutline }) {
  return (
    <div
      className={`timeline-replace-outline${outline.ok ? ' is-ok' : ' is-refused'}`}
      style={{ left: outline.left, top: outline.top, width: outline.width, height: outline.height }}
      data-clip-id={outline.clipId}
      role="status"
    >
      <span className="timeline-replace-outline-text">{outline.ok ? shortcutText(REPLACE_OK_TEXT) : outline.message}</span>
    </div>
  );
}
