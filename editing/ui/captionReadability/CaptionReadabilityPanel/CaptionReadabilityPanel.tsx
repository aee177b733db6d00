// 目前影格可讀性: the caption check dialog's readability tools for one caption. The frame under the
// playhead is checked, or the whole caption at its telling frames; a suggested style fix is applied
// with one click; the shot-change section below finds the hard cuts under the caption. The panel
// only draws the reports it is given and calls back: the editor's caption review does the work.
import { formatTimecode } from '../../../../project/ui/model/timeDisplay.ts';
import { complexityLabel, gradeLabel, toneLabel, type ReadabilityFix } from '../../../../pages/ui/readability/readability.ts';
import type { ReviewDecision } from '../../../../preview/ui/shots/model/shotReview.ts';
import { ShotBoundarySection, type ShotBoundaryReport } from '../../../../preview/ui/shots/components/ShotBoundarySection/ShotBoundarySection.tsx';
import type { ReadabilityAuditReport, ReadabilityFrameReport } from '../captionReview.ts';
import './CaptionReadabilityPanel.css';

export interface CaptionReadabilityPanelProps {
  readonly clipId: string;
  readonly fps?: number;
  readonly projectRootPath?: string;
  readonly report: ReadabilityFrameReport | null;
  readonly auditReport: ReadabilityAuditReport | null;
  readonly shotBoundaryReport: ShotBoundaryReport | null;
  readonly onAnalyze: () => void;
  readonly onAnalyzeAudit?: () => void;
  readonly onAnalyzeShotBoundaries?: () => void;
  readonly onPreviewShotBoundaryMarkers: () => void;
  readonly onShotBoundaryReviewDecision: (boundaryId: string, decision: ReviewDecision) => void;
  readonly onApplyFix: (fix: ReadabilityFix) => void;
  readonly onJumpToFrame?: (frame: number) => void;
}

function FixRow({ fix, onApplyFix, prefix = '' }: { readonly fix: ReadabilityFix; readonly onApplyFix: (fix: ReadabilityFix) => void; readonly prefix?: string }) {
  return (
    <li className="caption-readability-fix" data-fix-id={fix.id}>
      <span className="caption-readability-fix-label">{`${prefix}${fix.label}`}</span>
      <span className="caption-readability-fix-description">{fix.description}</span>
      <button type="button" onClick={() => onApplyFix(fix)}>
        套目前
      </button>
    </li>
  );
}

export function CaptionReadabilityPanel(props: CaptionReadabilityPanelProps) {
  const { clipId, fps = 30, onAnalyze, onAnalyzeAudit, onAnalyzeShotBoundaries, onApplyFix, onJumpToFrame } = props;
  const report = props.report && props.report.clipId === clipId ? props.report : null;
  const audit = props.auditReport && props.auditReport.clipId === clipId ? props.auditReport : null;
  const shots = props.shotBoundaryReport && props.shotBoundaryReport.captionClipId === clipId ? props.shotBoundaryReport : null;
  const checking = report?.status === 'processing';
  const auditing = audit?.status === 'processing';
  const shotsRunning = shots?.status === 'processing';
  const worst = audit?.status === 'ready' ? audit.summary.worstSample : undefined;
  const worstFix = worst?.analysis.fixes[0];
  return (
    <section className="caption-readability-panel" role="group" aria-label="目前影格字幕可讀性">
      <header className="caption-readability-header">
        <strong>目前影格可讀性</strong>
        <span className="caption-readability-note">本機低解析度取樣</span>
        <button type="button" disabled={checking || auditing || shotsRunning} onClick={onAnalyze}>
          {checking ? '分析中…' : '檢查目前畫面'}
        </button>
        {onAnalyzeAudit ? (
          <button type="button" disabled={auditing || shotsRunning} onClick={onAnalyzeAudit}>
            {auditing ? '整段檢查中…' : '檢查整段字幕'}
          </button>
        ) : null}
      </header>
      {!report ? <p className="caption-readability-hint">檢查字幕所在區域的明暗、細節變化與文字對比；不保存影格，也不辨識人物。</p> : null}
      {report?.status === 'unavailable' ? (
        <p className="caption-readability-warning" role="status">
          {report.message}
        </p>
      ) : null}
      {report?.status === 'ready' ? (
        <div className={`caption-readability-result is-${report.analysis.grade}`} data-score={report.analysis.score}>
          <p className="caption-readability-grade">{`${gradeLabel(report.analysis.grade)} · ${report.analysis.score} 分`}</p>
          <p>{`背景${toneLabel(report.analysis.tone)}／${complexityLabel(report.analysis.complexity)}· 最低對比約 ${report.analysis.contrastRatio.toFixed(1)}:1`}</p>
          <p className="caption-readability-source">{report.sourceLabel}</p>
          <ul className="caption-readability-issues">
            {report.analysis.issues.map((issue) => (
              <li key={issue}>{issue}</li>
            ))}
          </ul>
          {report.analysis.fixes.length > 0 ? (
            <ul className="caption-readability-fixes">
              {report.analysis.fixes.map((fix) => (
                <FixRow key={fix.id} fix={fix} onApplyFix={onApplyFix} />
              ))}
            </ul>
          ) : (
            <p>目前不需要自動修正；仍建議播放一次確認跨鏡頭變化。</p>
          )}
          <p className="caption-readability-footnote">只分析目前播放頭的一格；不會把「較乾淨區域」說成人臉偵測。</p>
        </div>
      ) : null}
      {onAnalyzeShotBoundaries ? (
        <ShotBoundarySection
          captionClipId={clipId}
          disabled={auditing || checking}
          fps={fps}
          projectRootPath={props.projectRootPath}
          report={shots}
          onAnalyze={onAnalyzeShotBoundaries}
          onPreviewMarkers={props.onPreviewShotBoundaryMarkers}
          onReviewDecision={props.onShotBoundaryReviewDecision}
          onJumpToFrame={onJumpToFrame}
        />
      ) : null}
      {audit?.status === 'processing' ? (
        <div className="caption-readability-audit" role="status">
          <p>{`整段稽核 ${audit.completed}/${audit.total}`}</p>
          <p>正在檢查代表影格；完成後會回到原本播放頭。</p>
        </div>
      ) : null}
      {audit?.status === 'unavailable' ? <p className="caption-readability-warning">{`整段稽核：${audit.message}`}</p> : null}
      {audit?.status === 'ready' ? (
        <div className="caption-readability-audit">
          <p className="caption-readability-grade">{`整段最差 · ${gradeLabel(audit.summary.grade)} · ${worst?.analysis.score ?? 0} 分`}</p>
          <p>{`已檢查 ${audit.summary.checkedCount} 格 · ${audit.summary.riskyCount} 格需注意 · 平均 ${audit.summary.averageScore} 分`}</p>
          {audit.summary.unavailableCount > 0 ? <p>{`${audit.summary.unavailableCount} 格無法安全取樣，未混入平均分數`}</p> : null}
          <div className="caption-readability-samples" role="group" aria-label="整段字幕代表影格">
            {audit.summary.samples.map((sample) => (
              <button
                key={sample.id}
                type="button"
                data-sample-id={sample.id}
                className={sample.status === 'ready' && sample.analysis.grade === 'good' ? 'is-good' : 'is-risky'}
                disabled={!onJumpToFrame}
                title={sample.status === 'unavailable' ? sample.message : sample.sourceLabel}
                onClick={() => onJumpToFrame?.(sample.frame)}
              >
                <span>{`${sample.label} · ${formatTimecode(sample.frame, fps)}`}</span>
                <span>{sample.status === 'ready' ? `${sample.analysis.score} 分` : '未取樣'}</span>
              </button>
            ))}
          </div>
          {worstFix ? (
            <ul className="caption-readability-fixes">
              <FixRow fix={worstFix} onApplyFix={onApplyFix} prefix="依最差影格：" />
            </ul>
          ) : null}
          <p className="caption-readability-footnote">
            代表影格包含字幕頭／中／尾、時間軸視覺剪接點，以及待確認或已保留的候選 hard cut 前後；已忽略候選不加入，不把畫面變化分數說成準確率。
          </p>
        </div>
      ) : null}
    </section>
  );
}
