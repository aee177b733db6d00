// The subtitle result card of the quick actions: the transcription's status as a title, its message
// without the trailing file details as the body, a button to the new captions once they are in, and
// the whole message folded away.
import type { TranscriptionTone } from '../../../../project/ui/transcription/transcriptionStatus.ts';

export interface SubtitleResult {
  readonly status: TranscriptionTone;
  readonly message: string;
  /** Shows the new captions; without it (or before a success) there is no button. */
  readonly onView?: () => void;
}

const TITLES: Record<TranscriptionTone, string> = { loading: '字幕處理中', success: '✓ 字幕完成', error: '字幕未完成', idle: '字幕工作' };

export function subtitleResultTitle(status: TranscriptionTone): string {
  return TITLES[status] ?? '字幕工作';
}

/** The message up to the first "SRT" followed by a colon (the white space before it goes too), trimmed. */
export function subtitleResultBody(message: string): string {
  const found = /\s*SRT[：:]/.exec(message);
  return (found ? message.slice(0, found.index) : message).trim();
}

export function SubtitleResultCard({ result }: { readonly result: SubtitleResult }) {
  if (result.message === '') return null;
  const { status, message, onView } = result;
  return (
    <section className={`ai-subtitle-result ai-subtitle-result-${status}`} aria-label="字幕結果">
      <h4>{subtitleResultTitle(status)}</h4>
      <p>{subtitleResultBody(message)}</p>
      {status === 'success' && onView && (
        <button type="button" onClick={onView}>
          查看字幕
        </button>
      )}
      <details>
        <summary>查看紀錄</summary>
        <pre>{message}</pre>
      </details>
    </section>
  );
}
