// Where things are in the drawn timeline panel: the scroll container, the track rows and the lanes.
// Read at the moment a drag needs them; nothing is kept.

export interface RowBox {
  readonly trackId: string;
  readonly type: string;
  readonly top: number;
  readonly bottom: number;
}

export function scrollContainer(panel: Element | null): HTMLElement | null {
  return panel?.querySelector<HTMLElement>('.timeline-scroll') ?? null;
}

export function rowBoxes(panel: Element | null): readonly RowBox[] {
  if (!panel) return [];
  return [...panel.querySelectorAll<HTMLElement>('.timeline-track[data-track-id]')].map((row) => {
    const box = row.getBoundingClientRect();
    const type = row.classList.contains('is-audio') ? 'audio' : row.classList.contains('is-text') ? 'text' : 'video';
    return { trackId: row.dataset.trackId as string, type, top: box.top, bottom: box.bottom };
  });
}

export function trackAtY(panel: Element | null, clientY: number): string | undefined {
  return rowBoxes(panel).find((row) => clientY >= row.top && clientY < row.bottom)?.trackId;
}

/** The top of the topmost video row and the bottom of the last audio row. */
export function newTrackZone(panel: Element | null): { topVideoRowTop: number; bottomAudioRowBottom: number } | undefined {
  const rows = rowBoxes(panel);
  const video = rows.filter((row) => row.type === 'video');
  const audio = rows.filter((row) => row.type === 'audio');
  if (video.length === 0 && audio.length === 0) return undefined;
  return {
    topVideoRowTop: video.length > 0 ? Math.min(...video.map((row) => row.top)) : Number.NEGATIVE_INFINITY,
    bottomAudioRowBottom: audio.length > 0 ? Math.max(...audio.map((row) => row.bottom)) : Number.POSITIVE_INFINITY,
  };
}

export function laneBox(panel: Element | null, trackId?: string): DOMRect | undefined {
  const selector = trackId === undefined ? '.track-lane[data-track-id]' : `.track-lane[data-track-id="${CSS.escape(trackId)}"]`;
  return panel?.querySelector(selector)?.getBoundingClientRect();
}
