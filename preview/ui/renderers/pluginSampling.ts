// Reading pictures for the plug-in layer: waiting for a media element with a time-out and an abort
// signal, telling a blank (fully transparent) frame apart, and the sources whose neighbouring frames
// could not be read, which are processed from their current frame from then on.

/** How long each step of reading a neighbouring frame (metadata, seek) may take. */
export const PLUGIN_STEP_TIMEOUT_MS = 2500;
export const MEDIA_WAIT_MS = 5000;
export const SAMPLING_CANCELLED = '外掛取樣已取消';
export const SAMPLING_TIMED_OUT = '外掛前後影格取樣逾時。';
export const BLANK_PLUGIN_RESULT = '外掛回傳空白畫面';
export const BLANK_SOURCE_FRAME = '外掛取樣拿到空白畫面';
/** Follows a failure message while the unprocessed picture is shown. */
export const SHOWING_SOURCE = ' · 暫顯原始畫面';

const MEDIA_EVENTS = ['loadedmetadata', 'loadeddata', 'canplay', 'seeked', 'error'] as const;

/** An abort: the reading was released, not failed. */
export class SamplingCancelled extends Error {
  constructor() {
    super(SAMPLING_CANCELLED);
    this.name = 'AbortError';
  }
}

/**
 * Resolves once `condition` holds, tested at once and on each media event; rejects on abort, on a
 * media error, and after `timeoutMs`. Every listener and the timer are removed on every outcome.
 */
export function waitForMediaEvent(element: HTMLMediaElement, condition: () => boolean, signal: AbortSignal, timeoutMs = MEDIA_WAIT_MS): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) {
      reject(new SamplingCancelled());
      return;
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    const finish = (outcome: () => void) => {
      clearTimeout(timer);
      for (const name of MEDIA_EVENTS) element.removeEventListener(name, check);
      signal.removeEventListener('abort', aborted);
      outcome();
    };
    const aborted = () => finish(() => reject(new SamplingCancelled()));
    function check(event?: Event) {
      if (event?.type === 'error' || (element.error && !event)) {
        finish(() => reject(new Error(`外掛取樣無法解碼影片（${element.error?.code ?? 0}）。`)));
        return;
      }
      if (condition()) finish(resolve);
    }
    for (const name of MEDIA_EVENTS) element.addEventListener(name, check);
    signal.addEventListener('abort', aborted);
    timer = setTimeout(() => finish(() => reject(new Error(SAMPLING_TIMED_OUT))), timeoutMs);
    check();
  });
}

/** Whether about 256 evenly spaced alpha samples of RGBA bytes are all 0. */
export function isBlankFrame(bytes: Uint8Array | Uint8ClampedArray): boolean {
  const step = Math.max(4, Math.floor(bytes.length / 4 / 256) * 4);
  for (let i = 3; i < bytes.length; i += step) if (bytes[i] !== 0) return false;
  return true;
}

/** Sources (by address) whose neighbouring frames failed once; kept until the page reloads. */
export const failedTemporalSources = new Set<string>();

export const isCancelled = (error: unknown): boolean => error instanceof SamplingCancelled;

export interface OverlayPassState {
  readonly hasSource: boolean;
  readonly busy: boolean;
  readonly beforeRetry: boolean;
  readonly seeking: boolean;
  readonly hasFrame: boolean;
}

/** Why the overlay skips this pass, or undefined when it may process a frame. */
export function pluginSkipReason(pass: OverlayPassState): string | undefined {
  if (pass.busy) return 'busy';
  if (!pass.hasSource) return 'no source';
  if (pass.beforeRetry) return 'retry wait';
  if (pass.seeking) return 'seeking';
  if (!pass.hasFrame) return 'no frame';
  return undefined;
}
