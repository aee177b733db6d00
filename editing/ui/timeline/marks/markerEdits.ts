// Changes to the marker list that the editor commits as one undo step each.

/** The marker fields these edits read; the rest of a stored marker is carried along. */
export interface FramedMarker {
  readonly id?: unknown;
  readonly frame?: unknown;
}

function frameOf(marker: unknown): number {
  const frame = (marker as FramedMarker | null)?.frame;
  return typeof frame === 'number' && Number.isFinite(frame) ? frame : 0;
}

/** The list sorted by frame; markers at the same frame keep their order. */
export function sortMarkersByFrame<M>(markers: readonly M[]): readonly M[] {
  return markers
    .map((marker, position) => ({ marker, position }))
    .sort((a, b) => frameOf(a.marker) - frameOf(b.marker) || a.position - b.position)
    .map(({ marker }) => marker);
}

export const MISSING_MARKER_MESSAGE = '找不到要移動的 marker，可能已被刪除。';

export type MarkerMove<M> = { readonly ok: true; readonly markers: readonly M[]; readonly frame: number } | { readonly ok: false; readonly message: string };

/**
 * The marker with that id put at max(0, round(frame)), the list sorted again. A marker that no longer
 * exists is refused, so the caller records no undo step and reports no move.
 */
export function moveMarkerToFrame<M>(markers: readonly M[], markerId: string, frame: number): MarkerMove<M> {
  const index = markers.findIndex((marker) => (marker as FramedMarker | null)?.id === markerId);
  if (index < 0) return { ok: false, message: MISSING_MARKER_MESSAGE };
  const target = Number.isFinite(frame) ? Math.max(0, Math.round(frame)) : 0;
  const moved = markers.map((marker, i) => (i === index ? ({ ...marker, frame: target } as M) : marker));
  return { ok: true, markers: sortMarkersByFrame(moved), frame: target };
}
