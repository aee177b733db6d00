// The agent command executor: the one place where a command from the bus becomes a change of the
// open project. It dispatches on the command's type over the vocabulary the families define
// (navigation, clip edits, clip creation, project, render, plug-ins, AI plans, diagnostics); each
// command reads the document when it starts, checks before it changes anything, and commits one
// undo step. An unknown type is refused.
import type { TranscriptionClient } from '../../../project/ui/transcription/transcriptionClient.ts';
import type { SaveOutcome } from '../../../project/ui/actions/projectActions.ts';
import { normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { isRecord, nonBlankText, type JsonRecord } from '../../../project/ui/model/records.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { linkedClipIds } from '../timeline/ops/queries.ts';
import type { EditPlan } from '../ai/model/editPlans.ts';
import { aiPlanCommands } from './aiPlanCommands.ts';
import { AgentCommandError, PROJECT_CHANGED_CODE, PROJECT_CHANGED_MESSAGE, UNKNOWN_COMMAND_MESSAGE, type AgentCommand, type AgentCommandResult } from './agentCommand.ts';
import { clipCreationCommands } from './clipCreationCommands.ts';
import { clipEditCommands } from './clipEditCommands.ts';
import { diagnosticCommands } from './diagnosticCommands.ts';
import { createExecutorScope, type CommandTable } from './executorScope.ts';
import { navigationCommands } from './navigationCommands.ts';
import { projectCommands } from './projectCommands.ts';
import { createProjectEpoch, type ProjectEpoch } from './projectSwitchGuard.ts';
import { summarizeProject } from './projectSummary.ts';
import { renderCommands } from './renderCommands.ts';
import { validateTimeline } from './timelineValidation.ts';
import { videoPluginCommands } from './videoPluginCommands.ts';

export const SAVE_NEEDS_PATH_MESSAGE = 'Agent save_project 需要既有 projectFilePath，避免跳出人工另存視窗。';
export const SET_PROJECT_NEEDS_PROJECT_MESSAGE = 'set_project 需要完整的 project 文件。';
const SAVE_FAILED_MESSAGE = '儲存專案失敗。';
const INVALID_TIMELINE_MESSAGE = 'project timeline is invalid';

/** The render service calls the render commands make. */
export interface AgentRenderServices {
  renderFull(project: ProjectDocument, format: string | undefined, options: JsonRecord): Promise<JsonRecord>;
  renderSelected(project: ProjectDocument, clipId: string, outputPath: string | undefined): Promise<JsonRecord>;
  renderRange(project: ProjectDocument, inFrame: number, outFrame: number, format: string | undefined, options: JsonRecord): Promise<JsonRecord>;
  cancel(jobId: string): Promise<JsonRecord>;
  retry(project: ProjectDocument, job: JsonRecord): Promise<JsonRecord>;
  /** The service's render folder, where agent output paths are placed. */
  outputRoot(): Promise<string>;
  listTransitionPlugins(reload: boolean): Promise<JsonRecord>;
  validateTransitionPlugin(folder: string): Promise<JsonRecord>;
  listEffectPlugins(reload: boolean): Promise<JsonRecord>;
  validateEffectPlugin(folder: string): Promise<JsonRecord>;
}

/** File, service and planner calls of the executor; each command without its service fails. */
export interface AgentExecutorServices {
  loadProjectFile?(path: string): Promise<unknown>;
  recordRecentProject?(path: string): Promise<unknown>;
  saveProjectAs?(project: ProjectDocument, path: string): Promise<ProjectDocument>;
  autosaveProject?(project: ProjectDocument): Promise<JsonRecord>;
  importMediaPaths?(request: {
    readonly project: ProjectDocument;
    readonly paths: readonly string[];
    readonly reset: boolean;
    readonly place: boolean;
  }): Promise<unknown>;
  checkAssetPaths?(paths: readonly string[]): Promise<Readonly<Record<string, boolean>>>;
  findAssetsByName?(folder: string, names: readonly string[]): Promise<Readonly<Record<string, string>>>;
  requestAiPlan?(request: {
    readonly project: ProjectDocument;
    readonly prompt: string;
    readonly selectedClipId: string | null;
    readonly connection: unknown;
  }): Promise<{ readonly plan: EditPlan }>;
  render?: AgentRenderServices;
  /** The local service's transcription (the page's own client when not given). */
  transcription?: TranscriptionClient;
}

/** What the editor page gives the executor. */
export interface AgentExecutorHost {
  /** The document in use at this moment. */
  current(): ProjectDocument;
  /**
   * Installs a whole document the way opening a project does: normalised, undo emptied, playhead at
   * 0, the monitor on the timeline and its source cleared; answers the document now in use.
   */
  installProject(document: ProjectDocument): ProjectDocument;
  /** Sets the primary clip and the selected clips. */
  setSelection(primaryId: string, selectedIds: readonly string[]): void;
  /** Makes the asset the media bin's selected asset. */
  setSelectedAsset?(assetId: string | null): void;
  /**
   * The user's save action: saves the open document in place through the core and makes the saved
   * copy the project's clean state, unless the project changed while the file was written.
   */
  saveProject(): Promise<SaveOutcome>;
  /** The editor session the edit commands work on; without it only the project commands run. */
  readonly session?: EditorSession;
  /** Runs a registry action by id; the session's own registry when not given. */
  runAction?(id: string, args?: Readonly<Record<string, unknown>>): void;
  /** Replaces the whole project (set by the executor for the families that load documents). */
  replaceProjectFromAgent(document: unknown): ProjectDocument;
  readonly services?: AgentExecutorServices;
}

export interface AgentCommandExecutor {
  applyAgentAppCommand(command: AgentCommand): Promise<AgentCommandResult>;
  replaceProjectFromAgent(document: unknown): ProjectDocument;
  /** The page's project epoch, replaced with every whole project the executor installs. */
  readonly epoch: ProjectEpoch;
}

/** Every command type the executor answers, family by family (`undo_ai_round` is the round tracker's). */
export const COMMAND_FAMILIES: readonly CommandTable[] = [
  navigationCommands,
  clipEditCommands,
  clipCreationCommands,
  projectCommands,
  renderCommands,
  videoPluginCommands,
  aiPlanCommands,
  diagnosticCommands,
];

/** The host as the page builds it; the executor adds the project replacement. */
export type AgentExecutorPageHost = Omit<AgentExecutorHost, 'replaceProjectFromAgent'>;

export function createAgentCommandExecutor(base: AgentExecutorPageHost): AgentCommandExecutor {
  const epoch = createProjectEpoch();
  const replaceProjectFromAgent = (document: unknown): ProjectDocument => {
    const normalized = normalizeProjectDocument(document);
    const check = validateTimeline(normalized);
    if (!check.valid) throw new AgentCommandError(check.reason || INVALID_TIMELINE_MESSAGE);
    // Long jobs that started on the project before see the switch.
    epoch.replace();
    const installed = base.installProject(normalized);
    // The first clip with its linked partners is selected, and its asset in the media bin (else the
    // first asset); an empty timeline selects nothing.
    const first = installed.clips[0];
    base.setSelection(first?.id ?? '', first ? linkedClipIds(installed, first.id) : []);
    base.setSelectedAsset?.(first?.assetId ?? installed.assets[0]?.id ?? null);
    return installed;
  };
  const host: AgentExecutorHost = { ...base, replaceProjectFromAgent };
  const scope = host.session ? createExecutorScope(host, host.session) : undefined;

  const setProject = (command: AgentCommand): AgentCommandResult => {
    // A missing document must not replace the open project with an empty one.
    if (!isRecord(command.project)) throw new AgentCommandError(SET_PROJECT_NEEDS_PROJECT_MESSAGE);
    const installed = replaceProjectFromAgent(command.project);
    return { message: `已載入專案：${installed.name}`, data: summarizeProject(installed) };
  };

  const saveProject = async (): Promise<AgentCommandResult> => {
    // An agent never opens a save dialog: a project that was never saved needs a path first. The
    // save action reads the same document right away, so it saves in place.
    if (nonBlankText(host.current().projectFilePath) === undefined) throw new AgentCommandError(SAVE_NEEDS_PATH_MESSAGE);
    const outcome = await host.saveProject();
    if (outcome.kind === 'failed') throw new AgentCommandError(outcome.message);
    if (outcome.kind === 'raced') throw new AgentCommandError(PROJECT_CHANGED_MESSAGE, PROJECT_CHANGED_CODE);
    // An in-place save that answers no document has not confirmed that anything was written.
    if (outcome.kind === 'cancelled') throw new AgentCommandError(SAVE_FAILED_MESSAGE);
    const installed = host.current();
    return { message: `已儲存專案：${nonBlankText(installed.projectFilePath) ?? ''}`, data: summarizeProject(installed) };
  };

  return {
    replaceProjectFromAgent,
    epoch,
    async applyAgentAppCommand(command) {
      if (command.type === 'set_project') return setProject(command);
      if (command.type === 'save_project') return saveProject();
      const handler = Object.hasOwn(commandIndex, command.type) ? commandIndex[command.type] : undefined;
      if (!handler || !scope) throw new AgentCommandError(UNKNOWN_COMMAND_MESSAGE);
      return handler(command, scope);
    },
  };
}

const commandIndex: CommandTable = Object.assign({}, ...COMMAND_FAMILIES) as CommandTable;

/** The executor's whole vocabulary: the family tables and the two project commands it answers itself. */
export const AGENT_COMMAND_TYPES: readonly string[] = ['set_project', 'save_project', ...Object.keys(commandIndex)];
