// Agent commands for render jobs on the local service, the native plug-in folders and the native
// preview switch. Render jobs are registered in the document before the reply.
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { stampUpdatedAt, upsertRenderJob } from '../../../project/ui/model/document.ts';
import { isRecord, type JsonRecord } from '../../../project/ui/model/records.ts';
import { checkExportOutputPath, exportKindOf } from '../ai/model/planOperations.ts';
import { markedRange } from '../timeline/marks/timelineMarks.ts';
import { AgentCommandError, type AgentCommand } from './agentCommand.ts';
import { errorText } from './ops/fieldRules.ts';
import type { CommandTable, ExecutorScope } from './executorScope.ts';

/** Registers the job in the document's render jobs (no undo step). */
export function registerRenderJob(scope: ExecutorScope, job: unknown): void {
  if (!isRecord(job)) return;
  const current = scope.document();
  scope.session.state.document = stampUpdatedAt(upsertRenderJob(current, job), new Date(scope.now()));
}

function services(scope: ExecutorScope) {
  const render = scope.host.services?.render;
  if (!render) throw new AgentCommandError('輸出服務沒有回應。');
  return render;
}

function formatOptions(command: AgentCommand): { readonly format: string | undefined; readonly options: JsonRecord } {
  const format = typeof command.format === 'string' ? command.format : undefined;
  return { format, options: format === 'mov' ? { codec: 'prores' } : {} };
}

/** The range of a command's in and out when both are given, else Timeline In/Out; ordered, or nothing. */
function commandRange(scope: ExecutorScope, command: AgentCommand): { readonly inFrame: number; readonly outFrame: number } | undefined {
  if (typeof command.inFrame === 'number' && typeof command.outFrame === 'number') {
    const a = Math.round(command.inFrame);
    const b = Math.round(command.outFrame);
    return a === b ? undefined : { inFrame: Math.min(a, b), outFrame: Math.max(a, b) };
  }
  return markedRange(scope.session.view.marks);
}

async function viaService<T>(body: () => Promise<T>): Promise<T> {
  try {
    return await body();
  } catch (error) {
    if (error instanceof AgentCommandError) throw error;
    throw new AgentCommandError(errorText(error, '輸出服務沒有回應。'));
  }
}

/**
 * A selected-clip render path from an agent follows the plan's export rule: relative, inside the
 * service's render folder, with the clip kind's extension; it is then placed under that folder.
 */
export async function renderOutputPath(scope: ExecutorScope, document: ProjectDocument, clipId: string, requested: unknown): Promise<string | undefined> {
  if (requested === undefined || requested === null || requested === '') return undefined;
  const clip = document.clips.find((candidate) => candidate.id === clipId);
  let relative: string;
  try {
    relative = checkExportOutputPath(requested, clip ? exportKindOf(document, clip) : 'video');
  } catch (error) {
    throw new AgentCommandError(errorText(error, 'export_clip outputPath must stay inside render-output'));
  }
  const root = await viaService(() => services(scope).outputRoot());
  return `${root.replace(/[\\/]+$/, '')}/${relative.replace(/^\.\//, '')}`;
}

const reportOf = (report: unknown) => (isRecord(report) ? report : {});
const errorsOf = (report: JsonRecord): string => (Array.isArray(report.errors) ? report.errors.map(String).join('；') : '');

export const renderCommands: CommandTable = {
  async render_full(command, scope) {
    const { format, options } = formatOptions(command);
    const job = await viaService(() => services(scope).renderFull(scope.document(), format, options));
    registerRenderJob(scope, job);
    return { message: `已送出完整時間軸輸出：${String(job.id)}`, data: job };
  },
  async render_selected(command, scope) {
    const document = scope.document();
    const clipId = typeof command.clipId === 'string' ? command.clipId : scope.session.state.selectedClipId;
    if (!clipId || !document.clips.some((clip) => clip.id === clipId)) throw new AgentCommandError('沒有選取 clip 可輸出。');
    const outputPath = await renderOutputPath(scope, document, clipId, command.outputPath);
    const job = await viaService(() => services(scope).renderSelected(document, clipId, outputPath));
    registerRenderJob(scope, job);
    return { message: `已送出選取片段輸出：${String(job.id)}`, data: job };
  },
  async render_range(command, scope) {
    const range = commandRange(scope, command);
    if (!range) throw new AgentCommandError('沒有有效的 Timeline In/Out 範圍可輸出。');
    const { format, options } = formatOptions(command);
    const job = await viaService(() => services(scope).renderRange(scope.document(), range.inFrame, range.outFrame, format, options));
    registerRenderJob(scope, job);
    return { message: `已送出 Timeline In/Out 範圍輸出：${String(job.id)}`, data: job };
  },
  export_remotion_manifest(command, scope) {
    if (command.target === 'timeline_range' && !commandRange(scope, command)) throw new AgentCommandError('沒有有效的 Timeline In/Out 範圍可匯出 Remotion。');
    // This system's local service has no Remotion renderer, so there is no manifest to ask for.
    throw new AgentCommandError('這台電腦的本機服務沒有 Remotion，無法產生 Remotion manifest。');
  },
  async cancel_render_job(command, scope) {
    const jobId = typeof command.jobId === 'string' ? command.jobId : '';
    if (jobId === '') throw new AgentCommandError('找不到 render job：');
    const job = await viaService(() => services(scope).cancel(jobId));
    registerRenderJob(scope, job);
    return { message: `已取消輸出：${String(job.id ?? jobId)}`, data: job };
  },
  async retry_render_job(command, scope) {
    const jobId = typeof command.jobId === 'string' ? command.jobId : '';
    const job = scope
      .document()
      .renderJobs.filter(isRecord)
      .find((entry) => entry.id === jobId);
    if (!job) throw new AgentCommandError(`找不到 render job：${jobId}`);
    if (job.status !== 'failed' && job.status !== 'cancelled') throw new AgentCommandError('只能重試失敗或已取消的 render job。');
    const retried = await viaService(() => services(scope).retry(scope.document(), { ...job, progress: typeof job.progress === 'number' ? job.progress : 0 }));
    registerRenderJob(scope, retried);
    return { message: `已重試輸出：${String(retried.id)}`, data: retried };
  },
  async list_transition_plugins(command, scope) {
    const reply = await viaService(() => services(scope).listTransitionPlugins(command.reload === true));
    const count = Array.isArray(reply.plugins) ? reply.plugins.length : 0;
    return { message: `轉場外掛 ${count} 個。`, data: reply };
  },
  async validate_transition_plugin(command, scope) {
    const report = reportOf(await viaService(() => services(scope).validateTransitionPlugin(String(command.folder ?? ''))));
    return { message: report.ok === true ? '轉場外掛檢查通過。' : `轉場外掛有問題：${errorsOf(report)}`, data: report };
  },
  async list_effect_plugins(command, scope) {
    const reply = await viaService(() => services(scope).listEffectPlugins(command.reload === true));
    const count = Array.isArray(reply.plugins) ? reply.plugins.length : 0;
    return { message: `畫面效果外掛 ${count} 個。`, data: reply };
  },
  async validate_effect_plugin(command, scope) {
    const report = reportOf(await viaService(() => services(scope).validateEffectPlugin(String(command.folder ?? ''))));
    return { message: report.ok === true ? '效果外掛檢查通過。' : `效果外掛有問題：${errorsOf(report)}`, data: report };
  },
  set_native_preview(command, scope) {
    if (typeof command.enabled !== 'boolean') throw new AgentCommandError('enabled 必須是布林值。');
    const document = scope.document();
    const playback: Record<string, unknown> = {
      ...(isRecord(document.softwareSettings.playback) ? document.softwareSettings.playback : {}),
      nativePreviewEngine: command.enabled,
    };
    for (const key of ['textTransitionPrerender', 'textBackgroundRender'] as const) if (typeof command[key] === 'boolean') playback[key] = command[key];
    scope.session.state.document = stampUpdatedAt({ ...document, softwareSettings: { ...document.softwareSettings, playback } }, new Date(scope.now()));
    return { message: `原生預覽引擎${command.enabled ? '開啟' : '關閉'}。` };
  },
};
