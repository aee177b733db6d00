// The transcription status of the page: idle, loading (with the progress text), success or error,
// and its message. One store per page; the media bin's status line shows it while a transcription
// runs or after it failed.
export type TranscriptionTone = 'idle' | 'loading' | 'success' | 'error';

export interface TranscriptionStatus {
  readonly status: TranscriptionTone;
  readonly message: string;
}

export interface TranscriptionStatusStore {
  get(): TranscriptionStatus;
  set(status: TranscriptionTone, message: string): void;
  subscribe(listener: () => void): () => void;
}

export function createTranscriptionStatusStore(): TranscriptionStatusStore {
  let current: TranscriptionStatus = { status: 'idle', message: '' };
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(status, message) {
      current = { status, message };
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
