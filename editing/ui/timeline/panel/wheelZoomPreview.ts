// A burst of Ctrl+wheel steps is shown by stretching the drawn lanes, ruler and time layers around
// the pointer (one transform each, no new layout of the blocks), and the zoom is set for real once
// the wheel rests, the pointer moves away, or the stretch grows past what the drawn window covers.

/** The layers that share the lanes' time axis and stretch with them. */
const STRETCHED = '.track-lane, .timeline-ruler-scale, .timeline-marker-track, .timeline-playhead-layer, .timeline-inout-layer';
/** The wheel counts as resting after this long without a step. */
export const WHEEL_REST_MS = 140;
/**
 * Stretches beyond these factors are set for real at once: a window shrunk further may show past the
 * drawn blocks (they reach at least one screen beyond each side), and labels stretched further read badly.
 */
const MIN_STRETCH = 0.4;
const MAX_STRETCH = 4;
/** A pointer that moved this far starts a new burst around its new place. */
const ANCHOR_SLOP_PX = 4;

export interface WheelZoomHost {
  /** The zoom now set. */
  zoom(): number;
  /** Screen pixels per frame at a zoom (after the drawn length follows it). */
  pixelsPerFrame(zoom: number): number;
  /** The frame under a pointer x. */
  frameAt(clientX: number): number;
  /** Sets the zoom for real, keeping the anchor frame in its place. */
  commit(zoom: number, anchorFrame: number): void;
}

interface Burst {
  readonly anchorFrame: number;
  readonly clientX: number;
  readonly basePixelsPerFrame: number;
  readonly layers: readonly HTMLElement[];
  zoom: number;
}

export interface WheelZoomPreview {
  /** One wheel step: the zoom multiplied by `factor` around the pointer x. */
  step(factor: number, clientX: number, clampZoom: (zoom: number) => number): void;
  /** Sets a running burst for real now. */
  flush(): void;
  dispose(): void;
}

export function createWheelZoomPreview(container: HTMLElement, host: WheelZoomHost): WheelZoomPreview {
  let burst: Burst | null = null;
  let rest: ReturnType<typeof setTimeout> | undefined;
  // The zoom a burst set, until the host draws it: a burst that follows at once (the pointer moved
  // mid-burst) goes on from it instead of the zoom still drawn, so the first burst is kept.
  let committed: { readonly zoom: number; readonly drawnZoom: number } | null = null;

  const unstretch = (layers: readonly HTMLElement[]) => {
    for (const layer of layers) {
      layer.style.transform = '';
      layer.style.transformOrigin = '';
    }
  };
  const flush = () => {
    clearTimeout(rest);
    rest = undefined;
    const done = burst;
    if (!done) return;
    burst = null;
    unstretch(done.layers);
    committed = { zoom: done.zoom, drawnZoom: host.zoom() };
    host.commit(done.zoom, done.anchorFrame);
  };

  return {
    step(factor, clientX, clampZoom) {
      if (burst && Math.abs(clientX - burst.clientX) > ANCHOR_SLOP_PX) flush();
      if (!burst) {
        const drawn = host.zoom();
        const zoom = committed !== null && committed.drawnZoom === drawn ? committed.zoom : drawn;
        committed = null;
        const layers = [...container.querySelectorAll<HTMLElement>(STRETCHED)];
        burst = { anchorFrame: host.frameAt(clientX), clientX, basePixelsPerFrame: host.pixelsPerFrame(drawn), layers, zoom };
        // Each layer stretches around the pointer's place on it; every place is read before any is
        // written, so the reads cost one layout at most.
        const lefts = layers.map((layer) => layer.getBoundingClientRect().left);
        layers.forEach((layer, index) => (layer.style.transformOrigin = `${clientX - lefts[index]}px 0`));
      }
      const next = clampZoom(burst.zoom * factor);
      if (next === burst.zoom) return;
      burst.zoom = next;
      const stretch = host.pixelsPerFrame(next) / Math.max(1e-9, burst.basePixelsPerFrame);
      if (stretch < MIN_STRETCH || stretch > MAX_STRETCH) {
        flush();
        return;
      }
      for (const layer of burst.layers) layer.style.transform = `scaleX(${stretch})`;
      clearTimeout(rest);
      rest = setTimeout(flush, WHEEL_REST_MS);
    },
    flush,
    dispose() {
      clearTimeout(rest);
      if (burst) unstretch(burst.layers);
      burst = null;
    },
  };
}
