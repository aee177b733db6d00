// The preview of a caption beat split: the caption's text, the proposed beats with their times, and
// the choice to keep the caption or split it. Nothing changes on the timeline before "套用拆分".
import { TopLayerModal } from '../../../pages/ground/modal/TopLayerModal.tsx';
import type { CaptionBeatSplitProposal } from './beatSplit.ts';

export interface CaptionBeatSplitDialogProps {
  readonly proposal: CaptionBeatSplitProposal;
  readonly onApply: () => void;
  readonly onClose: () => void;
}

const seconds = (frames: number, fps: number) => `${(frames / fps).toFixed(2)}s`;

export function CaptionBeatSplitDialog({ proposal, onApply, onClose }: CaptionBeatSplitDialogProps) {
  const { fps, segments } = proposal;
  return (
    <TopLayerModal label="字幕節拍拆分預覽" onDismiss={onClose}>
      <div className="caption-beat-dialog" role="dialog" aria-label="字幕節拍拆分預覽">
        <header className="caption-beat-head">
          <div>
            <h2>字幕節拍拆分預覽</h2>
            <p className="caption-beat-muted">依自然標點與閱讀量提出切點；按下套用前不會更動時間軸。</p>
          </div>
          <button type="button" onClick={onClose}>
            取消
          </button>
        </header>
        <section className="caption-beat-source">
          <h3>原字幕（保留於 Undo）</h3>
          <p>{proposal.sourceText}</p>
        </section>
        <ol className="caption-beat-list">
          {segments.map((segment, index) => (
            <li key={segment.id} data-beat={segment.id}>
              <span className="caption-beat-number">{index + 1}.</span>
              <span className="caption-beat-text">{segment.text}</span>
              <span className="caption-beat-time">
                {seconds(segment.startFrame, fps)}–{seconds(segment.endFrame, fps)}
              </span>
            </li>
          ))}
        </ol>
        <footer className="caption-beat-foot">
          <p>
            將 1 段拆成 {segments.length} 段，每段至少 {(proposal.minDurationFrames / fps).toFixed(1)} 秒
          </p>
          <button type="button" onClick={onClose}>
            保留原字幕
          </button>
          <button type="button" className="caption-beat-apply" onClick={onApply}>
            套用拆分
          </button>
        </footer>
      </div>
    </TopLayerModal>
  );
}
