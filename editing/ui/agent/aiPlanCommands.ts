// AI edit plans on the bus: asking the planner for a plan (nothing changes), and applying a plan's
// operations as one edit with its export side jobs. The page's own AI panels apply plans through the
// same application, with the same guards against overwriting the user's newer edits.
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { clipEndFrame } from '../../../project/ui/model/clipTiming.ts';
import { upsertRenderJob } from '../../../project/ui/model/document.ts';
import { isRecord, type JsonRecord } from '../../../project/ui/model/records.ts';
import { applyEditPlan, validateEditPlan, type EditPlan } from '../ai/model/editPlans.ts';
import { changesLockedTracks, existingClipIds, lockedTrackMessage } from '../timeline/ops/index.ts';
import { AgentCommandError, PROJECT_CHANGED_CODE, PROJECT_CHANGED_MESSAGE } from './agentCommand.ts';
import type { CommandTable, ExecutorScope } from './executorScope.ts';
import { errorText } from './ops/fieldRules.ts';
import { renderOutputPath } from './renderCommands.ts';
import { textPackGuardViolations } from '../../../project/ui/model/textPackGuard.ts';

/** The first operation's review frame: the start of the first one that has a time range, else the playhead. */
export function firstAIOperationReviewFrame(project: ProjectDocument, operations: readonly unknown[], playhead: number): number {
  for (const raw of operations) {
    if (!isRecord(raw)) continue;
    const frame = reviewStart(project, raw);
    if (frame !== undefined) return frame;
  }
  return playhead;
}

function reviewStart(project: ProjectDocument, op: JsonRecord): number | undefined {
  const number = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);
  const fps = project.fps > 0 ? project.fps : 30;
  switch (op.op) {
    case 'delete_range':
      return number(op.startFrame);
    case 'add_marker': {
      const at = number(op.frame);
      return at === undefined ? undefined : Math.max(0, Math.round(at - fps / 2));
    }
    case 'create_clip':
    case 'add_audio':
    case 'add_text_card':
    case 'add_library_object':
    case 'add_text':
    case 'generate_image':
    case 'generate_music':
    case 'move_clip':
      return number(op.timelineStartFrame);
    default: {
      const clip = project.clips.find((candidate) => candidate.id === op.clipId);
      if (!clip) return undefined;
      if (op.op === 'apply_camera_effect') return Math.max(0, Math.round(clip.timelineStartFrame + (number(op.frameOffset) ?? 0) - fps / 2));
      return clipEndFrame(clip) > clip.timelineStartFrame ? clip.timelineStartFrame : undefined;
    }
  }
}

export interface MaterializedPlan {
  readonly document: ProjectDocument;
  readonly sideEffectJobs: readonly JsonRecord[];
}

/**
 * Applies the plan; its export operations become selected-clip render requests against the new
 * document, each job registered in the document. Any failure fails the whole application.
 */
export async function applyPlanWithMaterializedExports(scope: ExecutorScope, document: ProjectDocument, plan: EditPlan): Promise<MaterializedPlan> {
  const exports = plan.operations.filter((op): op is JsonRecord => isRecord(op) && op.op === 'export_clip');
  let next: ProjectDocument;
  try {
    next = applyEditPlan(document, plan, { queueExportJobs: exports.length === 0, now: scope.now() });
  } catch (error) {
    throw new AgentCommandError(errorText(error, 'AI plan failed validation'));
  }
  if (changesLockedTracks(document, next.clips)) throw new AgentCommandError(lockedTrackMessage(document));
  const jobs: JsonRecord[] = [];
  for (const op of exports) {
    const clipId = String(op.clipId ?? '');
    const outputPath = await renderOutputPath(scope, next, clipId, op.outputPath);
    const render = scope.host.services?.render;
    if (!render) throw new AgentCommandError('輸出服務沒有回應。');
    let job: JsonRecord;
    try {
      job = await render.renderSelected(next, clipId, outputPath);
    } catch (error) {
      throw new AgentCommandError(errorText(error, '輸出服務沒有回應。'));
    }
    jobs.push(job);
    next = upsertRenderJob(next, job);
  }
  return { document: next, sideEffectJobs: jobs };
}

/** Installs an applied plan as one plain undo step, keeping the selected clips that still exist. */
function installApplied(scope: ExecutorScope, before: ProjectDocument, applied: ProjectDocument): void {
  const [violation] = (scope.session.timeline.context.services.textPackViolations ?? textPackGuardViolations)(before.clips, applied.clips);
  if (violation) throw new AgentCommandError(violation.message);
  const { state } = scope.session;
  const kept = existingClipIds(applied, state.selectedClipIds);
  const selection = kept.length > 0 ? kept : applied.clips[0] ? [applied.clips[0].id] : [];
  scope.pushAgentTimelineHistory(before.clips);
  state.selectedClipId = selection.includes(state.selectedClipId) ? state.selectedClipId : (selection[0] ?? '');
  state.selectedClipIds = selection;
  state.document = applied;
}

/**
 * The AI panels' apply: the plan against the current document, refused when the document changed
 * while exports were requested (the user's newer edits are never overwritten) or when it would break
 * a text pack's protection. Answers the jobs it sent.
 */
export async function handleApplyAIPlan(scope: ExecutorScope, plan: EditPlan): Promise<MaterializedPlan> {
  const before = scope.document();
  const applied = await applyPlanWithMaterializedExports(scope, before, plan);
  if (scope.document() !== before) throw new AgentCommandError(PROJECT_CHANGED_MESSAGE, PROJECT_CHANGED_CODE);
  installApplied(scope, before, applied.document);
  return applied;
}

export const aiPlanCommands: CommandTable = {
  async generate_ai_plan(command, scope) {
    const request = scope.host.services?.requestAiPlan;
    if (!request) throw new AgentCommandError('後端 AI planning 失敗。');
    const document = scope.document();
    const { state } = scope.session;
    const selectedClipId = state.selectedClipId || state.selectedClipIds[0] || null;
    let reply: { readonly plan: EditPlan };
    try {
      reply = await request({ project: document, prompt: typeof command.prompt === 'string' ? command.prompt : '', selectedClipId, connection: document.aiConnection });
    } catch (error) {
      throw new AgentCommandError(errorText(error, '後端 AI planning 失敗。'));
    }
    const { plan } = reply;
    const validation = validateEditPlan(document, plan);
    const count = plan.operations.length;
    return {
      message: validation.valid ? `已產生 ${count} 個可套用的 JSON operations。` : `已產生 ${count} 個 JSON operations，但驗證未通過。`,
      data: { plan, validation, previewOnly: true, applyCommand: { type: 'apply_operations', prompt: plan.prompt, operations: plan.operations } },
    };
  },
  async apply_operations(command, scope) {
    if (!Array.isArray(command.operations)) throw new AgentCommandError('operations 必須是陣列。');
    const plan: EditPlan = {
      id: `agent_command_${command.id}`,
      provider: 'local',
      model: 'agent-bridge',
      prompt: typeof command.prompt === 'string' ? command.prompt : 'agent command',
      createdAt: new Date(scope.now()).toISOString(),
      operations: command.operations,
    };
    const { sideEffectJobs } = await handleApplyAIPlan(scope, plan);
    const frame = firstAIOperationReviewFrame(scope.document(), command.operations, scope.session.state.playheadFrame);
    const reviewPlayback = scope.review(command, frame);
    const count = command.operations.length;
    const message =
      sideEffectJobs.length > 0 ? `已套用 ${count} 個 timeline operation，並送出 ${sideEffectJobs.length} 個匯出。` : `已套用 ${count} 個 timeline operation。`;
    return { message, data: { ...scope.summary(), sideEffectJobs, reviewPlayback: reviewPlayback ?? null } };
  },
};
