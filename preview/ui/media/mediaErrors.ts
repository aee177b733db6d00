// Texts and classification of media failures in the page's playback: element load errors, refused
// or interrupted play requests, audio processing failures.

interface MediaErrorLike {
  readonly code?: number;
  readonly message?: string;
}

function withCode(prefix: string, code: number | undefined, fallback: string): string {
  return code ? `${prefix}（錯誤代碼 ${code}）。` : fallback;
}

export function videoErrorText(error: MediaErrorLike | null | undefined): string {
  if (error?.message) return error.message;
  return withCode('預覽影片載入失敗', error?.code, '預覽影片載入失敗。');
}

export function audioErrorText(error: MediaErrorLike | null | undefined): string {
  if (error?.message) return error.message;
  return withCode('預覽音訊載入失敗', error?.code, '預覽音訊載入失敗。');
}

export function secondaryAudioErrorText(error: MediaErrorLike | null | undefined, clipLabel: string | undefined): string {
  return `次要音軌載入失敗（錯誤代碼 ${error?.code || '?'}）: ${clipLabel || '未知音軌'}`;
}

export function audioProcessingErrorText(reason: unknown, secondary: boolean): string {
  if (reason instanceof Error && reason.message) return reason.message;
  return secondary ? '次要音軌處理失敗。' : '音訊處理失敗。';
}

export function outputDeviceErrorText(reason: unknown): string {
  return reason instanceof Error && reason.message ? reason.message : '音訊輸出裝置切換失敗。';
}

function nameAndMessage(reason: unknown): { name: string; message: string } {
  if (reason instanceof Error || (typeof reason === 'object' && reason !== null)) {
    const record = reason as { name?: unknown; message?: unknown };
    return { name: typeof record.name === 'string' ? record.name : '', message: typeof record.message === 'string' ? record.message : '' };
  }
  return { name: '', message: typeof reason === 'string' ? reason : '' };
}

/** A play request the browser refused because no user gesture allowed sound. */
export function isPlayNotAllowed(reason: unknown): boolean {
  const { name, message } = nameAndMessage(reason);
  const lower = message.toLowerCase();
  return name === 'NotAllowedError' || lower.includes('not allowed by the user agent') || lower.includes('denied permission');
}

/** A play request cut short by a newer load or pause: not a failure. */
export function isPlayAborted(reason: unknown): boolean {
  const { name, message } = nameAndMessage(reason);
  const lower = message.toLowerCase();
  return name === 'AbortError' || lower.includes('interrupted') || lower.includes('aborted');
}

export function playErrorText(reason: unknown): string {
  const { name, message } = nameAndMessage(reason);
  if (name && name !== 'Error' && message) return `${name}: ${message}`;
  return message || '媒體播放失敗。';
}

/** The part of a media element `playElement` uses. */
export interface PlayableElement {
  muted: boolean;
  readonly paused: boolean;
  play(): Promise<void> | void;
}

export type PlayOutcome =
  { readonly kind: 'played' } | { readonly kind: 'played-muted' } | { readonly kind: 'aborted' } | { readonly kind: 'failed'; readonly message: string };

/**
 * Plays an element. A play refused for lack of a user gesture is retried muted (the wanted mute is
 * restored afterwards, and a muted play that left the element paused is tried once more); an
 * interrupted play is ignored; any other failure answers its text.
 */
export async function playElement(element: PlayableElement): Promise<PlayOutcome> {
  try {
    await element.play();
    return { kind: 'played' };
  } catch (reason) {
    if (isPlayAborted(reason)) return { kind: 'aborted' };
    if (!isPlayNotAllowed(reason)) return { kind: 'failed', message: playErrorText(reason) };
  }
  const wanted = element.muted;
  try {
    element.muted = true;
    await element.play();
    element.muted = wanted;
    if (element.paused) {
      element.muted = true;
      await element.play();
    }
    return { kind: 'played-muted' };
  } catch (reason) {
    element.muted = wanted;
    if (isPlayAborted(reason)) return { kind: 'aborted' };
    return { kind: 'failed', message: playErrorText(reason) };
  }
}

/** Plays an element muted and pauses it again, so later plays count as allowed; its mute is restored. */
export async function primeElement(element: PlayableElement & { pause(): void }): Promise<void> {
  const wanted = element.muted;
  element.muted = true;
  try {
    await element.play();
  } catch {
    // Priming is best effort.
  }
  element.pause();
  element.muted = wanted;
}
