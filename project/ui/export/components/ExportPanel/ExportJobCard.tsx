// One render job in the export panel's list: target, status, progress with the time left, the output
// path, the job's buttons, its error and, once done, the output checks.
import { TARGET_LABELS, isActiveJob, remainingTimeText, showsChecks, statusLabel, verificationSummary, type JobView, type OutputCheck } from '../../model/jobs.ts';

export interface ExportJobCardProps {
  readonly job: JobView;
  readonly now: number;
  readonly onCancel: (jobId: string) => void;
  readonly onRetry: (jobId: string) => void;
  readonly onReveal: (path: string) => void;
}

export function ExportJobCard({ job, now, onCancel, onRetry, onReveal }: ExportJobCardProps) {
  const percent = Math.round(job.progress);
  const running = job.status === 'running';
  const succeeded = job.status === 'succeeded';
  return (
    <li className="export-job" data-job-id={job.id} data-status={job.status}>
      <div className="export-job-head">
        <span className="export-job-target">{TARGET_LABELS[job.target]}</span>
        <span className={`export-job-status export-job-status--${job.status}`}>{statusLabel(job.status)}</span>
      </div>
      <div className="export-job-progress">
        <progress aria-label="輸出進度" max={100} value={job.progress} />
        <span className="export-job-percent">{percent}%</span>
        {running ? <span className="export-job-remaining">剩餘 {remainingTimeText(job, now)}</span> : null}
      </div>
      {job.outputPath ? <p className="export-job-path">{job.outputPath}</p> : null}
      <div className="export-job-actions">
        {isActiveJob(job) ? (
          <button type="button" onClick={() => onCancel(job.id)}>
            取消
          </button>
        ) : null}
        {job.status === 'failed' || job.status === 'cancelled' ? (
          <button type="button" onClick={() => onRetry(job.id)}>
            重試
          </button>
        ) : null}
        {succeeded && job.outputPath ? (
          <button type="button" onClick={() => onReveal(job.outputPath)}>
            在檔案管理員顯示
          </button>
        ) : null}
      </div>
      {job.error ? <p className="export-job-error">{job.error}</p> : null}
      {succeeded && job.gpuFallback ? <p className="export-job-note">硬體編碼這次失敗了，已自動改用軟體編碼重新輸出（比較慢，但檔案是完整的）。</p> : null}
      {showsChecks(job) && job.verification ? <OutputChecks level={job.verification.level} checks={job.verification.checks} /> : null}
    </li>
  );
}

function OutputChecks({ level, checks }: { readonly level: string; readonly checks: readonly OutputCheck[] }) {
  const summary = verificationSummary(level);
  return (
    <details className={`export-job-checks export-job-checks--${level === 'ok' ? 'ok' : 'warn'}`}>
      <summary>
        {summary.mark} {summary.text}
      </summary>
      <ul>
        {checks.map((check, index) => (
          <li key={`${check.id}-${index}`} className={check.ok ? 'export-check-ok' : 'export-check-failed'}>
            {check.ok ? '✓' : '✗'} {check.label}
            {check.detail ? `\u3000${check.detail}` : ''}
          </li>
        ))}
      </ul>
    </details>
  );
}
