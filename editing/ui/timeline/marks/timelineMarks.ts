// The timeline's In and Out marks, the range they make, and which transport actions end a limited
// playback between them.

/** Each mark is a whole frame ≥ 0, or null when not set. */
export interface TimelineMarks {
  readonly inFrame: number | null;
  readonly outFrame: number | null;
}

/** In (inclusive) before Out (exclusive). */
export interface MarkedRange {
  readonly inFrame: number;
  readonly outFrame: number;
}

function markFrame(value: number | null): number | null {
  if (value === null || !Number.isFinite(value)) return null;
  return Math.max(0, Math.round(value));
}

export function makeTimelineMarks(inFrame: number | null, outFrame: number | null): TimelineMarks {
  return { inFrame: markFrame(inFrame), outFrame: markFrame(outFrame) };
}

/** The range between the marks, taken in order; nothing when a mark is missing or both are equal. */
export function markedRange(marks: TimelineMarks): MarkedRange | undefined {
  const { inFrame, outFrame } = marks;
  if (inFrame === null || outFrame === null || inFrame === outFrame) return undefined;
  return { inFrame: Math.min(inFrame, outFrame), outFrame: Math.max(inFrame, outFrame) };
}

/** Transport actions that start or redirect playback. */
const PLAYBACK_STARTING_ACTIONS: ReadonlySet<string> = new Set(['play', 'toggle', 'reverse', 'step']);

/** Starting, toggling, reversing or stepping ends a playback limited to the marks, unless kept. */
export function clearsPlaybackRange(action: string, preserve = false): boolean {
  return !preserve && PLAYBACK_STARTING_ACTIONS.has(action);
}

/** The same actions cancel a pending play-around-the-cut stop frame, unless kept. */
export function clearsPlayAroundStop(action: string, preserve = false): boolean {
  return !preserve && PLAYBACK_STARTING_ACTIONS.has(action);
}

/** Playback requests review unless they say `reviewPlayback: false`. */
export function wantsReviewPlayback(request: { readonly reviewPlayback?: unknown }): boolean {
  return request.reviewPlayback !== false;
}
