// Applying AI edit plans: the AI panels' apply and the bus's apply_operations share one road, which
// never overwrites an edit the user made while the plan's exports were being requested and respects
// text-pack protection.
import { describe, expect, it } from 'vitest';
import type { JsonRecord } from '../../../project/ui/model/records.ts';
import { PROJECT_CHANGED_CODE } from './agentCommand.ts';
import { handleApplyAIPlan } from './aiPlanCommands.ts';
import type { AgentRenderServices } from './commandExecutor.ts';
import { createExecutorScope } from './executorScope.ts';
import { executorFixture, type ExecutorFixture } from './executorFixture.ts';

const plan = (operations: readonly unknown[]) => ({ id: 'ai_plan_9', provider: 'mock', createdAt: '2026-12-18T00:00:00.000Z', operations });

function renderServices(onRender: () => void): AgentRenderServices {
  const job = async (): Promise<JsonRecord> => ({ id: 'render_job_1', status: 'queued' });
  return {
    renderFull: job,
    renderSelected: async (_project, clipId, outputPath) => {
      onRender();
      return { id: 'render_job_1', status: 'queued', clipId, outputPath };
    },
    renderRange: job,
    cancel: job,
    retry: job,
    outputRoot: async () => '/renders',
    listTransitionPlugins: job,
    validateTransitionPlugin: job,
    listEffectPlugins: job,
    validateEffectPlugin: job,
  };
}

function scopeOf(fixture: ExecutorFixture, render: AgentRenderServices) {
  return createExecutorScope(
    {
      session: fixture.session,
      services: { render },
      current: () => fixture.document(),
      installProject: (document) => document,
      setSelection: () => undefined,
      saveProject: async () => ({ kind: 'cancelled' }),
      replaceProjectFromAgent: (document) => document as never,
    },
    fixture.session,
  );
}

describe('applying an AI plan', () => {
  it('refuses when the user edited while an export was requested, keeping their edit', async () => {
    let fixture: ExecutorFixture | undefined;
    const render = renderServices(() => fixture?.session.timeline.commitTimelineClips(fixture.document().clips.filter((clip) => clip.id !== 't1')));
    fixture = executorFixture(undefined, { render });
    const scope = scopeOf(fixture, render);
    const failure = handleApplyAIPlan(
      scope,
      plan([
        { op: 'add_marker', frame: 3, label: 'AI' },
        { op: 'export_clip', clipId: 'c1', outputPath: 'a.mp4' },
      ]),
    );
    await expect(failure).rejects.toMatchObject({ code: PROJECT_CHANGED_CODE });
    const document = fixture.document();
    expect(document.clips.map((clip) => clip.id)).not.toContain('t1');
    expect(document.markers).toHaveLength(1);
    expect(fixture.session.state.history.past).toHaveLength(1);
  });

  it('refuses a plan that would break a text pack, leaving document and history as they were', async () => {
    const fixture = executorFixture(undefined, {}, { textPackViolations: () => [{ message: '字卡包保護中的文字不能修改。' }] });
    const document = fixture.document();
    const history = fixture.session.state.history;
    await expect(fixture.run({ type: 'apply_operations', operations: [{ op: 'delete_clip', clipId: 't1' }] })).rejects.toThrow('字卡包保護中的文字不能修改。');
    expect(fixture.document()).toBe(document);
    expect(fixture.session.state.history).toBe(history);
  });

  it('sends one render per export and registers each job, as one undo step', async () => {
    const render = renderServices(() => undefined);
    const fixture = executorFixture(undefined, { render });
    const result = await fixture.run({
      type: 'apply_operations',
      reviewPlayback: false,
      operations: [
        { op: 'export_clip', clipId: 'c1', outputPath: 'out/a.mp4' },
        { op: 'export_clip', clipId: 'c2', outputPath: 'out/b.mp4' },
      ],
    });
    expect(result.message).toBe('已套用 2 個 timeline operation，並送出 2 個匯出。');
    expect((result.data as { sideEffectJobs: JsonRecord[] }).sideEffectJobs.map((job) => job.outputPath)).toEqual(['/renders/out/a.mp4', '/renders/out/b.mp4']);
    expect(fixture.document().renderJobs).toHaveLength(1);
    expect(fixture.session.state.history.past).toHaveLength(1);
  });
});
