// Types of the agent command bus module, for the tests that call its handlers directly.
export const LEASE_MS: number;
export const MAX_QUEUED_COMMANDS: number;
export const LEASE_LOST_CODE: string;
export const LEASE_LOST_MESSAGE: string;

export interface AgentBusEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown; readonly params?: Record<string, string>; readonly url?: URL; readonly log?: (line: string) => void }): unknown;
}

export function summarizeProject(project: Record<string, unknown>): Record<string, unknown>;

export function agentBusEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  now?: () => number;
  leaseMs?: number;
  maxQueued?: number;
  newId?: () => string;
  projectWaitMs?: number;
}): AgentBusEndpoint[];
