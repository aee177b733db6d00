// The transcription client against the local service as it runs here: the service's own refusals
// reach the user word for word, and a service that does not answer says so.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startRenderServer } from '../../../runtime/scripts/render-server.mjs';
import { TEST_SERVICE_TOKEN } from '../../../runtime/scripts/serviceTestToken.ts';
import { NO_SPEECH_MODEL_MESSAGE } from '../../../runtime/scripts/transcription.mjs';
import { createNewProject } from '../model/document.ts';
import { localTranscriptionClient, readTranscriptionJob, TRANSCRIPTION_NO_ANSWER, TRANSCRIPTION_RECORD_NOT_WRITTEN } from './transcriptionClient.ts';
import { makeTranscriptionApplicationRecord, makeTranscriptionSnapshot } from './transcriptionRecord.ts';

let server: ReturnType<typeof startRenderServer>;
let baseUrl = '';

beforeAll(async () => {
  server = startRenderServer({ port: 0, log: () => undefined, token: TEST_SERVICE_TOKEN });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  baseUrl = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
});
afterAll(() => new Promise((resolve) => server.close(resolve)));

const snapshot = makeTranscriptionSnapshot(null, { providerId: 'local_whisper' }, '1.0.0', new Date(0));
const record = makeTranscriptionApplicationRecord(snapshot, 'job_1', { id: 'a', name: 'a.wav' }, '/m/a.wav', 30, [], '', new Date(0));

it('passes on what the service says, and words a silent one', async () => {
  const client = localTranscriptionClient({ baseUrl, token: TEST_SERVICE_TOKEN });
  await expect(client.startTranscription(createNewProject(new Date(0)), 'a', snapshot.settings, snapshot)).rejects.toThrow(NO_SPEECH_MODEL_MESSAGE);
  await expect(client.fetchTranscriptionJob('job_1')).rejects.toThrow('找不到聽打工作：job_1');
  await expect(client.postTranscriptionApplication(record)).rejects.toThrow(TRANSCRIPTION_RECORD_NOT_WRITTEN);
  const silent = localTranscriptionClient({ baseUrl, token: TEST_SERVICE_TOKEN, fetch: () => Promise.reject(new TypeError('Failed to fetch')) });
  await expect(silent.fetchTranscriptionJob('job_1')).rejects.toThrow(TRANSCRIPTION_NO_ANSWER);
});

it.each([
  [
    'a job',
    { id: 'j', status: 'running', progress: 0.5, alignedTokens: [{ start: 0, end: 1, text: '好' }, { start: 'x' }] },
    { id: 'j', status: 'running', progress: 0.5, alignedTokens: [{ start: 0, end: 1, text: '好' }] },
  ],
  ['a job inside a reply', { ok: true, job: { id: 'j', status: 'queued' } }, { id: 'j', status: 'queued' }],
])('reads %s', (_name, reply, want) => {
  expect(readTranscriptionJob(reply)).toMatchObject(want);
});

it('an answer without a job id is no answer', () => {
  expect(() => readTranscriptionJob({ ok: true })).toThrow(TRANSCRIPTION_NO_ANSWER);
});

it("sends the document's transcription settings unless others are given", async () => {
  const sent: unknown[] = [];
  const fetch = async (_url: string, init?: RequestInit) => {
    sent.push(JSON.parse(String(init?.body)).transcriptionSettings);
    return new Response(JSON.stringify({ id: 'j', status: 'queued' }), { status: 200 });
  };
  const client = localTranscriptionClient({ baseUrl, token: TEST_SERVICE_TOKEN, fetch });
  const project = createNewProject(new Date(0));
  await client.startTranscription(project, 'a', undefined, snapshot);
  await client.startTranscription(project, 'a', { language: 'en' }, snapshot);
  expect(sent).toEqual([project.softwareSettings.transcription, { language: 'en' }]);
});
