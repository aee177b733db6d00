// Where a library card dragged over the window would land on the timeline: the lane under the
// pointer (a video or text track that is not locked) and the frame there, snapped within 10 px to the
// lane's start, the playhead and the clip edges when the lane snaps. Read from the timeline's markup.

/** A new caption's place: its first frame on a track. */
export interface LibraryDropTarget {
  readonly frame: number;
  readonly trackId: string;
}

export interface LaneRect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

/** The target with where it stands on screen: the frame's x and the lane's rectangle. */
export interface LocatedDropTarget {
  readonly target: LibraryDropTarget;
  readonly x: number;
  readonly lane: LaneRect;
}

/** A lane as the hit test reads it. */
export interface LaneReading {
  readonly rect: LaneRect;
  readonly durationFrames: number;
  /** The frames that attract the pointer; empty when the lane does not snap. */
  readonly snapFrames: readonly number[];
}

const TRACK_ID = /^(v[1-6]|a[1-4])$/;
const SNAP_PX = 10;

/** The frame under the pointer's x on a lane: proportional, or the nearest snap frame within 10 px. */
export function laneFrameAt(lane: LaneReading, x: number): { readonly frame: number; readonly x: number } | undefined {
  const { rect, durationFrames } = lane;
  if (!(durationFrames > 0) || !(rect.width > 0)) return undefined;
  const xOf = (frame: number) => rect.left + (rect.width * frame) / durationFrames;
  let best: { frame: number; distance: number } | undefined;
  for (const frame of lane.snapFrames) {
    const distance = Math.abs(xOf(frame) - x);
    if (distance <= SNAP_PX && (!best || distance < best.distance)) best = { frame, distance };
  }
  const frame = best ? best.frame : Math.max(0, Math.round(((x - rect.left) / rect.width) * durationFrames));
  return { frame, x: xOf(frame) };
}

function numberAttribute(element: Element, name: string): number | undefined {
  const raw = element.getAttribute(name);
  if (raw === null || raw.trim() === '') return undefined;
  const value = Number(raw);
  return Number.isFinite(value) ? value : undefined;
}

/** The lane's duration, rectangle and (when it snaps) its snap frames. */
export function readLane(lane: Element): LaneReading {
  const box = lane.getBoundingClientRect();
  const snapFrames: number[] = [];
  if (lane.getAttribute('data-snap-enabled') === 'true') {
    snapFrames.push(0);
    const playhead = numberAttribute(lane, 'data-playhead-frame');
    if (playhead !== undefined) snapFrames.push(playhead);
    for (const clip of lane.querySelectorAll('.timeline-clip')) {
      for (const name of ['data-timeline-start-frame', 'data-timeline-end-frame']) {
        const frame = numberAttribute(clip, name);
        if (frame !== undefined) snapFrames.push(frame);
      }
    }
  }
  return {
    rect: { left: box.left, top: box.top, width: box.width, height: box.height },
    durationFrames: numberAttribute(lane, 'data-canvas-duration-frames') ?? 0,
    snapFrames,
  };
}

/** A track row a caption can go on: a known id, not a sound track, not locked. */
function takesCaptions(track: Element): string | undefined {
  const id = track.getAttribute('data-track-id') ?? '';
  if (!TRACK_ID.test(id)) return undefined;
  const classes = track.classList;
  if (classes.contains('audio') || classes.contains('is-audio') || classes.contains('locked')) return undefined;
  return id;
}

/** The timeline target under a page point, or none. */
export function libraryDropTargetAt(x: number, y: number, page: Pick<Document, 'elementFromPoint'> = document): LocatedDropTarget | undefined {
  const hit = page.elementFromPoint(x, y);
  const lane = hit?.closest('.track-lane');
  const track = lane?.closest('.timeline-track');
  if (!lane || !track) return undefined;
  const trackId = takesCaptions(track);
  if (trackId === undefined) return undefined;
  const reading = readLane(lane);
  const at = laneFrameAt(reading, x);
  return at ? { target: { frame: at.frame, trackId }, x: at.x, lane: reading.rect } : undefined;
}
