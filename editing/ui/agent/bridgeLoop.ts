// The agent bridge loop: while the editor page is open it publishes the editor's state every second,
// fetches queued commands every 650 ms (one tick at a time), runs each through the target and batch
// guard and the executor, keeps the command's lease alive while it runs and acknowledges its outcome.
// An outcome is remembered by command id, so a command the service hands out again is acknowledged
// again with the same outcome and never runs twice. Outside the desktop shell it only publishes.
import type { AgentAppState, AgentBridge, AgentDiagnosticEvent } from '../../../pages/ground/bridge/agentBridge.ts';
import { failureMessage } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { failureOutcome, successOutcome, type AgentCommand, type AgentCommandOutcome, type AgentCommandResult, type CommandContext } from './agentCommand.ts';
import type { CommandGuard } from './commandGuard.ts';

export const PUBLISH_INTERVAL_MS = 1000;
export const TICK_INTERVAL_MS = 650;
export const LEASE_RENEW_INTERVAL_MS = 10000;

export type AgentBusClient = Pick<AgentBridge, 'reportAgentAppState' | 'fetchAgentAppCommands' | 'ackAgentAppCommand' | 'renewAgentAppCommand' | 'postDiagnosticEvent'>;

/** Runs a command around the executor (the AI-round tracker when there is one). */
export type AgentCommandWrapper = (command: AgentCommand, apply: (command: AgentCommand) => Promise<AgentCommandResult>) => Promise<AgentCommandResult>;

export interface AgentBridgeLoopOptions {
  readonly desktop: boolean;
  readonly client: AgentBusClient;
  readonly guard: CommandGuard;
  /** The editor's state to publish, read at the moment of publishing. */
  readState(): AgentAppState;
  /** The command context the guard compares with, read at the moment a command runs. */
  readContext(): CommandContext;
  /** The newest executor. */
  apply(command: AgentCommand): Promise<AgentCommandResult>;
  /** The wrapper around the executor, when one is set. */
  wrapper?(): AgentCommandWrapper | undefined;
  /** The page's visibility and focus, for the diagnostics. */
  pageStatus?(): { readonly visibility: string; readonly focused: boolean };
}

export interface AgentBridgeLoop {
  start(): void;
  stop(): void;
  tick(): Promise<void>;
  publish(): Promise<void>;
  /** The remembered outcome of the id, or the run chained after every earlier one. */
  execute(id: string, run: () => Promise<AgentCommandResult>): Promise<AgentCommandOutcome>;
}

function stackOf(error: unknown): string {
  return error instanceof Error && typeof error.stack === 'string' ? error.stack : '';
}

export function createAgentBridgeLoop(options: AgentBridgeLoopOptions): AgentBridgeLoop {
  const { client, desktop } = options;
  const runtime = desktop ? 'desktop' : 'browser';
  const outcomes = new Map<string, Promise<AgentCommandOutcome>>();
  let tail: Promise<unknown> = Promise.resolve();
  let polling = false;
  let stopped = true;
  let timers: ReturnType<typeof setInterval>[] = [];

  const event = (type: string, message?: string, data?: unknown): void => {
    const sent: AgentDiagnosticEvent = { type, runtime, ...(message !== undefined ? { message } : {}), ...(data !== undefined ? { data } : {}) };
    void client.postDiagnosticEvent(sent).catch(() => undefined);
  };
  const pageStatus = () => options.pageStatus?.() ?? { visibility: 'visible', focused: true };

  const publish = async (): Promise<void> => {
    const state = options.readState();
    await client.reportAgentAppState(state);
    const project = isRecord(state.project) ? state.project : {};
    const { visibility, focused } = pageStatus();
    event('app-state-published', undefined, {
      playheadFrame: state.playheadFrame,
      clipCount: Array.isArray(project.clips) ? project.clips.length : 0,
      visibility,
      focused,
    });
  };

  const execute = (id: string, run: () => Promise<AgentCommandResult>): Promise<AgentCommandOutcome> => {
    const known = outcomes.get(id);
    if (known !== undefined) return known;
    const outcome = tail.then(run).then(successOutcome, failureOutcome);
    outcomes.set(id, outcome);
    tail = outcome;
    return outcome;
  };

  /** Execute, publish (its failure ignored), acknowledge; a failed acknowledgement is the caller's. */
  const deliver = async (command: AgentCommand): Promise<void> => {
    const run = () =>
      options.guard.run(command, options.readContext, () => {
        const wrap = options.wrapper?.();
        return wrap ? wrap(command, options.apply) : options.apply(command);
      });
    const outcome = await execute(command.id, run);
    await publish().catch(() => undefined);
    await client.ackAgentAppCommand(command.id, outcome);
  };

  const tick = async (): Promise<void> => {
    if (stopped || polling) return;
    polling = true;
    try {
      const { visibility, focused } = pageStatus();
      event('agent-tick-start', undefined, { visibility, focused });
      await publish();
      if (!desktop) return;
      const commands = await client.fetchAgentAppCommands(options.readContext().runtimeSessionId);
      event('agent-commands-read', undefined, { count: commands.length });
      for (const raw of commands) {
        if (stopped) break;
        // A command without an id cannot be acknowledged; the service gives every command one.
        if (!isRecord(raw) || typeof raw.id !== 'string' || raw.id === '') continue;
        const command: AgentCommand = { ...raw, id: raw.id, type: typeof raw.type === 'string' ? raw.type : '' };
        const lease = setInterval(() => void client.renewAgentAppCommand(command.id).catch(() => undefined), LEASE_RENEW_INTERVAL_MS);
        try {
          await deliver(command);
        } catch (error) {
          event('agent-command-delivery-error', failureMessage(error), { commandId: command.id });
        } finally {
          clearInterval(lease);
        }
      }
      if (commands.length > 0) await publish();
    } catch (error) {
      event('agent-tick-error', failureMessage(error), { stack: stackOf(error) });
    } finally {
      polling = false;
    }
  };

  return {
    start() {
      if (!stopped) return;
      stopped = false;
      void tick();
      timers = [
        setInterval(() => {
          publish().catch((error: unknown) => event('app-heartbeat-error', failureMessage(error), { stack: stackOf(error) }));
        }, PUBLISH_INTERVAL_MS),
        setInterval(() => void tick(), TICK_INTERVAL_MS),
      ];
    },
    stop() {
      stopped = true;
      for (const timer of timers) clearInterval(timer);
      timers = [];
    },
    tick,
    publish,
    execute,
  };
}
