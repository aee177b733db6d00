import { describe, expect, it } from 'vitest';
import { AgentCommandError, type AgentCommand, type CommandContext } from './agentCommand.ts';
import { CONFLICT_MESSAGES, createCommandGuard } from './commandGuard.ts';

const context = (over: Partial<CommandContext> = {}): CommandContext => ({
  runtime: 'desktop',
  runtimeSessionId: 'session-1',
  projectId: 'p1',
  projectRevision: 4,
  ...over,
});

const command = (over: Partial<AgentCommand> = {}): AgentCommand => ({ id: 'c', type: 'save_project', ...over });

async function codeOf(run: Promise<unknown>): Promise<string | undefined> {
  try {
    await run;
  } catch (error) {
    expect(error).toBeInstanceOf(AgentCommandError);
    const { code, message } = error as AgentCommandError;
    expect(message).toBe(CONFLICT_MESSAGES[code as keyof typeof CONFLICT_MESSAGES]);
    return code;
  }
  return undefined;
}

describe('target guard', () => {
  it.each<[string, unknown, string | undefined]>([
    ['no target runs unchecked', undefined, undefined],
    ['the current context', context(), undefined],
    ['another page session', context({ runtimeSessionId: 'old' }), 'runtime_conflict'],
    ['another runtime', { ...context(), runtime: 'browser' }, 'runtime_conflict'],
    ['another project', context({ projectId: 'p2', projectRevision: 1 }), 'project_conflict'],
    ['an older revision', context({ projectRevision: 3 }), 'project_revision_conflict'],
  ])('%s', async (_name, target, code) => {
    let ran = 0;
    const run = createCommandGuard().run(
      command({ target }),
      () => context(),
      async () => (ran += 1),
    );
    expect(await codeOf(run)).toBe(code);
    expect(ran).toBe(code === undefined ? 1 : 0);
  });

  it('refuses an unknown type with a stale target by the guard first', async () => {
    const run = createCommandGuard().run(
      command({ type: 'no_such_type', target: context({ projectRevision: 1 }) }),
      () => context(),
      async () => {
        throw new AgentCommandError('未知的 Agent command。');
      },
    );
    expect(await codeOf(run)).toBe('project_revision_conflict');
  });
});

describe('batch guard', () => {
  const inBatch = (index: number, target: unknown = context()) => command({ id: `b${index}`, target, targetBatch: { id: 'batch', index } });

  it('refuses a batch whose first command is not index 0', async () => {
    expect(
      await codeOf(
        createCommandGuard().run(
          inBatch(1),
          () => context(),
          async () => 'x',
        ),
      ),
    ).toBe('batch_predecessor_missing');
  });

  it('runs two batch commands in a row although the first raised the revision, and stops after a failure', async () => {
    const guard = createCommandGuard();
    let current = context();
    // The first command edits the project: the revision goes up.
    await guard.run(
      inBatch(0),
      () => current,
      async () => (current = context({ projectRevision: 5 })),
    );
    // The second was planned against the first state, yet it is compared with what the first left.
    await expect(
      guard.run(
        inBatch(1),
        () => current,
        async () => 'second',
      ),
    ).resolves.toBe('second');
    // A failing third stops the batch: the valid fourth is refused.
    await expect(
      guard.run(
        inBatch(2),
        () => current,
        async () => {
          throw new AgentCommandError('沒有選取 clip。');
        },
      ),
    ).rejects.toThrow('沒有選取 clip。');
    expect(
      await codeOf(
        guard.run(
          inBatch(3),
          () => current,
          async () => 'fourth',
        ),
      ),
    ).toBe('batch_stopped');
  });

  it('fails the next batch command when someone else edited between two of them', async () => {
    const guard = createCommandGuard();
    let current = context();
    await guard.run(
      inBatch(0),
      () => current,
      async () => 'first',
    );
    current = context({ projectRevision: 9 }); // a user edit
    expect(
      await codeOf(
        guard.run(
          inBatch(1),
          () => current,
          async () => 'second',
        ),
      ),
    ).toBe('project_revision_conflict');
    expect(
      await codeOf(
        guard.run(
          inBatch(2),
          () => current,
          async () => 'third',
        ),
      ),
    ).toBe('batch_stopped');
  });

  it('refuses a command out of order', async () => {
    const guard = createCommandGuard();
    await guard.run(
      inBatch(0),
      () => context(),
      async () => 'first',
    );
    expect(
      await codeOf(
        guard.run(
          inBatch(2),
          () => context(),
          async () => 'skipped one',
        ),
      ),
    ).toBe('batch_stopped');
  });
});
