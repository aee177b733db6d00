// Times the editor's state report to the agent bus on a large project: a report with the project
// unchanged (the content revision compares six references, the project is not sent), and the reports
// after one clip moved (the revision serialises the content once, the service asks for the project
// and the next report carries it), beside a plain JSON.stringify of the same document. The page's own
// client and the service's own bus handlers run in one process: a fetch hands each request to them.
import { agentBusEndpoints } from '../../runtime/scripts/agent-bus.mjs';
import { createAgentBridge, type AgentAppState } from '../../pages/ground/bridge/agentBridge.ts';
import { normalizeProjectDocument, type ProjectDocument } from '../../project/ui/model/document.ts';
import { generateDocument } from '../../project/ui/model/documentFixtures.ts';
import { createContentRevisionCounter } from '../../editing/ui/agent/contentRevision.ts';

export interface Timing {
  readonly medianMs: number;
  readonly minMs: number;
  readonly maxMs: number;
}

export interface PublishBenchOptions {
  readonly clipCount: number;
  readonly seed: number;
  readonly warmUpRuns: number;
  readonly runs: number;
}

export interface PublishBenchResult {
  readonly clipCount: number;
  readonly projectBytes: number;
  readonly unchanged: Timing;
  readonly moved: Timing;
  readonly stringify: Timing;
  readonly problems: readonly string[];
}

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

function timing(samples: number[]): Timing {
  const sorted = [...samples].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return { medianMs: sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2, minMs: sorted[0], maxMs: sorted[sorted.length - 1] };
}

async function measure(options: PublishBenchOptions, run: (index: number) => Promise<void> | void): Promise<Timing> {
  for (let i = 0; i < options.warmUpRuns; i += 1) await run(-1 - i);
  const samples: number[] = [];
  for (let i = 0; i < options.runs; i += 1) {
    const start = performance.now();
    await run(i);
    samples.push(performance.now() - start);
  }
  return timing(samples);
}

export async function runPublishBench(options: PublishBenchOptions): Promise<PublishBenchResult> {
  const problems: string[] = [];
  let document = normalizeProjectDocument(generateDocument(options.seed, options.clipCount)) as ProjectDocument;
  const endpoints = agentBusEndpoints({ HttpError });
  let projectsReceived = 0;
  // The service's handlers behind a fetch: each body is parsed as the service parses it.
  const fetch = async (input: string, init: RequestInit = {}): Promise<Response> => {
    const url = new URL(input);
    const endpoint = endpoints.find((candidate) => candidate.method === (init.method ?? 'GET') && candidate.path === url.pathname);
    if (!endpoint) return new Response('{}', { status: 404 });
    const body: unknown = typeof init.body === 'string' ? JSON.parse(init.body) : null;
    if (typeof body === 'object' && body !== null && 'project' in body) projectsReceived += 1;
    const answer = await endpoint.handle({ body, url, params: {}, log: () => undefined });
    return new Response(JSON.stringify(answer), { status: 200, headers: { 'Content-Type': 'application/json' } });
  };
  const client = createAgentBridge({ baseUrl: 'http://127.0.0.1:5174', fetch, token: 'bench-secret-0123456789abcdefghijklmnopq' });
  const revisions = createContentRevisionCounter();
  const publish = () => {
    const state = {
      project: document,
      commandContext: { runtime: 'desktop', runtimeSessionId: 'bench', projectId: document.id, projectRevision: revisions.read(document) },
      selectedClipId: null,
      selectedClipIds: [],
      playheadFrame: 0,
      runtime: 'desktop',
    } as unknown as AgentAppState;
    return client.reportAgentAppState(state);
  };
  await publish();
  await publish();

  const sentBefore = projectsReceived;
  const unchanged = await measure(options, async () => void (await publish()));
  if (projectsReceived !== sentBefore) problems.push('an unchanged project was sent again');

  let moves = 0;
  const moved = await measure(options, async () => {
    moves += 1;
    const index = moves % document.clips.length;
    document = { ...document, clips: document.clips.map((clip, at) => (at === index ? { ...clip, label: `${clip.label} ${moves}` } : clip)) };
    // The first report tells the service the revision moved; it asks for the project, which the next report carries.
    await publish();
    await publish();
  });
  if (projectsReceived - sentBefore !== options.runs + options.warmUpRuns)
    problems.push(`expected one project per change, the service received ${projectsReceived - sentBefore}`);

  let bytes = 0;
  const stringify = await measure(options, () => {
    bytes = JSON.stringify(document).length;
  });
  return { clipCount: document.clips.length, projectBytes: bytes, unchanged, moved, stringify, problems };
}
