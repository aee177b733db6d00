// What every agent command family works with: the editor session, the executor's one commit path
// (text-pack guard, history entry, selection, install), the plain history push, review playback and
// the shared reply helpers. Families are tables of command type → handler over this scope.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../project/ui/model/clipTiming.ts';
import { completeColorStandard } from '../../../project/ui/model/colorStandard.ts';
import { stampUpdatedAt, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { isKnownTrackId, lockedTrackMessage, touchesLockedTrack } from '../timeline/ops/index.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { editActions } from '../actions/editActions.ts';
import { markActions, selectionActions, toolActions, transportActions } from '../actions/editorActions.ts';
import { createActionRegistry, type ActionRegistry } from '../actions/registry.ts';
import { timelineMenuServices } from '../timeline/menus/menuServices.ts';
import { CommandRefusal, resolveCommandClipIds as resolveIds } from '../timeline/commands/commandClips.ts';
import { AgentCommandError, PROJECT_CHANGED_CODE, PROJECT_CHANGED_MESSAGE, type AgentCommand, type AgentCommandResult } from './agentCommand.ts';
import type { AgentExecutorHost } from './commandExecutor.ts';
import { summarizeProject, type ProjectSummary } from './projectSummary.ts';
import { textPackGuardViolations } from '../../../project/ui/model/textPackGuard.ts';

export type CommandHandler = (command: AgentCommand, scope: ExecutorScope) => AgentCommandResult | Promise<AgentCommandResult>;
export type CommandTable = Readonly<Record<string, CommandHandler>>;

export interface ReviewPlayback {
  readonly frame: number;
  readonly startFrame: number;
  readonly stopFrame: number;
}

export interface ExecutorScope {
  readonly host: AgentExecutorHost;
  readonly session: EditorSession;
  document(): ProjectDocument;
  now(): number;
  summary(document?: ProjectDocument): ProjectSummary;
  /** Commits a new clip list as one plain history entry, selecting the given clips. */
  commitAgentClips(before: ProjectDocument, clips: readonly Clip[], primaryId?: string, selectedIds?: readonly string[]): void;
  /** Records an entry whose clips are `clips` and whose other parts are the current document's. */
  pushAgentTimelineHistory(clips: readonly Clip[]): void;
  /** Installs a document outside the clip commit (markers, tracks, settings), stamped now. */
  installDocument(document: ProjectDocument): void;
  /** The clip resolution rule: given ids, else the selection, else the primary clip. */
  resolveCommandClipIds(clipIds: unknown): readonly string[];
  /** Refuses when a listed clip sits on a locked track; `tracksOfClips` words the message with their tracks. */
  refuseLocked(clipIds: readonly string[], tracksOfClips?: boolean): void;
  /** Review playback after an edit at `frame`; without it the playhead goes to `endFrame` when given. */
  review(command: AgentCommand, frame: number, endFrame?: number): ReviewPlayback | null | undefined;
  /** Fails with the project-changed code when the document is no longer `before`. */
  assertUnchanged(before: ProjectDocument): void;
  /** Runs a registry action by id with its arguments. */
  runAction(id: string, args?: Readonly<Record<string, unknown>>): void;
}

/**
 * Review playback after an agent edit at `frame`: nothing when the command turns it off (undefined);
 * else the editor plays from the pre-roll before the frame to the post-roll after it (0.75 s and 2 s by
 * default) and stops there. An empty range plays nothing, says so in the status line and answers null.
 */
export function maybeStartAgentReviewPlayback(session: EditorSession, command: AgentCommand, frame: number): ReviewPlayback | null | undefined {
  if (command.reviewPlayback === false) return undefined;
  const fps = session.state.document.fps > 0 ? session.state.document.fps : 30;
  const pre = typeof command.reviewPreRollFrames === 'number' ? command.reviewPreRollFrames : Math.round(0.75 * fps);
  const post = typeof command.reviewPostRollFrames === 'number' ? command.reviewPostRollFrames : Math.round(2 * fps);
  const played = session.transport.handlePlayAroundCut(frame, pre, post);
  return played ? { frame, startFrame: played.startFrame, stopFrame: played.stopFrame } : null;
}

/** A frame field: a finite number, rounded and at least 0; the fallback otherwise. */
export function frameOf(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.max(0, Math.round(value)) : fallback;
}

/** The valid track ids of a `trackIds` list; invalid entries are dropped, an empty list means no filter. */
export function trackIdsOf(value: unknown): readonly string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const ids = value.filter((id): id is string => typeof id === 'string' && isKnownTrackId(id));
  return ids.length > 0 ? ids : undefined;
}

/** A single track id field; not a valid id counts as absent. */
export function trackIdOf(value: unknown): string | undefined {
  return typeof value === 'string' && isKnownTrackId(value) ? value : undefined;
}

/** A list of clip ids: the strings of the list, each once; nothing when not a list. */
export function clipIdsOf(value: unknown): readonly string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return [...new Set(value.filter((id): id is string => typeof id === 'string'))];
}

export function textOf(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

/** The editor's action records, for hosts that hand the executor no dispatcher of their own. */
let registry: ActionRegistry | undefined;
export function fallbackRegistry(): ActionRegistry {
  registry ??= createActionRegistry([...editActions, ...transportActions, ...markActions, ...toolActions, ...selectionActions]);
  return registry;
}

export function createExecutorScope(host: AgentExecutorHost, session: EditorSession): ExecutorScope {
  const { state, view, timeline } = session;
  const { context } = timeline;
  const history = context.history;
  const now = () => context.now();
  const document = () => state.document;

  const scope: ExecutorScope = {
    host,
    session,
    document,
    now,
    summary: (doc) => summarizeProject(doc ?? document()),
    commitAgentClips(before, clips, primaryId, selectedIds) {
      const [violation] = (context.services.textPackViolations ?? textPackGuardViolations)(before.clips, clips);
      if (violation) throw new AgentCommandError(violation.message);
      const primary = primaryId ?? clips[0]?.id ?? '';
      const present = new Set(clips.map((clip) => clip.id));
      const selected = selectedIds ? selectedIds.filter((id) => present.has(id)) : primary === '' ? [] : [primary];
      const next = completeColorStandard(stampUpdatedAt({ ...before, clips }, new Date(now())));
      // The entry holds the state before the edit, so it is pushed before the document changes.
      scope.pushAgentTimelineHistory(before.clips);
      state.selectedClipId = primary;
      state.selectedClipIds = selected;
      state.document = next;
      view.monitorMode = 'timeline';
      timelineMenuServices(session).source.state.sourceInsertDrag = null;
      context.services.changed?.();
    },
    pushAgentTimelineHistory(clips) {
      history.pushTimelineSnapshot(history.makeTimelineSnapshot(clips), { trim: false });
    },
    installDocument(next) {
      context.replaceDocument(next);
    },
    resolveCommandClipIds(clipIds) {
      try {
        return resolveIds(state, clipIdsOf(clipIds));
      } catch (error) {
        if (error instanceof CommandRefusal) throw new AgentCommandError(error.message);
        throw error;
      }
    },
    refuseLocked(clipIds, tracksOfClips = false) {
      const project = document();
      if (!touchesLockedTrack(project, clipIds)) return;
      const ids = new Set(clipIds);
      const tracks = tracksOfClips ? [...new Set(project.clips.filter((clip) => ids.has(clip.id)).map((clip) => clip.trackId))] : undefined;
      throw new AgentCommandError(lockedTrackMessage(project, tracks));
    },
    review(command, frame, endFrame) {
      const played = maybeStartAgentReviewPlayback(session, command, frame);
      // Without review the placing commands leave the playhead at the end of what they placed.
      if (played === undefined && endFrame !== undefined) session.transport.handleTimelinePlayheadChange(endFrame);
      return played;
    },
    assertUnchanged(before) {
      if (document() !== before) throw new AgentCommandError(PROJECT_CHANGED_MESSAGE, PROJECT_CHANGED_CODE);
    },
    runAction(id, args) {
      if (host.runAction) host.runAction(id, args);
      else fallbackRegistry().dispatch(id, { editor: session, timeline }, args);
    },
  };
  return scope;
}

/** The earliest start of the listed clips in the document, else the playhead. */
export function earliestStartOf(clips: readonly Clip[], ids: readonly string[], fallback: number): number {
  const wanted = new Set(ids);
  const starts = clips.filter((clip) => wanted.has(clip.id)).map((clip) => clip.timelineStartFrame);
  return starts.length > 0 ? Math.min(...starts) : fallback;
}

/** The latest end of the listed clips. */
export function latestEndOf(clips: readonly Clip[], ids: readonly string[]): number {
  const wanted = new Set(ids);
  return Math.max(0, ...clips.filter((clip) => wanted.has(clip.id)).map(clipEndFrame));
}

export function notAvailableMessage(feature: string): string {
  return `${feature}功能尚未提供，這筆指令未執行。`;
}

/** A command whose feature this editor does not have yet: it fails and says so. */
export function unavailable(feature: string): CommandHandler {
  return () => {
    throw new AgentCommandError(notAvailableMessage(feature));
  };
}
