// The transcription status of the page: idle, loading (with the progress text), success or error,
// and its message. One store per page; the media bin's status line shows it while a transcription
// runs or after it failed.
export type TranscriptionTone = 'idle' | 'loading' | 'success' | 'error';

/** Where a transcription's captions landed: its first caption and its track. */
export interface TranscribedCaptions {
  readonly firstClipId: string;
  readonly trackId: string;
}

export interface TranscriptionStatus {
  readonly status: TranscriptionTone;
  readonly message: string;
  /** The captions a successful transcription added. */
  readonly captions?: TranscribedCaptions;
}

export interface TranscriptionStatusStore {
  get(): TranscriptionStatus;
  set(status: TranscriptionTone, message: string, captions?: TranscribedCaptions): void;
  subscribe(listener: () => void): () => void;
}

export function createTranscriptionStatusStore(): TranscriptionStatusStore {
  let current: TranscriptionStatus = { status: 'idle', message: '' };
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(status, message, captions) {
      current = captions ? { status, message, captions } : { status, message };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The page's transcription status. */
export const transcriptionStatus = createTranscriptionStatusStore();
