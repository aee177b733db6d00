// Plain HTTP to the local render service: one request, one JSON reply, no retries. A request that
// cannot reach the service means the service is not running, which the user fixes by reopening the
// editor; a reply that is not OK carries its own message in `error`.
import { fetchLocalService, jsonPost, readJsonOrNull, replyErrorText } from '../../ground/bridge/localService.ts';
import { RENDER_SERVICE_ORIGIN } from '../../ground/service/renderServiceOrigin.ts';
import { SERVICE_NOT_READY_TEXT, SERVICE_NO_ANSWER_TEXT, ServiceAnswerError } from '../../ground/service/serviceMessages.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { isRenderProject, prepareRenderProject } from './prepareRenderProject.ts';

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The message of a request that never reached the service, with the network failure in brackets. */
export function serviceNotReadyMessage(error: unknown): string {
  return `${SERVICE_NOT_READY_TEXT}(${messageOf(error)})`;
}

/** The page's fetch, looked up at call time, on a path of the service, with the service's secret. */
export function fetchService(path: string, init?: RequestInit): Promise<Response> {
  return fetchLocalService(`${RENDER_SERVICE_ORIGIN}${path}`, init);
}

/** Like `fetchService`, but a network failure becomes the service-not-ready message. */
export async function reachService(path: string, init?: RequestInit): Promise<Response> {
  try {
    return await fetchService(path, init);
  } catch (error) {
    throw new Error(serviceNotReadyMessage(error), { cause: error });
  }
}

/**
 * The reply parsed as JSON (null when the body is not JSON). A reply that is not OK throws its
 * `error` text, or the service-not-answering message when it has none, with the reply's status.
 */
export async function serviceReply(response: Response): Promise<unknown> {
  const reply = await readJsonOrNull(response);
  if (!response.ok) throw new ServiceAnswerError(replyErrorText(reply) ?? SERVICE_NO_ANSWER_TEXT, response.status);
  return reply;
}

/** One request to the service and its parsed reply. */
export async function serviceRequest(path: string, options?: RequestInit): Promise<unknown> {
  return serviceReply(await reachService(path, options));
}

/** A POST with a JSON body. */
export function servicePost(path: string, body: unknown): Promise<unknown> {
  return serviceRequest(path, jsonPost(body));
}

/** A POST whose `project`, when it has one, is replaced by the prepared copy for rendering. */
export function postWithProject(path: string, body: unknown): Promise<unknown> {
  if (isRecord(body) && isRenderProject(body.project)) return servicePost(path, { ...body, project: prepareRenderProject(body.project) });
  return servicePost(path, body);
}

/**
 * The reply of a request that reads its own answer: the JSON object, or an empty one when the
 * body is not JSON (or is JSON but not an object).
 */
export async function replyObject(response: Response): Promise<Record<string, unknown>> {
  const reply = await readJsonOrNull(response);
  return isRecord(reply) ? reply : {};
}
