// The batch-delete preview: which markers a confirmation removes, and which of the chosen ones are
// already gone. Nothing changes before the confirm button.
import type { Marker } from '../../../../project/ui/model/markers.ts';
import { TopLayerModal } from '../../../../pages/ground/modal/TopLayerModal.tsx';
import { markerDeletionPlan, markerTimecode } from '../markers.ts';

export interface MarkerDeletionPreviewProps {
  readonly fps: number;
  readonly markers: readonly Marker[];
  readonly ids: readonly string[];
  readonly onApply: () => void;
  readonly onClose: () => void;
}

export function MarkerDeletionPreview({ fps, markers, ids, onApply, onClose }: MarkerDeletionPreviewProps) {
  const plan = markerDeletionPlan(markers, ids);
  const count = plan.selected.length;
  return (
    <TopLayerModal label="批次刪除 marker 預覽" onDismiss={onClose}>
      <div className="dialog-frame" role="dialog" aria-modal="true" aria-label="批次刪除 marker 預覽">
        <header className="dialog-frame-header">
          <h3>預覽刪除 markers</h3>
          <span>確認前不會更動時間軸。</span>
          <button type="button" onClick={onClose}>
            取消
          </button>
        </header>
        <div className="dialog-frame-body marker-deletion__body">
          <p>
            <strong>將刪除 {count} 個 marker</strong> 只刪除所選 marker，不會刪 clip、不會改軌道，也不會移動其他 marker。
          </p>
          <ol>
            {plan.selected.map((marker) => (
              <li key={marker.id}>
                <span className={`marker-dot marker-dot--${marker.color}`} aria-hidden="true" />
                {markerTimecode(marker.frame, fps)} {marker.label}
              </li>
            ))}
          </ol>
          {plan.missingIds.length > 0 && <p role="alert">有 {plan.missingIds.length} 個 marker 已不存在，確認時會安全略過。</p>}
        </div>
        <footer className="dialog-frame-footer marker-deletion__footer">
          <span>整批記為一個動作，可用一次 Undo 全部還原。</span>
          <button type="button" onClick={onClose}>
            取消
          </button>
          <button type="button" className="danger" disabled={count === 0} onClick={onApply}>
            確認刪除 {count} 個 marker
          </button>
        </footer>
      </div>
    </TopLayerModal>
  );
}
