// An editor for executor tests: a session over a small project (a video with sound placed twice as
// linked picture and sound, a title, a marker), the executor over it with a hand-moved clock, and
// fakes for the service calls a test hands in.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { createEditorSession, type EditorSession, type EditorSessionServices } from '../editor/editorSession.ts';
import type { AgentCommand, AgentCommandResult } from './agentCommand.ts';
import { createAiRoundTracker, type AiRoundTracker } from './aiRounds.ts';
import type { ProjectEpoch } from './projectSwitchGuard.ts';
import { createAgentCommandExecutor, type AgentExecutorServices } from './commandExecutor.ts';

export const FIXTURE_CLOCK_MS = 1_700_000_000_000;

export const fixtureAssets: readonly Asset[] = [
  { id: 'asset_v', type: 'video', name: 'interview.mp4', path: '/media/interview.mp4', fps: 30, durationFrames: 1000, audioStreams: [{ index: 1 }] },
  { id: 'asset_b', type: 'video', name: 'broll.mp4', path: '/media/broll.mp4', fps: 30, durationFrames: 300 },
  { id: 'asset_a', type: 'audio', name: 'music.m4a', path: '/media/music.m4a', fps: 30, durationFrames: 600 },
  { id: 'asset_t', type: 'generated', generatedKind: 'text', name: 'Title', path: 'generated://text/t1', fps: 30, durationFrames: 90 },
];

const clip = (id: string, trackId: string, assetId: string, start: number, sourceIn: number, length: number, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId,
  trackId,
  timelineStartFrame: start,
  sourceInFrame: sourceIn,
  sourceOutFrame: sourceIn + length,
  label: id,
  source: 'user',
  ...extra,
});

/** v1: c1 0–100 and c2 100–200 (linked to c1a and c2a on a1); v2: the title t1 300–390; a marker at 50. */
export function fixtureDocument(): ProjectDocument {
  return {
    ...createNewProject(new Date(0)),
    id: 'project_fixture',
    name: 'Fixture',
    tracks: ['v2', 'v1', 'a1', 'a2'].map((id) => newTrack(id)),
    assets: fixtureAssets,
    clips: [
      clip('c1', 'v1', 'asset_v', 0, 0, 100, { linkGroupId: 'g1' }),
      clip('c1a', 'a1', 'asset_v', 0, 0, 100, { linkGroupId: 'g1' }),
      clip('c2', 'v1', 'asset_v', 100, 200, 100, { linkGroupId: 'g2' }),
      clip('c2a', 'a1', 'asset_v', 100, 200, 100, { linkGroupId: 'g2' }),
      clip('t1', 'v2', 'asset_t', 300, 0, 90, { text: '標題' }),
    ],
    markers: [{ id: 'marker_1', frame: 50, label: '開場', color: 'yellow', source: 'user', createdAt: '2026-01-01T00:00:00.000Z' }],
  };
}

export interface ExecutorFixture {
  readonly session: EditorSession;
  /** The AI-round tracker around the executor, as the bridge loop wraps every command. */
  readonly rounds: AiRoundTracker;
  /** Runs a command through the executor alone. */
  run(command: Record<string, unknown>): Promise<AgentCommandResult>;
  /** Runs a command through the round tracker, as the bus does. */
  send(command: Record<string, unknown>): Promise<AgentCommandResult>;
  tick(ms: number): void;
  document(): ProjectDocument;
  /** The executor's project epoch. */
  readonly epoch: ProjectEpoch;
  /** Tasks the session put off (playback requests after a delay). */
  runLater(): void;
}

export function executorFixture(
  document: ProjectDocument = fixtureDocument(),
  services: AgentExecutorServices = {},
  sessionServices: Partial<EditorSessionServices> = {},
): ExecutorFixture {
  let clock = FIXTURE_CLOCK_MS;
  const pending: (() => void)[] = [];
  const session = createEditorSession(document, { now: () => clock, later: (task) => void pending.push(task), ...sessionServices });
  let selectedAsset: string | null = null;
  const executor = createAgentCommandExecutor({
    session,
    services,
    current: () => session.state.document,
    installProject(next) {
      session.state.document = next;
      session.timeline.context.history.clearTimelineHistory();
      session.state.playheadFrame = 0;
      return session.state.document;
    },
    setSelection(primaryId, selectedIds) {
      session.state.selectedClipId = primaryId;
      session.state.selectedClipIds = [...selectedIds];
    },
    setSelectedAsset(assetId) {
      selectedAsset = assetId;
    },
    saveProject: async () => ({ kind: 'cancelled' }),
  });
  const rounds = createAiRoundTracker(session, () => clock);
  const run = (command: Record<string, unknown>) => executor.applyAgentAppCommand({ id: 'cmd', ...command } as AgentCommand);
  return {
    session,
    rounds,
    epoch: executor.epoch,
    run,
    send: (command) => rounds.trackAgentCommand({ id: 'cmd', ...command } as AgentCommand, (wrapped) => executor.applyAgentAppCommand(wrapped)),
    tick: (ms) => void (clock += ms),
    document: () => session.state.document,
    runLater: () => pending.splice(0).forEach((task) => task()),
    get selectedAsset() {
      return selectedAsset;
    },
  } as ExecutorFixture;
}
