// The editor page's side of the agent command bus: builds the executor over the page's project,
// session and project actions, and runs the bridge loop while the editor is mounted.
import { useEffect, useRef, useState } from 'react';
import { agentBridge, type AgentAppState } from '../../../pages/ground/bridge/agentBridge.ts';
import type { SaveOutcome } from '../../../project/ui/actions/projectActions.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { timelineMenuServices } from '../timeline/menus/menuServices.ts';
import { timeDisplayPreference } from '../../../project/ui/state/useTimeDisplay.ts';
import type { CommandContext } from './agentCommand.ts';
import { createAgentBridgeLoop, type AgentBusClient } from './bridgeLoop.ts';
import { createCommandGuard } from './commandGuard.ts';
import { derivePlaybackState } from '../../../project/ui/model/monitorState.ts';
import { pageAgentServices } from './agentServices.ts';
import { createAiRoundTracker, type AiRoundTracker } from './aiRounds.ts';
import { createAgentCommandExecutor, type AgentExecutorPageHost, type AgentExecutorServices } from './commandExecutor.ts';
import { newSessionId } from './randomId.ts';
import { videoPluginsSummary } from './videoPluginCommands.ts';
import { createContentRevisionCounter } from './contentRevision.ts';
import { editorControls } from './editorControls.ts';

export interface AgentBridgeInputs {
  readonly desktop: boolean;
  /** The session over the page's document store; the open project is read there. */
  readonly session: EditorSession;
  /** The project actions' replacement step (the one opening a project uses). */
  readonly replaceProject: (document: unknown) => ProjectDocument;
  /** The project's save action, the one the user's save runs. */
  readonly saveProject: () => Promise<SaveOutcome>;
  /** The asset chosen in the media bin. */
  readonly selectedAssetId: string | null;
  /** Makes an asset the media bin's selected asset. */
  readonly selectAsset?: (assetId: string | null) => void;
  /** Runs a registry action through the page's dispatcher. */
  readonly runAction?: (id: string, args?: Readonly<Record<string, unknown>>) => void;
  /** The bus client; the page's own by default. */
  readonly client?: AgentBusClient;
  /** File and service calls of the executor; the page's own by default. */
  readonly services?: AgentExecutorServices;
}

/** The executor's host over the page: installing, selecting and saving go through the page's own paths. */
export function agentExecutorHost(inputs: () => AgentBridgeInputs): AgentExecutorPageHost {
  return {
    current: () => inputs().session.document.getState().document,
    installProject(document) {
      const { replaceProject, session } = inputs();
      // The session resets its selection for another project while the store takes the document,
      // so that reset never runs after the selection the command sets.
      const installed = replaceProject(document);
      const { state, view } = session;
      state.playheadFrame = 0;
      state.selectedGap = undefined;
      view.monitorMode = 'timeline';
      const source = timelineMenuServices(session).source.state;
      source.sourceAssetId = null;
      source.sourceFrame = 0;
      source.sourceInFrame = 0;
      source.sourceOutFrame = 1;
      source.sourceInsertDrag = null;
      return installed;
    },
    setSelection(primaryId, selectedIds) {
      const { session } = inputs();
      session.state.selectedClipId = primaryId;
      session.state.selectedClipIds = [...selectedIds];
      session.timeline.context.services.changed?.();
    },
    saveProject: () => inputs().saveProject(),
    setSelectedAsset: (assetId) => inputs().selectAsset?.(assetId),
    runAction: (id, args) => {
      const run = inputs().runAction;
      if (run) run(id, args);
      else throw new Error(`no action dispatcher for ${id}`);
    },
    get session() {
      return inputs().session;
    },
    get services() {
      return inputs().services ?? pageAgentServices;
    },
  };
}

/**
 * Runs the bus loop while the component using it is mounted; answers the AI-round tracker that wraps
 * every command, for the round notice.
 */
export function useAgentBridge(inputs: AgentBridgeInputs): AiRoundTracker {
  const latest = useRef(inputs);
  latest.current = inputs;
  const [tracker] = useState(() => createAiRoundTracker(inputs.session, () => inputs.session.timeline.context.now()));

  useEffect(() => {
    const read = () => latest.current;
    const runtimeSessionId = newSessionId();
    // The page names its bus session on its root element, so a person or a test can tell which of
    // several open editors a summary (`?session=`) or a command's target is about.
    document.documentElement.dataset.agentSession = runtimeSessionId;
    const revisions = createContentRevisionCounter();
    const executor = createAgentCommandExecutor(agentExecutorHost(read));
    const readContext = (): CommandContext => {
      const project = read().session.document.getState().document;
      return { runtime: 'desktop', runtimeSessionId, projectId: project.id, projectRevision: revisions.read(project) };
    };
    const readState = (): AgentAppState => {
      const { desktop, session, selectedAssetId } = read();
      const { state, view } = session;
      const source = timelineMenuServices(session).source.state;
      return {
        project: state.document,
        timeDisplayMode: timeDisplayPreference().mode(),
        videoPlugins: videoPluginsSummary(),
        ...(desktop ? { commandContext: readContext() } : {}),
        selectedClipId: state.selectedClipId || null,
        selectedClipIds: state.selectedClipIds,
        selectedMediaAssetId: selectedAssetId,
        playheadFrame: state.playheadFrame,
        timelineRange: view.marks,
        timelinePlaybackRange: view.playbackRange ?? null,
        timelinePixelsPerSecond: view.pixelsPerSecond,
        playback: derivePlaybackState(state.document, { isPlaying: view.isPlaying, playbackRate: view.playbackRate }, state.playheadFrame, {
          mode: view.monitorMode,
          assetId: source.sourceAssetId ?? undefined,
          frame: source.sourceFrame,
        }),
        audioMeter: view.audioMeter ?? null,
        runtime: desktop ? 'desktop' : 'browser',
        monitorMode: view.monitorMode,
        sourceAssetId: source.sourceAssetId,
        sourceFrame: source.sourceFrame,
        sourceInFrame: source.sourceInFrame,
        sourceOutFrame: source.sourceOutFrame,
        sourceInsertDrag: source.sourceInsertDrag,
        timelineFollowPlayheadEnabled: view.followPlayhead,
        timelineSnapEnabled: view.snapEnabled,
        editorControls,
      };
    };
    const loop = createAgentBridgeLoop({
      desktop: read().desktop,
      client: read().client ?? agentBridge,
      guard: createCommandGuard(),
      readState,
      readContext,
      apply: (command) => executor.applyAgentAppCommand(command),
      wrapper: () => tracker.trackAgentCommand,
      pageStatus: () => ({ visibility: document.visibilityState, focused: document.hasFocus() }),
    });
    loop.start();
    return () => loop.stop();
  }, [tracker]);
  return tracker;
}
