// The messages of a render service request that got no usable answer: shown by the service client
// and recognised by the export, which does not repeat them as the failure of a job.

export const SERVICE_NOT_READY_TEXT = '輸出服務尚未就緒。請重新開啟剪輯器後再試。';
export const SERVICE_NO_ANSWER_TEXT = '本機 FFmpeg render service 沒有回應。';
