// The target and batch guard: a command planned against an older state of the editor is refused
// before it runs, and the commands of one ordered batch run only in order and only while nobody else
// changed the project between them.
import { isRecord } from '../../../project/ui/model/records.ts';
import { AgentCommandError, type AgentCommand, type CommandContext } from './agentCommand.ts';

export const CONFLICT_MESSAGES = {
  runtime_conflict: 'App 工作階段已變更，這筆指令未執行。請重新讀取狀態。',
  project_conflict: '目前專案已變更，這筆指令未執行。',
  project_revision_conflict: '專案已修改，這筆指令未執行。請以最新狀態重新規劃。',
  batch_predecessor_missing: '前一筆批次指令狀態不明，停止後續操作。',
  batch_stopped: '批次已中止或順序不符，這筆指令未執行。',
} as const;

export type GuardCode = keyof typeof CONFLICT_MESSAGES;

const fail = (code: GuardCode): AgentCommandError => new AgentCommandError(CONFLICT_MESSAGES[code], code);

interface BatchRecord {
  next: number;
  expected: unknown;
  failed: boolean;
}

/** Fails when the planned context is not the current one: session first, then project, then revision. */
export function compareCommandContext(expected: unknown, current: CommandContext): void {
  const planned = isRecord(expected) ? expected : {};
  if (planned.runtime !== current.runtime || planned.runtimeSessionId !== current.runtimeSessionId) throw fail('runtime_conflict');
  if (planned.projectId !== current.projectId) throw fail('project_conflict');
  if (planned.projectRevision !== current.projectRevision) throw fail('project_revision_conflict');
}

export interface CommandGuard {
  run<T>(command: AgentCommand, readContext: () => CommandContext, apply: () => Promise<T>): Promise<T>;
}

/** A guard with its own batch records, kept as long as the page lives. */
export function createCommandGuard(): CommandGuard {
  const batches = new Map<string, BatchRecord>();

  return {
    async run(command, readContext, apply) {
      // Without a planning context there is nothing to compare.
      if (command.target === undefined || command.target === null) return apply();
      if (!isRecord(command.targetBatch)) {
        compareCommandContext(command.target, readContext());
        return apply();
      }
      const batchId = String(command.targetBatch.id ?? '');
      const index = command.targetBatch.index;
      let batch = batches.get(batchId);
      if (batch === undefined) {
        if (index !== 0) throw fail('batch_predecessor_missing');
        batch = { next: 0, expected: command.target, failed: false };
        batches.set(batchId, batch);
      }
      if (batch.failed || batch.next !== index) throw fail('batch_stopped');
      try {
        compareCommandContext(batch.expected, readContext());
        const result = await apply();
        const after = readContext();
        const expected = isRecord(batch.expected) ? batch.expected : {};
        if (after.projectId !== expected.projectId || after.runtimeSessionId !== expected.runtimeSessionId) batch.failed = true;
        else batch.expected = after;
        batch.next += 1;
        return result;
      } catch (error) {
        batch.failed = true;
        throw error;
      }
    },
  };
}
