// The toast of a running reframe: which clip of how many, the stage and its percent, and a cancel.
export interface ReframeProgressToastProps {
  readonly index: number;
  readonly total: number;
  readonly progress: number;
  readonly stage: string;
  readonly clipLabel: string;
  readonly onCancel: () => void;
}

export function reframePercent(progress: number): number {
  return Math.round((Number.isFinite(progress) ? Math.min(1, Math.max(0, progress)) : 0) * 100);
}

export function ReframeProgressToast({ index, total, progress, stage, clipLabel, onCancel }: ReframeProgressToastProps) {
  const percent = reframePercent(progress);
  return (
    <div className="reframe-progress-toast" role="status">
      <strong>{`重新構圖 ${index + 1}/${total}`}</strong>
      <span>{`${clipLabel} · ${stage === 'done' ? '計算構圖' : '找主體'} ${percent}%`}</span>
      <div className="reframe-progress-bar">
        <span style={{ width: `${percent}%` }} />
      </div>
      <button type="button" onClick={onCancel}>
        取消
      </button>
    </div>
  );
}
