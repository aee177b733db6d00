// The "Agent bridge": the pages' HTTP client of the local render service for the agent command bus
// and the AI requests. Every request runs with a time-out; every URL of the service carries the
// `app=1` flag that marks the editor window as the caller. Failures reject with Error objects whose
// message the caller shows; nothing here retries.
import { isRecord, type JsonRecord } from '../json/records.ts';
import { routePath, SERVICE_ROUTES } from '../../../runtime/scripts/service-routes.mjs';
import { LOCAL_SERVICE_BASE_URL } from './fileUrlForPath';
import { fetchOf, jsonPost, readJsonOrNull, replyErrorText, type LocalServiceOptions } from './localService';

export const AGENT_BRIDGE_TIMEOUT_MESSAGE = 'Agent bridge request timeout.';
export const DEFAULT_AGENT_TIMEOUT_MS = 4000;
const ASSET_LOOKUP_TIMEOUT_MS = 30000;

/** The record the bus loop reports; this client adds `projectRevision`, `selectedClip` and the project or `projectUnchanged`. */
export interface AgentAppState {
  readonly project?: unknown;
  readonly selectedClipId?: string | null;
  readonly [key: string]: unknown;
}

/** The acknowledgement of one bus command. */
export type AgentCommandOutcome =
  | { readonly ok: true; readonly message: string; readonly data?: unknown }
  | { readonly ok: false; readonly message: string; readonly code?: string; readonly data?: unknown };

export interface AgentDiagnosticEvent {
  readonly type: string;
  readonly runtime: 'desktop' | 'browser';
  readonly message?: string;
  readonly data?: unknown;
}

/** The AI answered a plan request with a question for the user instead of a plan. */
export class AgentPlanQuestion extends Error {
  constructor(readonly question: string) {
    super(question);
    this.name = 'AgentPlanQuestion';
  }
}

export interface AiPlanRequest {
  readonly providerId: string;
  readonly model?: unknown;
  readonly endpoint?: unknown;
  readonly project: unknown;
  readonly prompt: string;
  readonly selectedClipId?: string | null;
  readonly annotation?: unknown;
  readonly annotationImage?: unknown;
  readonly resources?: unknown;
}

export interface AiPlanReply {
  readonly plan: JsonRecord;
  readonly applyCommand: JsonRecord;
  readonly previewOnly: true;
}

export interface AiChatRequest {
  readonly project: unknown;
  readonly prompt: string;
  readonly history: unknown;
  readonly selectedClipId?: string | null;
  readonly providerId: string;
  readonly resources?: unknown;
}

export interface AiChatReply {
  readonly intent: unknown;
  readonly reply: unknown;
  readonly summary: unknown;
  readonly previewOnly: true;
  readonly plan: unknown;
  readonly applyCommand: unknown;
}

/** Providers whose planning takes long enough to need the long time-out. */
const SLOW_PLAN_PROVIDERS = new Set(['codex', 'claude', 'hermes']);
const LONG_AI_TIMEOUT_MS = 170000;

/** `url` with the `app=1` flag when it addresses the service; other hosts pass unchanged. */
export function withAppFlag(url: string, baseUrl: string = LOCAL_SERVICE_BASE_URL): string {
  // The base address must end where the URL's path or query begins ("…:5174" is not "…:51740").
  if (!url.startsWith(baseUrl) || !['', '/', '?'].includes(url.charAt(baseUrl.length))) return url;
  return `${url}${url.includes('?') ? '&' : '?'}app=1`;
}

/** max(170000, ceil(lines / 60) × 160000) ms: long translations get more time. */
export function translateTimeoutMs(lineCount: number): number {
  return Math.max(LONG_AI_TIMEOUT_MS, Math.ceil(lineCount / 60) * 160000);
}

function isAbortError(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}

/** Reads an OK reply's JSON; fails with `failure` when the reply is not OK. */
async function okJson(response: Response, failure: string): Promise<unknown> {
  if (!response.ok) throw new Error(failure);
  return response.json();
}

function clipOfProject(project: unknown, clipId: unknown): unknown {
  if (typeof clipId !== 'string' || !isRecord(project) || !Array.isArray(project.clips)) return null;
  return project.clips.find((clip: unknown) => isRecord(clip) && clip.id === clipId) ?? null;
}

export type AgentBridgeOptions = LocalServiceOptions;

/**
 * One client with its own state-report memory. The pages use the module-wide client below; tests
 * make their own with a fake fetch.
 */
export function createAgentBridge(options: AgentBridgeOptions = {}) {
  const baseUrl = options.baseUrl ?? LOCAL_SERVICE_BASE_URL;
  const doFetch = fetchOf(options);

  // State-report memory: the project object last reported (by identity), its revision counter,
  // and whether the service needs the whole project with the next report.
  let lastProject: unknown;
  let projectRevision = 0;
  let needProject = true;

  /** The raw response; status checks and reading belong to the endpoint functions. */
  async function request(url: string, init: RequestInit = {}, timeoutMs: number = DEFAULT_AGENT_TIMEOUT_MS): Promise<Response> {
    const controller = new AbortController();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timedOut = new Promise<never>((_, reject) => {
      timer = setTimeout(() => {
        controller.abort();
        reject(new Error(AGENT_BRIDGE_TIMEOUT_MESSAGE));
      }, timeoutMs);
    });
    // A fetch that throws instead of rejecting still goes through the race, so the timer is cleared.
    const fetched = Promise.resolve()
      .then(() => doFetch(withAppFlag(url, baseUrl), { ...init, signal: controller.signal }))
      .catch((error: unknown) => {
        throw isAbortError(error) ? new Error(AGENT_BRIDGE_TIMEOUT_MESSAGE) : error;
      });
    try {
      return await Promise.race([fetched, timedOut]);
    } finally {
      clearTimeout(timer);
    }
  }

  const service = (path: string) => `${baseUrl}${path}`;

  /**
   * A file lookup of the asset commands: its own 30 s limit and no `app=1` (it is no bus request); an
   * error reply fails with its text.
   */
  async function assetLookup(route: string, body: unknown): Promise<unknown> {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), ASSET_LOOKUP_TIMEOUT_MS);
    try {
      const response = await doFetch(service(route), { ...jsonPost(body), signal: controller.signal });
      const reply = await readJsonOrNull(response);
      if (!response.ok) throw new Error(replyErrorText(reply) ?? '素材路徑查詢失敗。');
      return reply;
    } catch (error) {
      throw isAbortError(error) ? new Error('素材路徑查詢失敗。') : error;
    } finally {
      clearTimeout(timer);
    }
  }
  const commandPath = (route: string, id: string) => service(routePath(route, { id }));

  return {
    request,

    async fetchAgentStatus(): Promise<unknown> {
      return okJson(await request(service(SERVICE_ROUTES.agentStatus)), 'Agent bridge 尚未啟動。');
    },

    async fetchAgentAppSummary(runtime: string): Promise<unknown> {
      const url = service(`${SERVICE_ROUTES.agentAppSummary}?runtime=${encodeURIComponent(runtime)}`);
      return okJson(await request(url), 'Agent app summary 讀取失敗。');
    },

    /** Reports the editor's state; the whole project only when the service needs it. */
    async reportAgentAppState(state: AgentAppState): Promise<unknown> {
      const { project, ...rest } = state;
      if (project !== lastProject) {
        lastProject = project;
        projectRevision += 1;
      }
      const body: JsonRecord = {
        ...rest,
        projectRevision,
        ...(needProject ? { project } : { projectUnchanged: true }),
        selectedClip: clipOfProject(project, state.selectedClipId),
      };
      try {
        const reply = await okJson(await request(service(SERVICE_ROUTES.agentAppState), jsonPost(body)), 'Agent app state 回報失敗。');
        needProject = isRecord(reply) && Boolean(reply.needProject);
        return reply;
      } catch (error) {
        needProject = true;
        throw error;
      }
    },

    /** Fire and forget: a diagnostic that cannot be delivered is dropped. */
    async postDiagnosticEvent(event: AgentDiagnosticEvent): Promise<void> {
      try {
        await request(service(SERVICE_ROUTES.agentAppEvents), jsonPost(event), 1500);
      } catch {
        // Reporting must never disturb the page.
      }
    },

    /**
     * Leases the queued commands to this page session: a command leased here is handed out again only
     * to the same session, so one that a reloaded page held fails instead of running twice.
     */
    async fetchAgentAppCommands(runtimeSessionId?: string): Promise<unknown[]> {
      const query = runtimeSessionId ? `?session=${encodeURIComponent(runtimeSessionId)}` : '';
      const reply = await okJson(await request(service(`${SERVICE_ROUTES.agentAppCommands}${query}`)), 'Agent app commands 讀取失敗。');
      return isRecord(reply) && Array.isArray(reply.commands) ? reply.commands : [];
    },

    async ackAgentAppCommand(id: string, outcome: AgentCommandOutcome): Promise<unknown> {
      return okJson(await request(commandPath(SERVICE_ROUTES.agentAppCommandAck, id), jsonPost(outcome)), 'Agent app command ack 失敗。');
    },

    async renewAgentAppCommand(id: string): Promise<unknown> {
      return okJson(await request(commandPath(SERVICE_ROUTES.agentAppCommandRenew, id), { method: 'POST' }, 1500), 'Agent app command lease 續租失敗。');
    },

    /**
     * Queues one command on the bus and waits for the page's own bus loop to run it; answers the
     * first result, or fails with the first failed result's message.
     */
    async runAgentCommand(command: unknown, timeoutMs: number = 30000, extra: JsonRecord = {}): Promise<unknown> {
      const url = service(SERVICE_ROUTES.agentAppRunAndWait);
      const response = await request(url, jsonPost({ ...extra, command, timeoutMs }), timeoutMs + 2000);
      const reply = await readJsonOrNull(response);
      if (!response.ok) throw new Error(replyErrorText(reply) ?? 'Agent app command 執行逾時。');
      const results = isRecord(reply) && Array.isArray(reply.results) ? reply.results : [];
      if (results[0] === undefined || results[0] === null) throw new Error('Agent app command 沒有回傳結果。');
      for (const entry of results) {
        const result = isRecord(entry) && isRecord(entry.result) ? entry.result : undefined;
        if ((isRecord(entry) && entry.status === 'failed') || result?.ok === false) {
          const message = typeof result?.message === 'string' && result.message !== '' ? result.message : undefined;
          throw new Error(message ?? 'Agent app command 執行失敗。');
        }
      }
      return results[0];
    },

    async requestAiPlan(planRequest: AiPlanRequest): Promise<AiPlanReply> {
      const { annotation, annotationImage, resources } = planRequest;
      const body: JsonRecord = {
        providerId: planRequest.providerId,
        model: planRequest.model,
        endpoint: planRequest.endpoint,
        project: planRequest.project,
        prompt: planRequest.prompt,
        selectedClipId: planRequest.selectedClipId,
        ...(annotation !== undefined ? { annotation } : {}),
        ...(annotationImage !== undefined ? { annotationImage } : {}),
        ...(resources !== undefined ? { resources } : {}),
      };
      const slow = annotationImage !== undefined || SLOW_PLAN_PROVIDERS.has(planRequest.providerId);
      const response = await request(service(SERVICE_ROUTES.aiPlan), jsonPost(body), slow ? LONG_AI_TIMEOUT_MS : 60000);
      const reply = await readJsonOrNull(response);
      if (!response.ok) {
        const error = replyErrorText(reply);
        if (response.status === 422 && error !== undefined) throw new AgentPlanQuestion(error);
        throw new Error(error ?? '後端 AI planning 失敗。');
      }
      const plan = isRecord(reply) ? reply.plan : undefined;
      if (!isRecord(plan) || !Array.isArray(plan.operations)) throw new Error('後端 AI planning 沒有回傳可檢查的 plan。');
      const applyCommand = isRecord(reply) ? reply.applyCommand : undefined;
      if (!isRecord(reply) || reply.previewOnly !== true || !isRecord(applyCommand) || applyCommand.type !== 'apply_operations') {
        throw new Error('後端 AI planning 必須是 preview-only，並回傳 apply_operations。');
      }
      return { plan, applyCommand, previewOnly: true };
    },

    async loadAiProviders(): Promise<unknown> {
      return okJson(await request(service(SERVICE_ROUTES.aiProviders), {}, 8000), '讀不到 AI 連接設定');
    },

    /** Asks the service to open its provider settings; the reply is not used. */
    async openAiProviderSettings(): Promise<void> {
      await request(service(SERVICE_ROUTES.aiProvidersOpen), { method: 'POST' }, 8000);
    },

    /** Asks the service to open the provider's documentation; the reply is not used. */
    async openProviderDocs(): Promise<void> {
      await request(service(SERVICE_ROUTES.aiDocsOpen), { method: 'POST' }, 8000);
    },

    async requestAutoTag(tagRequest: JsonRecord): Promise<{ tags: unknown[]; description: unknown }> {
      const response = await request(service(SERVICE_ROUTES.aiAutoTag), jsonPost(tagRequest), LONG_AI_TIMEOUT_MS);
      const reply = await readJsonOrNull(response);
      if (!response.ok) throw new Error(replyErrorText(reply) ?? 'AI 標籤失敗。');
      const tags = isRecord(reply) && Array.isArray(reply.tags) ? reply.tags : [];
      const description = isRecord(reply) && reply.description !== undefined && reply.description !== null ? reply.description : '';
      return { tags, description };
    },

    /** One translation a line, in order. */
    async translateLines(translateRequest: JsonRecord & { readonly lines: readonly string[] }): Promise<unknown[]> {
      const timeoutMs = translateTimeoutMs(translateRequest.lines.length);
      const response = await request(service(SERVICE_ROUTES.aiTranslate), jsonPost(translateRequest), timeoutMs);
      const reply = await readJsonOrNull(response);
      const translations = isRecord(reply) ? reply.translations : undefined;
      if (!response.ok || !Array.isArray(translations)) throw new Error(replyErrorText(reply) ?? '翻譯失敗。');
      if (translations.length !== translateRequest.lines.length) throw new Error('翻譯的行數對不起來，沒有套用。');
      return translations;
    },

    async requestAiChat(chatRequest: AiChatRequest): Promise<AiChatReply> {
      const { resources, ...fields } = chatRequest;
      const body = { ...fields, ...(resources !== undefined ? { resources } : {}) };
      const response = await request(service(SERVICE_ROUTES.aiChat), jsonPost(body), 165000);
      const reply = await readJsonOrNull(response);
      if (!response.ok) throw new Error(replyErrorText(reply) ?? 'AI 剪接對話失敗。');
      if (!isRecord(reply) || reply.intent === undefined || reply.reply === undefined || reply.previewOnly !== true) {
        throw new Error('AI 剪接對話回傳格式不正確。');
      }
      const plan = reply.plan ?? null;
      const applyCommand = reply.applyCommand ?? null;
      if (plan !== null && !(isRecord(applyCommand) && applyCommand.type === 'apply_operations')) {
        throw new Error('AI 剪輯計畫缺少可確認的套用指令。');
      }
      return { intent: reply.intent, reply: reply.reply, summary: reply.summary ?? '', previewOnly: true, plan, applyCommand };
    },

    /** The service imports the paths into the project and answers the updated document. */
    async importAgentProjectPaths(importRequest: {
      readonly project: unknown;
      readonly paths: readonly string[];
      readonly reset?: boolean;
      readonly place?: boolean;
    }): Promise<unknown> {
      const body = {
        project: importRequest.project,
        paths: importRequest.paths,
        reset: importRequest.reset ?? false,
        place: importRequest.place ?? true,
      };
      const response = await request(service(SERVICE_ROUTES.agentProjectImportPaths), jsonPost(body), 60000);
      const reply = await readJsonOrNull(response);
      if (!response.ok) throw new Error(replyErrorText(reply) ?? 'Agent 匯入素材失敗。');
      return reply;
    },

    /** Which of the paths name existing files: path → true or false. */
    async checkAssetPaths(paths: readonly string[]): Promise<Readonly<Record<string, boolean>>> {
      const reply = await assetLookup(SERVICE_ROUTES.agentAssetsCheckPaths, { paths });
      const exists = isRecord(reply) && isRecord(reply.exists) ? reply.exists : {};
      return Object.fromEntries(Object.entries(exists).filter((entry): entry is [string, boolean] => typeof entry[1] === 'boolean'));
    },

    /** Where in the folder (searched below it) files of those names are: name → path. */
    async findAssetsByName(folder: string, names: readonly string[]): Promise<Readonly<Record<string, string>>> {
      const reply = await assetLookup(SERVICE_ROUTES.agentAssetsFindByName, { folder, names });
      const found = isRecord(reply) && isRecord(reply.found) ? reply.found : {};
      return Object.fromEntries(Object.entries(found).filter((entry): entry is [string, string] => typeof entry[1] === 'string'));
    },
  };
}

export type AgentBridge = ReturnType<typeof createAgentBridge>;

/** The page's client: one state-report memory for the whole page. */
export const agentBridge: AgentBridge = createAgentBridge();

export const {
  fetchAgentStatus,
  fetchAgentAppSummary,
  reportAgentAppState,
  postDiagnosticEvent,
  fetchAgentAppCommands,
  ackAgentAppCommand,
  renewAgentAppCommand,
  runAgentCommand,
  requestAiPlan,
  loadAiProviders,
  openAiProviderSettings,
  openProviderDocs,
  requestAutoTag,
  translateLines,
  requestAiChat,
  importAgentProjectPaths,
} = agentBridge;
