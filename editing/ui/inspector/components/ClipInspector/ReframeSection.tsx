// The framing section: how a video of another shape fits the canvas (follow the subject, blurred
// background or fill), the follow settings, a fresh analysis and going back to the whole picture.
import { useEffect, useState } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../../project/ui/model/records.ts';
import {
  reframeCompositionLabels,
  reframeDefaults,
  reframeModeLabels,
  reframeSubjectLabels,
  type ReframeComposition,
  type ReframeMode,
  type ReframeSettings,
  type ReframeSubject,
} from '../../../../../project/ui/model/reframe.ts';
import type { ReframeControls } from '../../../reframe/ReframeHost.tsx';

export interface ReframeSectionProps {
  readonly clip: Clip;
  readonly controls: ReframeControls;
}

const MODES = Object.keys(reframeModeLabels) as ReframeMode[];
const SUBJECTS = Object.keys(reframeSubjectLabels) as ReframeSubject[];
const COMPOSITIONS = Object.keys(reframeCompositionLabels) as ReframeComposition[];

export function ReframeSection({ clip, controls }: ReframeSectionProps) {
  const stored: Partial<ReframeSettings> | undefined = isRecord(clip.reframe) ? (clip.reframe as Partial<ReframeSettings>) : undefined;
  const settings = { ...reframeDefaults, ...stored };
  const mode = stored?.mode;
  const { busy } = controls;
  const picking = controls.pickingClipId === clip.id;
  // The slider writes on release only; until then it shows the drag, and it follows the stored value.
  const [smoothing, setSmoothing] = useState(settings.smoothing);
  useEffect(() => setSmoothing(settings.smoothing), [clip.id, settings.smoothing]);
  const update = (patch: Partial<ReframeSettings>) => controls.onUpdate(clip.id, patch);
  const otherCanvas =
    stored !== undefined &&
    typeof stored.canvasWidth === 'number' &&
    typeof stored.canvasHeight === 'number' &&
    (stored.canvasWidth !== controls.canvasWidth || stored.canvasHeight !== controls.canvasHeight);

  return (
    <details className="inspector-section reframe-section" open>
      <summary>
        構圖 <small>{mode ? reframeModeLabels[mode] : '比例跟畫面不同'}</small>
      </summary>
      <div className="reframe-modes" role="group" aria-label="構圖方式">
        {MODES.map((entry) => (
          <button key={entry} type="button" aria-pressed={mode === entry} disabled={busy} onClick={() => update({ mode: entry })}>
            {reframeModeLabels[entry]}
          </button>
        ))}
      </div>
      {otherCanvas ? <p className="inspector-warning">畫面比例改過了，按「重新分析」更新構圖。</p> : null}
      {mode === 'follow' ? (
        <>
          <label className="inspector-field">
            跟誰
            <select
              value={settings.subject}
              disabled={busy}
              onChange={(event) => {
                const subject = event.currentTarget.value as ReframeSubject;
                if (subject === 'point') controls.onStartPick(clip.id);
                else update({ subject });
              }}
            >
              {SUBJECTS.map((entry) => (
                <option key={entry} value={entry}>
                  {reframeSubjectLabels[entry]}
                </option>
              ))}
            </select>
          </label>
          <label className="inspector-field">
            主體位置
            <select value={settings.composition} disabled={busy} onChange={(event) => update({ composition: event.currentTarget.value as ReframeComposition })}>
              {COMPOSITIONS.map((entry) => (
                <option key={entry} value={entry}>
                  {reframeCompositionLabels[entry]}
                </option>
              ))}
            </select>
          </label>
          <label className="inspector-field reframe-smoothing">
            平滑度
            <span className="reframe-smoothing-row">
              <small>跟得緊</small>
              <input
                type="range"
                min={0}
                max={1}
                step={0.1}
                value={smoothing}
                disabled={busy}
                onChange={(event) => setSmoothing(Number(event.currentTarget.value))}
                onPointerUp={(event) => update({ smoothing: Number(event.currentTarget.value) })}
                onKeyUp={(event) => update({ smoothing: Number(event.currentTarget.value) })}
              />
              <small>像腳架</small>
            </span>
          </label>
          <label className="inspector-check">
            <input
              type="checkbox"
              checked={settings.detectShotChanges}
              disabled={busy}
              onChange={(event) => update({ detectShotChanges: event.currentTarget.checked })}
            />
            換卡偵測
          </label>
          <p className="inspector-note">
            {settings.detectShotChanges && typeof stored?.shotChangeCount === 'number'
              ? `這段偵測到 ${stored.shotChangeCount} 個換卡，切換時直接跳。`
              : '鏡頭切換時構圖直接跳過去。'}
          </p>
          <div className="inspector-toolbar">
            <button type="button" aria-pressed={picking} disabled={busy} onClick={() => controls.onStartPick(picking ? null : clip.id)}>
              {picking ? '在預覽畫面點主體…（再按取消）' : '點選追蹤'}
            </button>
            <button type="button" disabled={busy} onClick={() => update({})}>
              重新分析
            </button>
          </div>
          {typeof stored?.keyframeCount === 'number' ? (
            <p className="inspector-note">{stored.keyframeCount === 0 ? '主體幾乎不動，已固定構圖。' : `已寫入 ${stored.keyframeCount} 個位置關鍵影格。`}</p>
          ) : null}
        </>
      ) : null}
      {stored ? (
        <button type="button" disabled={busy} onClick={() => controls.onClear([clip.id])}>
          取消構圖（回到完整畫面）
        </button>
      ) : (
        <p className="inspector-note">選一種方式，這段影片就會配合目前的畫面比例。</p>
      )}
    </details>
  );
}
