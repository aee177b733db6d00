// The messages of a render service request that got no usable answer: shown by the service client
// and recognised by the export, which does not repeat them as the failure of a job.

export const SERVICE_NOT_READY_TEXT = '輸出服務尚未就緒。請重新開啟剪輯器後再試。';
export const SERVICE_NO_ANSWER_TEXT = '本機 FFmpeg render service 沒有回應。';

/** A reply of the service that was not OK: its message, and the HTTP status it came with. */
export class ServiceAnswerError extends Error {
  readonly status: number;

  constructor(message: string, status: number) {
    super(message);
    this.name = 'ServiceAnswerError';
    this.status = status;
  }
}

/**
 * Whether a failure is an answer that may be different when asked again: the service was busy, timed
 * out or failed inside (408, 425, 429, 5xx). Such an answer says nothing final about what was asked.
 */
export function isPassingServiceAnswer(reason: unknown): boolean {
  if (!(reason instanceof ServiceAnswerError)) return false;
  return reason.status === 408 || reason.status === 425 || reason.status === 429 || reason.status >= 500;
}
