// AI requests of the local render service. No AI provider is installed on these computers and the
// service never sends a project anywhere: the provider list names the three command-line providers as
// enabled but not installed, and every request for a reply, a plan, tags or a translation answers 503
// with one text that says so and points at the offline rule planner. The two "open" requests have no
// page to open and answer an error the pages ignore.

import { SERVICE_ROUTES } from './service-routes.mjs';

export const NO_AI_MESSAGE = '這台電腦沒有安裝可用的 AI 服務，沒有送出任何專案內容。可以先用離線規則版（在「軟體設定」把 AI 服務選成 Mock）。';

const PROVIDERS = [
  { id: 'hermes', label: 'Hermes' },
  { id: 'claude', label: 'Claude' },
  { id: 'codex', label: 'Codex' },
];

export function aiEndpoints({ HttpError }) {
  const unavailable = () => {
    throw new HttpError(503, NO_AI_MESSAGE);
  };
  return [
    {
      method: 'GET',
      path: SERVICE_ROUTES.aiProviders,
      handle: () => ({
        providers: PROVIDERS.map((provider) => ({ ...provider, kind: 'cli', enabled: true, available: false, reason: 'not installed' })),
      }),
    },
    ...[SERVICE_ROUTES.aiChat, SERVICE_ROUTES.aiPlan, SERVICE_ROUTES.aiTranslate, SERVICE_ROUTES.aiAutoTag].map((path) => ({
      method: 'POST',
      path,
      handle: unavailable,
    })),
    ...[SERVICE_ROUTES.aiProvidersOpen, SERVICE_ROUTES.aiDocsOpen].map((path) => ({
      method: 'POST',
      path,
      handle: () => {
        throw new HttpError(501, 'no AI provider settings or documentation to open on this computer');
      },
    })),
  ];
}
