// Shot review in the caption audit: the analysis of the video under one caption, the candidate hard
// cuts with the user's keep / ignore decisions, the three-frame review of the selected one, and the
// preview of the markers the kept candidates would become. Nothing here changes the timeline.
import { useEffect, useState } from 'react';
import { formatTimecode } from '../../../../../project/ui/model/timeDisplay.ts';
import {
  countReviewDecisions,
  REVIEW_DECISION_LABELS,
  type ReviewDecision,
  type ShotBoundaryCandidate,
  type ShotMarkerPlan,
  type ShotReviewFrame,
} from '../../model/shotReview.ts';
import { loadReviewFrames } from '../../shotAnalysisClient.ts';

export type ShotBoundaryReport =
  | { readonly captionClipId: string; readonly status: 'processing'; readonly completed: number; readonly total: number }
  | { readonly captionClipId: string; readonly status: 'unavailable'; readonly message: string }
  | {
      readonly captionClipId: string;
      readonly status: 'ready';
      readonly boundaries: readonly ShotBoundaryCandidate[];
      readonly analyzedClipCount: number;
      readonly warnings: readonly string[];
    };

type Loader = (candidate: ShotBoundaryCandidate, projectRoot: unknown) => Promise<readonly ShotReviewFrame[]>;

export interface ShotReviewPanelProps {
  readonly boundary: ShotBoundaryCandidate;
  readonly disabled?: boolean;
  readonly fps: number;
  readonly projectRootPath?: string;
  readonly onDecision: (id: string, decision: ReviewDecision) => void;
  readonly onJumpToFrame?: (frame: number) => void;
  /** The frame loader; the native decoder unless a test puts its own in. */
  readonly load?: Loader;
}

type FramesState =
  { readonly kind: 'loading' } | { readonly kind: 'error'; readonly message: string } | { readonly kind: 'ready'; readonly frames: readonly ShotReviewFrame[] };

export function ShotReviewPanel({ boundary, disabled, fps, projectRootPath, onDecision, onJumpToFrame, load = loadReviewFrames }: ShotReviewPanelProps) {
  const [frames, setFrames] = useState<FramesState>({ kind: 'loading' });
  const times = boundary.reviewFrames.map((frame) => frame.sourceSeconds).join(',');
  useEffect(() => {
    let current = true;
    setFrames({ kind: 'loading' });
    load(boundary, projectRootPath).then(
      (loaded) => current && setFrames({ kind: 'ready', frames: loaded }),
      (error: unknown) => current && setFrames({ kind: 'error', message: error instanceof Error && error.message ? error.message : '三格預覽無法載入。' }),
    );
    return () => {
      current = false;
    };
    // The candidate's id, file and frame times decide what is loaded.
  }, [boundary.id, boundary.sourcePath, times, projectRootPath, load]);
  const decision = boundary.reviewDecision;
  const jumpDisabled = disabled || !onJumpToFrame;
  return (
    <section className="shot-boundary-review" aria-label="候選剪接點三格複查">
      <header>
        <strong>三格人工複查</strong>
        <span>{`${formatTimecode(boundary.frame, fps)} · 畫面變化 ${Math.round(boundary.score)} 分`}</span>
        <span className={`shot-boundary-decision decision-${decision}`}>{REVIEW_DECISION_LABELS[decision]}</span>
      </header>
      {frames.kind === 'loading' ? <p role="status">正在準備前一格、切換格與後一格…</p> : null}
      {frames.kind === 'error' ? <p className="shot-boundary-warning">{frames.message}</p> : null}
      {frames.kind === 'ready' ? (
        <div className="shot-boundary-review-frames">
          {frames.frames.map((frame) => (
            <button key={frame.role} type="button" disabled={jumpDisabled} onClick={() => onJumpToFrame?.(frame.timelineFrame)}>
              <img src={frame.previewUrl} alt={`${frame.label} ${formatTimecode(frame.timelineFrame, fps)}`} />
              <span>{frame.label}</span>
              <span>{formatTimecode(frame.timelineFrame, fps)}</span>
            </button>
          ))}
        </div>
      ) : null}
      <div className="shot-boundary-review-actions">
        <button type="button" aria-pressed={decision === 'kept'} disabled={disabled} onClick={() => onDecision(boundary.id, 'kept')}>
          保留候選
        </button>
        <button type="button" aria-pressed={decision === 'ignored'} disabled={disabled} onClick={() => onDecision(boundary.id, 'ignored')}>
          忽略候選
        </button>
        {decision !== 'pending' ? (
          <button type="button" disabled={disabled} onClick={() => onDecision(boundary.id, 'pending')}>
            恢復待確認
          </button>
        ) : null}
      </div>
      <p className="shot-boundary-footnote">保留／忽略只記錄人工複查結果，不會直接建立剪接、marker 或 subclip；marker 必須另行預覽並確認。</p>
    </section>
  );
}

export interface ShotBoundarySectionProps {
  readonly captionClipId: string;
  readonly disabled?: boolean;
  readonly fps: number;
  readonly projectRootPath?: string;
  readonly report?: ShotBoundaryReport | null;
  readonly onAnalyze: () => void;
  readonly onPreviewMarkers?: () => void;
  readonly onReviewDecision?: (id: string, decision: ReviewDecision) => void;
  readonly onJumpToFrame?: (frame: number) => void;
  readonly load?: Loader;
}

export function ShotBoundarySection(props: ShotBoundarySectionProps) {
  const { captionClipId, disabled, fps, onAnalyze, onPreviewMarkers, onReviewDecision, onJumpToFrame } = props;
  const report = props.report && props.report.captionClipId === captionClipId ? props.report : null;
  const processing = report?.status === 'processing';
  const candidates = report?.status === 'ready' ? report.boundaries : [];
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const selected = candidates.find((candidate) => candidate.id === selectedId) ?? candidates[0];
  const counts = countReviewDecisions(candidates);
  return (
    <section className="shot-boundary-analysis" aria-label="影片剪接點分析">
      <header>
        <strong>影片內部剪接點</strong>
        <span>本機 hard cut 分析</span>
        <button type="button" disabled={processing || disabled} onClick={onAnalyze}>
          {processing ? '剪接點分析中…' : '分析影片剪接點'}
        </button>
      </header>
      <p>只找扁平影片裡的畫面硬切，不會切開時間軸；淡化可能漏掉，閃光或快速運鏡可能誤判。</p>
      {report?.status === 'processing' ? <p className="shot-boundary-status" role="status">{`正在分析 ${report.completed}/${report.total} 個重疊影片片段…`}</p> : null}
      {report?.status === 'unavailable' ? <p className="shot-boundary-warning">{report.message}</p> : null}
      {report?.status === 'ready' ? (
        <div className="shot-boundary-result">
          <p>{`已分析 ${report.analyzedClipCount} 個影片片段 · 找到 ${candidates.length} 個候選硬切`}</p>
          {candidates.length > 0 ? (
            <>
              <p>{`待確認 ${counts.pending} · 已保留 ${counts.kept} · 已忽略 ${counts.ignored}`}</p>
              <div className="shot-boundary-points" aria-label="候選影片剪接點">
                {candidates.map((candidate) => (
                  <button
                    key={candidate.id}
                    type="button"
                    className={candidate === selected ? 'selected' : undefined}
                    aria-pressed={candidate === selected}
                    disabled={disabled || !onJumpToFrame}
                    onClick={() => {
                      setSelectedId(candidate.id);
                      onJumpToFrame?.(candidate.frame);
                    }}
                  >
                    <span>{formatTimecode(candidate.frame, fps)}</span>
                    <span>{`畫面變化 ${Math.round(candidate.score)} 分`}</span>
                    <span>{REVIEW_DECISION_LABELS[candidate.reviewDecision]}</span>
                  </button>
                ))}
              </div>
              {selected && onReviewDecision ? (
                <ShotReviewPanel
                  boundary={selected}
                  disabled={disabled}
                  fps={fps}
                  projectRootPath={props.projectRootPath}
                  onDecision={onReviewDecision}
                  onJumpToFrame={onJumpToFrame}
                  load={props.load}
                />
              ) : null}
              {onPreviewMarkers ? (
                <button type="button" className="shot-boundary-marker-preview-button" disabled={counts.kept === 0} onClick={onPreviewMarkers}>
                  {`預覽加入 marker（${counts.kept} 個已保留）`}
                </button>
              ) : null}
            </>
          ) : (
            <p>這個字幕範圍沒有找到 hard cut；仍需人工確認淡入淡出與柔和轉場。</p>
          )}
          {report.warnings.map((warning) => (
            <p key={warning} className="shot-boundary-warning">
              {warning}
            </p>
          ))}
        </div>
      ) : null}
      <p>下一次「檢查整段字幕」會加入待確認與已保留候選；已忽略的候選不會加入。複查狀態本身不會建立 marker，必須另行預覽並確認。</p>
    </section>
  );
}

export interface ShotMarkerPreviewDialogProps {
  readonly fps: number;
  readonly plan: ShotMarkerPlan;
  readonly onApply: () => void;
  readonly onClose: () => void;
}

export function ShotMarkerPreviewDialog({ fps, plan, onApply, onClose }: ShotMarkerPreviewDialogProps) {
  const skipped = plan.skippedExisting.length + plan.skippedDuplicateCandidates.length;
  const frames = (list: readonly ShotBoundaryCandidate[]) => list.map((candidate) => formatTimecode(candidate.frame, fps)).join('、');
  return (
    <div className="modal-backdrop shot-boundary-marker-backdrop" onPointerDown={(event) => event.target === event.currentTarget && onClose()}>
      <section className="settings-dialog shot-boundary-marker-dialog" role="dialog" aria-modal="true" aria-label="剪接候選 marker 預覽">
        <header>
          <h2>預覽剪接候選 markers</h2>
          <p>只列出人工標成「已保留」的候選；確認前不會更動時間軸。</p>
          <button type="button" onClick={onClose}>
            取消
          </button>
        </header>
        <p>{`將加入 ${plan.additions.length} 個 marker`}</p>
        <p>{`已保留 ${plan.keptCount} 個${skipped > 0 ? ` · 略過 ${skipped} 個` : ''}`}</p>
        <p>只新增黃色時間軸 marker，不會切開 clip、不會新增 subclip，也不會改變軌道。</p>
        {plan.additions.length > 0 ? (
          <ol className="shot-boundary-marker-list" aria-label="將加入的 markers">
            {plan.additions.map((addition) => (
              <li key={addition.boundaryId}>
                <span>{formatTimecode(addition.frame, fps)}</span>
                <span>{`${addition.assetName} · 畫面變化 ${Math.round(addition.score)} 分`}</span>
              </li>
            ))}
          </ol>
        ) : (
          <p>沒有新 marker 可加入；同一影格原本的 marker 已保留，不會覆寫。</p>
        )}
        {plan.skippedExisting.length > 0 ? <p>{`已略過既有 marker 的影格：${frames(plan.skippedExisting)}`}</p> : null}
        {plan.skippedDuplicateCandidates.length > 0 ? <p>{`同影格重複候選已合併：${frames(plan.skippedDuplicateCandidates)}`}</p> : null}
        <footer>
          <p>確認後整批記為一個動作，可用一次 Undo 全部還原。</p>
          <button type="button" onClick={onClose}>
            取消
          </button>
          <button type="button" className="is-primary" disabled={plan.additions.length === 0} onClick={onApply}>
            {`確認加入 ${plan.additions.length} 個 marker`}
          </button>
        </footer>
      </section>
    </div>
  );
}
