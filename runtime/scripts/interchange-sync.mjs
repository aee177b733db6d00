// Sync plans for Premiere Pro and After Effects. Neither application, nor the card studio panel that
// would take a Premiere plan, exists on these computers, so the service says so: no panel is
// connected, a Premiere plan is refused with the reason, no result ever arrives, and an After Effects
// plan answers `ok` false. The bodies are still checked, so a malformed plan gets its own answer.

import { SERVICE_ROUTES } from './service-routes.mjs';

/** The largest plan the service reads: a long timeline with its SRT text stays far below it. */
export const SYNC_PLAN_LIMIT_BYTES = 16 * 1024 * 1024;

export const NO_PREMIERE_MESSAGE = '這台電腦沒有 Premiere Pro，也沒有連上的「柯維字卡工作室」面板，同步計畫沒有送出。';
export const NO_AFTER_EFFECTS_MESSAGE = '這台電腦沒有 After Effects，沒辦法建合成，同步計畫沒有送出。';

const isRecord = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);

/** What is wrong with a plan's shape, or undefined when it has the keys a plan needs. */
function planProblem(body, listKey, required) {
  if (!isRecord(body)) return 'the body must be a JSON object';
  if (body.schema !== 1) return 'schema must be 1';
  for (const [key, type] of required) {
    if (typeof body[key] !== type) return `${key} must be ${type === 'string' ? 'text' : 'a number'}`;
  }
  if (!Array.isArray(body[listKey]) || !body[listKey].every(isRecord)) return `${listKey} must be a list of objects`;
  if (!Array.isArray(body.skipped)) return 'skipped must be a list';
  return undefined;
}

export function interchangeSyncEndpoints({ HttpError }) {
  const checked = (body, listKey, required) => {
    const problem = planProblem(body, listKey, required);
    if (problem) throw new HttpError(400, `not a sync plan: ${problem}`);
  };
  return [
    { method: 'GET', path: SERVICE_ROUTES.premiereSyncStatus, handle: () => ({ panelConnected: false }) },
    {
      method: 'POST',
      path: SERVICE_ROUTES.premiereSyncPlan,
      bodyLimitBytes: SYNC_PLAN_LIMIT_BYTES,
      handle: ({ body }) => {
        checked(body, 'clips', [
          ['revision', 'string'],
          ['sequenceName', 'string'],
          ['fps', 'number'],
          ['srt', 'string'],
        ]);
        throw new HttpError(503, NO_PREMIERE_MESSAGE);
      },
    },
    {
      method: 'GET',
      path: SERVICE_ROUTES.premiereSyncResult,
      handle: ({ params }) => {
        throw new HttpError(404, `no Premiere result for revision ${params.revision}: no Premiere panel is connected`);
      },
    },
    {
      method: 'POST',
      path: SERVICE_ROUTES.afterEffectsSync,
      bodyLimitBytes: SYNC_PLAN_LIMIT_BYTES,
      handle: ({ body }) => {
        checked(body, 'layers', [
          ['compBaseName', 'string'],
          ['fps', 'number'],
        ]);
        return { ok: false, warnings: [], error: NO_AFTER_EFFECTS_MESSAGE };
      },
    },
  ];
}
