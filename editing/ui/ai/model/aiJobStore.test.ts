import { describe, expect, it, vi } from 'vitest';
import { createAiJobStore } from './aiJobStore.ts';

describe('the AI job store', () => {
  it('starts, finishes, restarts and removes jobs per project, telling subscribers of each change', () => {
    let clock = 36 ** 3;
    const store = createAiJobStore(() => clock);
    const listener = vi.fn();
    store.subscribe(listener);
    const job = store.start('project_a', { prompt: '剪短一點' });
    store.start('project_b');
    expect(job).toMatchObject({ id: 'aijob_1000_1', status: 'running', startedAt: 36 ** 3, seen: false, prompt: '剪短一點' });
    clock += 5;
    store.finish(job.id, { status: 'done', plan: { operations: [] }, message: '好了', canFallback: true });
    expect(store.jobs('project_a')).toEqual([expect.objectContaining({ status: 'done', finishedAt: 36 ** 3 + 5, seen: false, message: '好了' })]);
    store.restart(job.id);
    expect(store.jobs('project_a')[0]).not.toHaveProperty('plan');
    expect(store.jobs('project_a')[0]).toMatchObject({ status: 'running', prompt: '剪短一點' });
    store.markSeen(job.id);
    store.focus(job.id);
    store.focus(job.id);
    expect(store.focused()).toEqual({ jobId: job.id, nonce: 2 });
    store.remove(job.id);
    expect(store.jobs('project_a')).toEqual([]);
    expect(store.jobs('project_b')).toHaveLength(1);
    expect(listener).toHaveBeenCalledTimes(8);
  });
});
