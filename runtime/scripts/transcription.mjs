// Transcription of the local render service. This computer has no speech-recognition model, so the
// service starts no job: POST /transcribe answers 503 with a text that says so and points at
// importing an SRT file instead. As no job is ever made, every job and its application record
// (GET /transcribe/jobs/{id}, POST /transcribe/jobs/{id}/application) is unknown: 404.

import { SERVICE_ROUTES } from './service-routes.mjs';

export const NO_SPEECH_MODEL_MESSAGE = '這台電腦沒有安裝語音辨識模型，沒辦法聽打；可以改用「檔案 › 匯入 SRT 字幕…」匯入現成的字幕檔。';

export function transcriptionEndpoints({ HttpError }) {
  const noSuchJob = ({ params }) => {
    throw new HttpError(404, `找不到聽打工作：${params.id}`);
  };
  return [
    {
      method: 'POST',
      path: SERVICE_ROUTES.transcribe,
      handle: () => {
        throw new HttpError(503, NO_SPEECH_MODEL_MESSAGE);
      },
    },
    { method: 'GET', path: SERVICE_ROUTES.transcribeJob, handle: noSuchJob },
    { method: 'POST', path: SERVICE_ROUTES.transcribeJobApplication, handle: noSuchJob },
  ];
}
