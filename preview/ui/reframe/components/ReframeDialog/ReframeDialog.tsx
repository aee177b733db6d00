// The reframe dialog: how clips whose shape differs from the canvas are handled (follow the subject,
// blurred background, zoom to fill, or leave them), for all such clips or only the selected ones.
import { useState } from 'react';
import { TopLayerModal } from '../../../../../pages/ground/modal/TopLayerModal.tsx';
import { reframeCompositionLabels, type ReframeComposition, type ReframeMode, type ReframeSettings } from '../../../../../project/ui/model/reframe.ts';

export type ReframeScope = 'all' | 'selected';
type DialogMode = ReframeMode | 'none';

export interface ReframeDialogProps {
  readonly clipCount: number;
  readonly selectedCount: number;
  readonly formatLabel?: string;
  readonly onRun: (scope: ReframeScope, settings: Pick<ReframeSettings, 'mode' | 'subject' | 'composition' | 'smoothing' | 'detectShotChanges'>) => void;
  readonly onClose: () => void;
}

const MODE_OPTIONS: readonly (readonly [DialogMode, string, string])[] = [
  ['follow', '自動跟拍（推薦）', '找出畫面裡的人（背影也可以），裁切框跟著移動。'],
  ['blur', '模糊背景', '完整畫面放中間，上下墊同一段畫面的模糊版。'],
  ['fill', '放大填滿', '放大到填滿畫面，固定取中間。'],
  ['none', '先不處理', '保持完整畫面，上下留黑邊。'],
];

const RUN_LABELS: Readonly<Record<DialogMode, string>> = { none: '保持原樣', follow: '開始分析', blur: '套用', fill: '套用' };

export function ReframeDialog({ clipCount, selectedCount, formatLabel, onRun, onClose }: ReframeDialogProps) {
  const [mode, setMode] = useState<DialogMode>('follow');
  const [scope, setScope] = useState<ReframeScope>(selectedCount > 0 ? 'selected' : 'all');
  const [detectShotChanges, setDetectShotChanges] = useState(true);
  const [composition, setComposition] = useState<ReframeComposition>('center');
  const run = () => {
    if (mode === 'none') return onClose();
    onRun(scope, { mode, subject: 'auto', composition, smoothing: 0.6, detectShotChanges });
  };
  return (
    <TopLayerModal label="重新構圖" onDismiss={onClose} className="reframe-dialog-backdrop">
      <section className="reframe-dialog" role="dialog" aria-label="重新構圖">
        <header className="reframe-dialog-head">
          <h2>{formatLabel ? `已改成 ${formatLabel}` : '重新構圖'}</h2>
          <button type="button" onClick={onClose}>
            關閉
          </button>
        </header>
        <div className="reframe-dialog-body">
          <p className="reframe-dialog-lead">{`有 ${clipCount} 段影片的比例跟畫面不同，要怎麼處理？`}</p>
          <div className="reframe-mode-list" role="radiogroup" aria-label="處理方式">
            {MODE_OPTIONS.map(([value, title, detail]) => (
              <label key={value} className={value === mode ? 'reframe-mode-option selected' : 'reframe-mode-option'}>
                <input type="radio" name="reframe-mode" value={value} checked={value === mode} onChange={() => setMode(value)} />
                <span className="reframe-mode-title">{title}</span>
                <span className="reframe-mode-detail">{detail}</span>
              </label>
            ))}
          </div>
          {mode === 'follow' ? (
            <div className="reframe-dialog-options">
              <label className="reframe-check">
                <input type="checkbox" checked={detectShotChanges} onChange={(event) => setDetectShotChanges(event.target.checked)} />
                <span>換卡偵測</span>
                <small>鏡頭切換時構圖直接跳到新主體，不會慢慢滑過去。</small>
              </label>
              <label className="reframe-field">
                <span>主體位置</span>
                <select value={composition} onChange={(event) => setComposition(event.target.value as ReframeComposition)}>
                  {(Object.keys(reframeCompositionLabels) as ReframeComposition[]).map((key) => (
                    <option key={key} value={key}>
                      {reframeCompositionLabels[key]}
                    </option>
                  ))}
                </select>
              </label>
            </div>
          ) : null}
          {mode !== 'none' ? (
            <div className="reframe-scope" role="radiogroup" aria-label="套用範圍">
              <label>
                <input type="radio" name="reframe-scope" checked={scope === 'all'} onChange={() => setScope('all')} />
                <span>{`全部影片（${clipCount} 段）`}</span>
              </label>
              <label className={selectedCount === 0 ? 'disabled' : undefined}>
                <input type="radio" name="reframe-scope" checked={scope === 'selected'} disabled={selectedCount === 0} onChange={() => setScope('selected')} />
                <span>{`只有選取的（${selectedCount} 段）`}</span>
              </label>
            </div>
          ) : null}
        </div>
        <footer className="reframe-dialog-actions">
          <button type="button" onClick={onClose}>
            取消
          </button>
          <button type="button" className="is-primary" onClick={run}>
            {RUN_LABELS[mode]}
          </button>
        </footer>
      </section>
    </TopLayerModal>
  );
}
