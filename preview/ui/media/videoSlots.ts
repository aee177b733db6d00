// The program's two video elements: the active one is seen, the other (muted, hidden) loads the
// next clip's file so a cut can swap to an element that is already loaded and parked.

export type SlotIndex = 0 | 1;

export interface VideoSlots {
  readonly src: readonly [string | undefined, string | undefined];
  readonly active: SlotIndex;
}

export const EMPTY_SLOTS: VideoSlots = { src: [undefined, undefined], active: 0 };

export function otherSlot(slot: SlotIndex): SlotIndex {
  return slot === 0 ? 1 : 0;
}

function withSource(slots: VideoSlots, slot: SlotIndex, src: string | undefined): VideoSlots {
  const next: [string | undefined, string | undefined] = [slots.src[0], slots.src[1]];
  next[slot] = src;
  return { src: next, active: slots.active };
}

/** Shows a source: a swap when the hidden slot already holds it, else the active slot loads it. */
export function showSource(slots: VideoSlots, src: string | undefined): VideoSlots {
  if (slots.src[slots.active] === src) return slots;
  const hidden = otherSlot(slots.active);
  if (src !== undefined && slots.src[hidden] === src) return { src: slots.src, active: hidden };
  return withSource(slots, slots.active, src);
}

/** Loads the next clip's source into the hidden slot, unless the active slot already shows it. */
export function preloadSource(slots: VideoSlots, src: string | undefined): VideoSlots {
  const hidden = otherSlot(slots.active);
  if (src === undefined || slots.src[slots.active] === src || slots.src[hidden] === src) return slots;
  return withSource(slots, hidden, src);
}

/** Replaces a failed source in whichever slot holds it. */
export function replaceSource(slots: VideoSlots, failed: string, replacement: string | undefined): VideoSlots {
  let next = slots;
  for (const slot of [0, 1] as const) if (next.src[slot] === failed) next = withSource(next, slot, replacement);
  return next;
}

// Preroll across a cut: the hidden element starts playing a little before the cut so that it is
// already moving when it is swapped in. The lead is learnt from how long elements take to start.

export const STARTUP_ESTIMATE_START_MS = 150;
export const STARTUP_ESTIMATE_MIN_MS = 80;
export const STARTUP_ESTIMATE_MAX_MS = 1200;
/** A first advance seen later than this after starting says nothing about start-up time. */
export const STARTUP_MEASURE_WINDOW_MS = 1500;
/** Media time the element must have moved to count as started. */
export const STARTUP_ADVANCE_SECONDS = 0.008;

/** The preroll lead in seconds: the start-up estimate, 0.12..1.2 s. */
export function prerollLeadSeconds(estimateMs: number): number {
  return Math.min(1.2, Math.max(0.12, estimateMs / 1000));
}

/** Seconds until the cut at the playback rate (the rate counts as at least 0.1). */
export function secondsToCut(nextStartFrame: number, frame: number, fps: number, rate: number): number {
  return (nextStartFrame - frame) / (fps > 0 ? fps : 30) / Math.max(0.1, Math.abs(rate));
}

/** Whether the preroll starts now: the cut is ahead and within the lead. */
export function shouldStartPreroll(nextStartFrame: number, frame: number, fps: number, rate: number, estimateMs: number): boolean {
  const left = secondsToCut(nextStartFrame, frame, fps, rate);
  return left > 0 && left <= prerollLeadSeconds(estimateMs);
}

/** The estimate after one measured start-up: half the old plus half the new, 80..1200 ms. */
export function updateStartupEstimate(oldMs: number, measuredMs: number): number {
  return Math.min(STARTUP_ESTIMATE_MAX_MS, Math.max(STARTUP_ESTIMATE_MIN_MS, 0.5 * oldMs + 0.5 * measuredMs));
}
