// The transcription routes of the local service: behind the secret like every route, the start says
// that no speech-recognition model is here (never a job), and no job can be read or applied.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startRenderServer } from './render-server.mjs';
import { routePath, SERVICE_ROUTES } from './service-routes.mjs';
import { TEST_SERVICE_AUTH, TEST_SERVICE_TOKEN } from './serviceTestToken.ts';
import { NO_SPEECH_MODEL_MESSAGE } from './transcription.mjs';

let server: ReturnType<typeof startRenderServer>;
let baseUrl = '';

beforeAll(async () => {
  server = startRenderServer({ port: 0, log: () => undefined, token: TEST_SERVICE_TOKEN });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  baseUrl = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
});
afterAll(() => new Promise((resolve) => server.close(resolve)));

const routes = [
  ['POST', SERVICE_ROUTES.transcribe, 503, NO_SPEECH_MODEL_MESSAGE],
  ['GET', routePath(SERVICE_ROUTES.transcribeJob, { id: 'job 1' }), 404, '找不到聽打工作：job 1'],
  ['POST', routePath(SERVICE_ROUTES.transcribeJobApplication, { id: 'job_1' }), 404, '找不到聽打工作：job_1'],
] as const;

it.each(routes)('%s %s: refused without the secret, with it answers %i and why', async (method, path, status, error) => {
  const body = method === 'POST' ? JSON.stringify({ project: { id: 'p' }, assetId: 'a' }) : undefined;
  const request = (headers: Record<string, string>) => fetch(`${baseUrl}${path}`, { method, headers: { 'Content-Type': 'application/json', ...headers }, body });
  expect((await request({})).status).toBe(401);
  expect((await request({ Authorization: 'Bearer not-the-secret-0123456789abcdefghij' })).status).toBe(401);
  const reply = await request(TEST_SERVICE_AUTH);
  expect(reply.status).toBe(status);
  expect(await reply.json()).toEqual({ error });
});
