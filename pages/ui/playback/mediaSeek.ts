// Seeking media elements one seek at a time, and preparing a hidden element so that it shows the
// right frame before it is swapped in at a cut.
import { HANDOFF_FALLBACK_MS, SEEK_TIMEOUT_MS, SEEK_TOLERANCE_SECONDS } from './playbackTiming.ts';

/** The part of a media element seeking uses. */
export interface SeekableElement {
  currentTime: number;
  readonly readyState: number;
  addEventListener(type: string, listener: () => void): void;
  removeEventListener(type: string, listener: () => void): void;
  load(): void;
}

interface SeekState {
  generation: number;
  targetTime: number;
  toleranceSeconds: number;
  running: Promise<void> | undefined;
}

// Kept per element in a weak map, so the state goes away with the element.
const seekStates = new WeakMap<object, SeekState>();

function within(element: SeekableElement, time: number, tolerance: number): boolean {
  return Number.isFinite(element.currentTime) && Math.abs(element.currentTime - time) <= tolerance;
}

/** One seek: set the time (once metadata is there) and finish on "seeked" or after 5 s, whichever comes first. */
export function seekOnce(element: SeekableElement, time: number, tolerance: number = SEEK_TOLERANCE_SECONDS): Promise<void> {
  if (element.readyState >= 1 && within(element, time, tolerance)) return Promise.resolve();
  return new Promise<void>((resolve) => {
    let finished = false;
    const finish = () => {
      if (finished) return;
      finished = true;
      clearTimeout(timer);
      element.removeEventListener('seeked', finish);
      element.removeEventListener('loadedmetadata', onMetadata);
      resolve();
    };
    const setTime = () => {
      try {
        element.currentTime = time;
      } catch {
        finish();
        return;
      }
      if (within(element, time, tolerance) && element.readyState >= 1) finish();
    };
    const onMetadata = () => {
      element.removeEventListener('loadedmetadata', onMetadata);
      setTime();
    };
    const timer = setTimeout(finish, SEEK_TIMEOUT_MS);
    element.addEventListener('seeked', finish);
    if (element.readyState >= 1) setTime();
    else {
      element.addEventListener('loadedmetadata', onMetadata);
      try {
        element.load();
      } catch {
        finish();
      }
    }
  });
}

/**
 * Seeks an element to `seconds`. Callers during a running seek share it; the running seek repeats
 * with the newest target until no newer request came, so rapid scrubbing ends at the last time.
 */
export function seekMediaTo(element: SeekableElement, seconds: number, tolerance: number = SEEK_TOLERANCE_SECONDS): Promise<void> {
  const target = Math.max(0, Number.isFinite(seconds) ? seconds : 0);
  let state = seekStates.get(element);
  if (!state) {
    state = { generation: 0, targetTime: target, toleranceSeconds: tolerance, running: undefined };
    seekStates.set(element, state);
  }
  if (!state.running && element.readyState >= 1 && within(element, target, tolerance)) return Promise.resolve();
  state.generation += 1;
  state.targetTime = target;
  state.toleranceSeconds = tolerance;
  if (!state.running) {
    const current = state;
    current.running = (async () => {
      for (;;) {
        const generation = current.generation;
        await seekOnce(element, current.targetTime, current.toleranceSeconds);
        if (generation === current.generation) break;
      }
      current.running = undefined;
    })();
  }
  return state.running as Promise<void>;
}

/** The part of a media element the handoff preparation uses. */
export interface HandoffElement extends SeekableElement {
  muted: boolean;
  preload: string;
  readonly dataset: { [key: string]: string | undefined };
  setAttribute?(name: string, value: string): void;
  requestVideoFrameCallback?(callback: () => void): number;
  cancelVideoFrameCallback?(handle: number): void;
}

export interface FrameScheduler {
  requestAnimationFrame(callback: () => void): number;
  cancelAnimationFrame(handle: number): void;
}

const browserFrames: FrameScheduler = {
  requestAnimationFrame: (callback) => globalThis.requestAnimationFrame(callback),
  cancelAnimationFrame: (handle) => globalThis.cancelAnimationFrame(handle),
};

/**
 * Loads a hidden element muted at `seconds` and marks it ready ("timelineHandoffReady" "true")
 * once it has a frame at that time. Answers the function that cancels the preparation.
 */
export function prepareHandoffElement(element: HandoffElement, seconds: number, frames: FrameScheduler = browserFrames): () => void {
  const target = Number.isFinite(seconds) ? Math.max(0, seconds) : 0;
  let cancelled = false;
  let scheduled = false;
  let fallback: ReturnType<typeof setTimeout> | undefined;
  let frameHandle: number | undefined;
  let videoFrameHandle: number | undefined;
  element.dataset.timelineHandoffReady = 'false';
  element.preload = 'auto';
  element.muted = true;
  element.setAttribute?.('playsinline', '');

  const onTarget = () => within(element, target, SEEK_TOLERANCE_SECONDS);
  const check = () => {
    scheduled = false;
    if (fallback !== undefined) clearTimeout(fallback);
    fallback = undefined;
    if (!cancelled && element.readyState >= 2 && onTarget()) element.dataset.timelineHandoffReady = 'true';
  };
  const schedule = () => {
    if (cancelled || scheduled || !onTarget()) return;
    scheduled = true;
    if (typeof element.requestVideoFrameCallback === 'function') {
      videoFrameHandle = element.requestVideoFrameCallback(check);
      fallback = setTimeout(check, HANDOFF_FALLBACK_MS);
    } else {
      frameHandle = frames.requestAnimationFrame(() => {
        frameHandle = frames.requestAnimationFrame(check);
      });
    }
  };
  const onSeeked = () => {
    scheduled = false;
    schedule();
  };
  const onMetadata = () => {
    if (cancelled) return;
    if (!onTarget()) {
      try {
        element.currentTime = target;
      } catch {
        return;
      }
    }
    schedule();
  };
  element.addEventListener('loadedmetadata', onMetadata);
  element.addEventListener('loadeddata', schedule);
  element.addEventListener('canplay', schedule);
  element.addEventListener('seeked', onSeeked);
  if (element.readyState >= 1) onMetadata();
  else element.load();

  return () => {
    cancelled = true;
    element.removeEventListener('loadedmetadata', onMetadata);
    element.removeEventListener('loadeddata', schedule);
    element.removeEventListener('canplay', schedule);
    element.removeEventListener('seeked', onSeeked);
    if (fallback !== undefined) clearTimeout(fallback);
    if (frameHandle !== undefined) frames.cancelAnimationFrame(frameHandle);
    if (videoFrameHandle !== undefined) element.cancelVideoFrameCallback?.(videoFrameHandle);
  };
}

export function isHandoffReady(element: Pick<HandoffElement, 'dataset' | 'readyState' | 'currentTime'>, seconds: number): boolean {
  return element.dataset.timelineHandoffReady === 'true' && element.readyState >= 2 && Math.abs(element.currentTime - seconds) <= SEEK_TOLERANCE_SECONDS;
}
