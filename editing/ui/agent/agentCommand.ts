// The forms every agent command shares: the command as fetched from the bus, the result a command
// answers, the coded failure it may raise, and the outcome acknowledged to the bus.
import { isRecord, type JsonRecord } from '../../../project/ui/model/records.ts';
import type { AgentCommandOutcome } from '../../../pages/ground/bridge/agentBridge.ts';

export type { AgentCommandOutcome };

/** The context an agent planned against, as the editor publishes it. */
export interface CommandContext {
  readonly runtime: 'desktop';
  readonly runtimeSessionId: string;
  readonly projectId: string;
  readonly projectRevision: number;
}

/** One command from the bus: an id, a type, optional planning context and its own fields. */
export interface AgentCommand extends JsonRecord {
  readonly id: string;
  readonly type: string;
  readonly target?: unknown;
  readonly targetBatch?: unknown;
}

/** What a command answers: a short message and optional data. */
export interface AgentCommandResult {
  readonly message: string;
  readonly data?: unknown;
}

export const UNKNOWN_COMMAND_MESSAGE = '未知的 Agent command。';
export const COMMAND_FAILED_MESSAGE = 'Agent command 執行失敗。';
export const PROJECT_CHANGED_CODE = 'project_changed_during_command';
export const PROJECT_CHANGED_MESSAGE = '執行期間專案已變更，未覆蓋目前的剪輯內容。請重新讀取狀態。';

/** A command's failure: a message, and optionally a code and data for the agent. */
export class AgentCommandError extends Error {
  constructor(
    message: string,
    readonly code?: string,
    readonly data?: unknown,
  ) {
    super(message);
    this.name = 'AgentCommandError';
  }
}

/** The command's fields when it is an object with a string type; else nothing. */
export function asAgentCommand(value: unknown): AgentCommand | undefined {
  if (!isRecord(value) || typeof value.type !== 'string') return undefined;
  return { ...value, id: typeof value.id === 'string' ? value.id : '', type: value.type };
}

/** The acknowledged form of a command's result. */
export function successOutcome(result: AgentCommandResult): AgentCommandOutcome {
  return { ...result, ok: true };
}

/**
 * The acknowledged form of a failure: its message (a default when it has none), its code when it is a
 * string, and its data only for the project-changed failure.
 */
export function failureOutcome(error: unknown): AgentCommandOutcome {
  const record = isRecord(error) || error instanceof Error ? (error as { message?: unknown; code?: unknown; data?: unknown }) : {};
  const text = typeof error === 'string' ? error : record.message;
  const message = typeof text === 'string' && text.trim() !== '' ? text : COMMAND_FAILED_MESSAGE;
  const code = typeof record.code === 'string' ? record.code : undefined;
  return {
    ok: false,
    message,
    ...(code !== undefined ? { code } : {}),
    ...(code === PROJECT_CHANGED_CODE && record.data !== undefined ? { data: record.data } : {}),
  };
}
