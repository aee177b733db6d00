// AI rounds: a burst of agent edits that the user can take back in one step. The tracker wraps every
// agent command: it notes the project's content before the command, and afterwards starts, extends or
// leaves the current round. Undoing a round restores the state before its first edit, and refuses
// (unless forced) when the timeline was touched after the AI's last edit.
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { pushSnapshot, type TimelineSnapshot } from '../timeline/history/timelineHistory.ts';
import { actionKeyName } from '../actions/actionKeys.ts';
import { AgentCommandError, type AgentCommand, type AgentCommandResult } from './agentCommand.ts';
import { fallbackRegistry } from './executorScope.ts';

/** How this keyboard names the undo key, for the texts that say how to bring a round back. */
export function undoKeyText(): string {
  return actionKeyName(fallbackRegistry(), 'undo');
}

export const AI_ROUND_WINDOW_MS = 600_000;
export const NOTHING_TO_UNDO_MESSAGE = '目前沒有 AI 這一輪的修改可以復原。';
export const CHANGED_SINCE_MESSAGE = 'AI 改完之後，時間軸又被動過（使用者的修改或復原）。要連那些一起退回請加 force: true；建議先問使用者。';

/** What a round compares: the five editable parts of the document. */
interface RoundContent {
  readonly assets: unknown;
  readonly clips: unknown;
  readonly markers: unknown;
  readonly tracks: unknown;
  readonly styleGuide: unknown;
}

export interface AiRound {
  readonly id: string;
  readonly projectId: string;
  readonly startedAt: number;
  readonly lastAt: number;
  readonly checkpoint: TimelineSnapshot;
  readonly last: RoundContent;
  readonly editCount: number;
  readonly commandTypes: readonly string[];
}

const LABELS: readonly (readonly [string, readonly string[]])[] = [
  ['改字卡／片段', ['patch_selected_clips']],
  ['改片段設定', ['set_clip_properties', 'update_clip']],
  ['加字卡', ['add_text_clip']],
  ['放素材', ['insert_source_at']],
  ['插入片段', ['insert_clips']],
  ['放片段', ['add_clips']],
  ['換素材', ['replace_clip_media']],
  ['修剪', ['trim_selected', 'ripple_trim_selected', 'ripple_trim_at_playhead']],
  ['滑移', ['slide_selected', 'slip_selected']],
  ['調剪點', ['roll_edit_at_playhead']],
  [
    '刪除',
    [
      'delete_selected',
      'remove_clips',
      'ripple_delete_selected',
      'ripple_delete_range',
      'ripple_delete_ranges',
      'lift_delete_range',
      'ripple_delete_timeline_range',
      'lift_delete_timeline_range',
      'extract_timeline_range',
      'lift_timeline_range',
    ],
  ],
  ['補空隙', ['close_gap_at_playhead']],
  ['插空隙', ['insert_gap_at_playhead']],
  ['定格', ['insert_freeze_frame']],
  ['切開', ['split_selected', 'split_clip', 'blade_at_frame']],
  ['移動', ['move_selected', 'move_clips']],
  ['關鍵格', ['set_keyframes']],
  ['貼上', ['paste_clipboard']],
  ['複製', ['duplicate_selected', 'duplicate_clips']],
  ['連結', ['link_selected']],
  ['取消連結', ['unlink_selected']],
  ['加效果', ['apply_video_plugin']],
  ['調效果', ['update_video_plugin', 'move_video_plugin', 'set_video_plugin_enabled']],
  ['移除效果', ['remove_video_plugin']],
  ['重新構圖', ['reframe_clips']],
  ['匯入素材', ['import_media_paths']],
  ['改畫面設定', ['set_style_guide']],
  ['剪接', ['apply_operations']],
  ['標記', ['add_marker', 'delete_marker']],
  ['加軌道', ['add_track']],
  ['改軌道', ['set_track_state']],
];

const LABEL_OF = new Map(LABELS.flatMap(([label, types]) => types.map((type) => [type, label] as const)));

/** The notice's summary: the labels of the round's types, repeats dropped, at most three shown. */
export function roundSummary(commandTypes: readonly string[]): string {
  const labels = [...new Set(commandTypes.map((type) => LABEL_OF.get(type) ?? '其他修改'))];
  return labels.length > 3 ? `${labels.slice(0, 3).join('、')}…` : labels.join('、');
}

function contentOf(document: ProjectDocument): RoundContent {
  return { assets: document.assets, clips: document.clips, markers: document.markers, tracks: document.tracks, styleGuide: document.styleGuide };
}

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  try {
    return JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
  } catch {
    return false;
  }
}

function sameContent(a: RoundContent, b: RoundContent): boolean {
  return (['assets', 'clips', 'markers', 'tracks', 'styleGuide'] as const).every((key) => sameValue(a[key], b[key]));
}

const NOT_COUNTED = new Set(['undo', 'redo', 'undo_ai_round', 'undo_steps']);
const ENDS_ROUND = new Set(['load_project_file', 'set_project']);

export interface AiRoundBanner {
  readonly id: string;
  readonly editCount: number;
  readonly summary: string;
  /** The timeline changed after the AI's last edit. */
  readonly changedSince: boolean;
}

export interface AiRoundTracker {
  trackAgentCommand(command: AgentCommand, apply: (command: AgentCommand) => Promise<AgentCommandResult>): Promise<AgentCommandResult>;
  undoAIRound(options?: { readonly force?: boolean }): AgentCommandResult;
  /** The notice of the current round, or nothing (no round, another project, or dismissed). */
  banner(): AiRoundBanner | undefined;
  dismiss(): void;
  current(): AiRound | undefined;
  /** Calls `listener` whenever the round or its notice changes; answers the function that stops it. */
  subscribe(listener: () => void): () => void;
}

export function createAiRoundTracker(session: EditorSession, now: () => number = Date.now): AiRoundTracker {
  const { history } = session.timeline.context;
  let round: AiRound | undefined;
  let dismissedId = '';
  const listeners = new Set<() => void>();
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  const document = () => session.state.document;

  function applyRule(type: string, before: RoundContent, after: RoundContent, checkpoint: TimelineSnapshot): void {
    if (ENDS_ROUND.has(type)) {
      round = undefined;
      return notify();
    }
    if (NOT_COUNTED.has(type) || sameContent(before, after)) return;
    const at = now();
    const projectId = document().id;
    if (round && round.projectId === projectId && sameContent(round.last, before) && at - round.lastAt <= AI_ROUND_WINDOW_MS) {
      round = { ...round, lastAt: at, last: after, editCount: round.editCount + 1, commandTypes: [...round.commandTypes, type] };
    } else {
      round = { id: `ai_round_${at.toString(36)}`, projectId, startedAt: at, lastAt: at, checkpoint, last: after, editCount: 1, commandTypes: [type] };
    }
    notify();
  }

  function undoAIRound(options: { readonly force?: boolean } = {}): AgentCommandResult {
    if (!round || round.projectId !== document().id) {
      round = undefined;
      notify();
      return { message: NOTHING_TO_UNDO_MESSAGE, data: { undone: false } };
    }
    if (!sameContent(contentOf(document()), round.last) && options.force !== true) throw new AgentCommandError(CHANGED_SINCE_MESSAGE);
    const done = round;
    // The state now goes on the undo list, so one ordinary undo brings the AI's edits back.
    const present = history.makeTimelineSnapshot();
    history.restoreTimelineSnapshot(done.checkpoint);
    history.replaceTimelineHistory({ past: pushSnapshot(session.state.history, present, true).past, future: [] });
    round = undefined;
    notify();
    return {
      message: `已復原 AI 這一輪的 ${done.editCount} 個修改（按 ${undoKeyText()} 可以再改回來）。`,
      data: { undone: true, editCount: done.editCount, commandTypes: done.commandTypes, startedAt: new Date(done.startedAt).toISOString() },
    };
  }

  return {
    async trackAgentCommand(command, apply) {
      if (command.type === 'undo_ai_round') return undoAIRound({ force: command.force === true });
      const before = contentOf(document());
      const checkpoint = history.makeTimelineSnapshot();
      try {
        return await apply(command);
      } finally {
        applyRule(command.type, before, contentOf(document()), checkpoint);
      }
    },
    undoAIRound,
    banner() {
      if (!round || round.projectId !== document().id || round.id === dismissedId) return undefined;
      return { id: round.id, editCount: round.editCount, summary: roundSummary(round.commandTypes), changedSince: !sameContent(contentOf(document()), round.last) };
    },
    dismiss() {
      if (round) dismissedId = round.id;
      notify();
    },
    current: () => round,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
