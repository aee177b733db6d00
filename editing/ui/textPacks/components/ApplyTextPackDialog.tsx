// The preview of a pack apply: what the pack brings, which clips it changes and what it clears,
// confirmed as one undo step.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { formatTimecode } from '../../../../project/ui/model/timeDisplay.ts';
import { TopLayerModal } from '../../../../pages/ground/modal/TopLayerModal.tsx';
import { textPackFeatureChips } from '../../../../pages/ui/textPacks/textPack.ts';
import type { TextPackApplyPlan } from '../../../../pages/ui/textPacks/textPackApply.ts';
import { TextPackArtwork } from './TextPackArtwork.tsx';

export interface ApplyTextPackDialogProps {
  readonly fps: number;
  readonly plan: TextPackApplyPlan<Clip>;
  readonly onApply: () => void;
  readonly onClose: () => void;
}

export function ApplyTextPackDialog({ fps, plan, onApply, onClose }: ApplyTextPackDialogProps) {
  const { pack } = plan;
  const changed = plan.changedClipIds.length;
  const cleared = plan.clearedLocalStyleClipCount > 0 || plan.clearedTextStyleKeyframeCount > 0;
  return (
    <TopLayerModal label={`預覽「${pack.name}」`} onDismiss={onClose}>
      <section className="settings-dialog text-pack-apply-dialog" aria-label={`預覽「${pack.name}」`}>
        <header className="text-pack-dialog-header">
          <div>
            <h2>預覽「{pack.name}」</h2>
            <p className="text-pack-muted">確認前不會修改文字片段。</p>
          </div>
          <button type="button" onClick={onClose}>
            取消
          </button>
        </header>
        <div className="text-pack-apply-hero">
          <TextPackArtwork pack={pack} autoPlay variant="dialog" />
          <p>{pack.summary.join(' · ')}</p>
        </div>
        <div className="text-pack-apply-summary">
          <strong>將套用到 {plan.targetIds.length} 個文字片段</strong>
          <div className="text-pack-chips">
            {textPackFeatureChips(pack).map((chip) => (
              <span key={chip} className="text-pack-chip">
                {chip}
              </span>
            ))}
          </div>
          <p>會更新樣式、文字位置、進退場與 Pack 內的字幕節奏；保留文字內容、片段時間、素材、軌道及文字追蹤。</p>
          <p>為確保成套外觀一致，局部文字樣式與文字樣式 keyframes 會清除；transform／audio keyframes 仍保留。</p>
        </div>
        <ol className="text-pack-apply-targets">
          {plan.selected.map((entry) => (
            <li key={entry.clipId}>
              <span className="text-pack-timecode">{formatTimecode(entry.timelineStartFrame, fps)}</span> {entry.label}
            </li>
          ))}
        </ol>
        {cleared && (
          <p className="text-pack-warning">
            將清除 {plan.clearedLocalStyleClipCount} 段局部文字樣式與 {plan.clearedTextStyleKeyframeCount} 個文字樣式 keyframe。
          </p>
        )}
        {plan.skipped.length > 0 && <p className="text-pack-warning">有 {plan.skipped.length} 個目標不存在或不是文字，確認時會安全略過。</p>}
        <footer className="text-pack-dialog-footer">
          <span className="text-pack-muted">{changed > 0 ? '整批記為一個動作，可用一次 Undo 全部還原。' : '目前片段已經是相同效果。'}</span>
          <button type="button" onClick={onClose}>
            取消
          </button>
          <button type="button" className="primary" disabled={changed === 0} onClick={onApply}>
            確認套用 {changed} 段
          </button>
        </footer>
      </section>
    </TopLayerModal>
  );
}
