// Render jobs as the export panel reads them from the project's `renderJobs`: status, target,
// progress, the remaining-time estimate and the output checks.
import { isRecord, type JsonRecord } from '../../model/records.ts';
import type { ExportTarget } from './exportModel.ts';

export type JobStatus = 'queued' | 'running' | 'succeeded' | 'failed' | 'cancelled';

export interface OutputCheck {
  readonly id: string;
  readonly ok: boolean;
  readonly label: string;
  readonly detail?: string;
}

export interface JobView {
  readonly id: string;
  readonly status: JobStatus | string;
  readonly target: ExportTarget;
  /** 0..100. */
  readonly progress: number;
  readonly createdAt: string;
  readonly startedAt: string | undefined;
  readonly outputPath: string;
  readonly error: string;
  readonly gpuFallback: boolean;
  readonly verification: { readonly level: string; readonly checks: readonly OutputCheck[] } | undefined;
  /** `renderOptions.fileName`, empty when absent. */
  readonly fileName: string;
  /** The stored record, as retry sends it back. */
  readonly record: JsonRecord;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function readChecks(value: unknown): readonly OutputCheck[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isRecord).map((check) => ({
    id: text(check.id),
    ok: check.ok === true,
    label: text(check.label),
    ...(typeof check.detail === 'string' && check.detail !== '' ? { detail: check.detail } : {}),
  }));
}

function readTarget(value: unknown): ExportTarget {
  return value === 'selected_clip' || value === 'timeline_range' ? value : 'full_timeline';
}

/** A job record as the panel shows it; none for a record without an id. */
export function readJob(value: unknown): JobView | undefined {
  if (!isRecord(value) || (typeof value.id !== 'string' && typeof value.id !== 'number')) return undefined;
  const status = text(value.status);
  const stored = typeof value.progress === 'number' && Number.isFinite(value.progress) ? value.progress : undefined;
  const progress = Math.min(100, Math.max(0, stored ?? (status === 'succeeded' ? 100 : 0)));
  const verification = isRecord(value.verification) ? { level: text(value.verification.level), checks: readChecks(value.verification.checks) } : undefined;
  const options = isRecord(value.renderOptions) ? value.renderOptions : {};
  return {
    id: String(value.id),
    status,
    target: readTarget(value.target),
    progress,
    createdAt: text(value.createdAt),
    startedAt: typeof value.startedAt === 'string' && value.startedAt !== '' ? value.startedAt : undefined,
    outputPath: text(value.outputPath),
    error: text(value.error),
    gpuFallback: value.gpuFallback === true,
    verification,
    fileName: text(options.fileName),
    record: value,
  };
}

/** The jobs of the project's list, newest first by `createdAt`. */
export function jobList(renderJobs: readonly unknown[]): readonly JobView[] {
  const jobs = renderJobs.map(readJob).filter((job): job is JobView => job !== undefined);
  return jobs
    .map((job, position) => ({ job, position }))
    .sort((a, b) => (a.job.createdAt === b.job.createdAt ? a.position - b.position : a.job.createdAt < b.job.createdAt ? 1 : -1))
    .map(({ job }) => job);
}

export function isActiveJob(job: Pick<JobView, 'status'>): boolean {
  return job.status === 'queued' || job.status === 'running';
}

export const TARGET_LABELS: Readonly<Record<ExportTarget, string>> = {
  selected_clip: '選取片段',
  timeline_range: 'In / Out',
  full_timeline: '完整時間軸',
};

const STATUS_LABELS: Readonly<Record<JobStatus, string>> = {
  queued: '等待中',
  running: '輸出中',
  succeeded: '完成',
  failed: '失敗',
  cancelled: '已取消',
};

/** The card's status word; an unknown status is shown as it is. */
export function statusLabel(status: string): string {
  return STATUS_LABELS[status as JobStatus] ?? status;
}

/**
 * "約 N 秒" or "約 M 分鐘" left, from the time since the start and the progress; "計算中" while
 * there is no start, the progress is at most 1 or at least 100, or the figure is not finite.
 */
export function remainingTimeText(job: Pick<JobView, 'startedAt' | 'progress'>, now: number): string {
  const started = job.startedAt === undefined ? NaN : Date.parse(job.startedAt);
  if (!Number.isFinite(started) || job.progress <= 1 || job.progress >= 100) return '計算中';
  const remaining = ((now - started) * (100 - job.progress)) / job.progress;
  if (!Number.isFinite(remaining)) return '計算中';
  const seconds = Math.max(1, Math.round(remaining / 1000));
  return seconds < 60 ? `約 ${seconds} 秒` : `約 ${Math.ceil(seconds / 60)} 分鐘`;
}

/** The summary line of the output checks: mark and words by level. */
export function verificationSummary(level: string): { readonly mark: string; readonly text: string } {
  if (level === 'ok') return { mark: '✓', text: '輸出檢查：全部通過' };
  return { mark: '⚠', text: level === 'warn' ? '輸出檢查：有幾項和預期不一樣' : '輸出檢查：這個檔案可能有問題' };
}

/** Whether the card shows the checks block: a succeeded job with checks that were not skipped. */
export function showsChecks(job: Pick<JobView, 'status' | 'verification'>): boolean {
  return job.status === 'succeeded' && job.verification !== undefined && job.verification.level !== 'skipped';
}
