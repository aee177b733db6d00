// The page's planner service: the "mock" provider plans offline and sends nothing to the service.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { pageAgentServices } from './agentServices.ts';
import { fixtureDocument } from './executorFixture.ts';

afterEach(() => vi.unstubAllGlobals());

describe('requestAiPlan', () => {
  it('answers the offline plan for the mock provider without a request', async () => {
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    const connection = { providerId: 'mock', providerName: 'Mock AI', status: 'mock', model: 'mock-edit-planner-v0' };
    const document = { ...fixtureDocument(), aiConnection: connection };
    const reply = await pageAgentServices.requestAiPlan!({
      project: document,
      prompt: '整理一下',
      selectedClipId: 'c2',
      connection: { providerId: 'mock', model: 'mock-edit-planner-v0' },
    });
    expect(reply.plan).toMatchObject({ provider: 'mock', model: 'mock-edit-planner-v0', prompt: '整理一下' });
    expect(reply.plan.operations[0]).toMatchObject({ op: 'set_transform', clipId: 'c2' });
    expect(fetch).not.toHaveBeenCalled();
  });
});
