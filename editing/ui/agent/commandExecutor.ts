// The agent command executor: the one place where a command from the bus becomes a change of the
// open project. It dispatches on the command's type; the commands it knows are the project's own
// (replace the whole project, save it in place). Any other type is refused as unknown.
import type { SaveOutcome } from '../../../project/ui/actions/projectActions.ts';
import { normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { isRecord, nonBlankText } from '../../../project/ui/model/records.ts';
import { linkedClipIds } from '../timeline/ops/queries.ts';
import { AgentCommandError, PROJECT_CHANGED_CODE, PROJECT_CHANGED_MESSAGE, UNKNOWN_COMMAND_MESSAGE, type AgentCommand, type AgentCommandResult } from './agentCommand.ts';
import { summarizeProject } from './projectSummary.ts';
import { validateTimeline } from './timelineValidation.ts';

export const SAVE_NEEDS_PATH_MESSAGE = 'Agent save_project 需要既有 projectFilePath，避免跳出人工另存視窗。';
export const SET_PROJECT_NEEDS_PROJECT_MESSAGE = 'set_project 需要完整的 project 文件。';
const SAVE_FAILED_MESSAGE = '儲存專案失敗。';
const INVALID_TIMELINE_MESSAGE = 'project timeline is invalid';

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
  /**
   * The user's save action: saves the open document in place through the core and makes the saved
   * copy the project's clean state, unless the project changed while the file was written.
   */
  saveProject(): Promise<SaveOutcome>;
}

export interface AgentCommandExecutor {
  applyAgentAppCommand(command: AgentCommand): Promise<AgentCommandResult>;
  replaceProjectFromAgent(document: unknown): ProjectDocument;
}

export function createAgentCommandExecutor(host: AgentExecutorHost): AgentCommandExecutor {
  const replaceProjectFromAgent = (document: unknown): ProjectDocument => {
    const normalized = normalizeProjectDocument(document);
    const check = validateTimeline(normalized);
    if (!check.valid) throw new AgentCommandError(check.reason || INVALID_TIMELINE_MESSAGE);
    const installed = host.installProject(normalized);
    // The first clip with its linked partners is selected; an empty timeline selects nothing.
    const first = installed.clips[0];
    host.setSelection(first?.id ?? '', first ? linkedClipIds(installed, first.id) : []);
    return installed;
  };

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
    async applyAgentAppCommand(command) {
      switch (command.type) {
        case 'set_project':
          return setProject(command);
        case 'save_project':
          return saveProject();
        default:
          throw new AgentCommandError(UNKNOWN_COMMAND_MESSAGE);
      }
    },
  };
}
