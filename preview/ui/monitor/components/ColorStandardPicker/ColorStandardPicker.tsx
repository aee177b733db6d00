// The timeline's colour standard in the monitor header: a badge ("hdr" for HLG and PQ) that opens a
// popover with the colour mode, where the audience watches (SDR), the over-range marks and the
// sequence size. Every choice makes a manual standard, which new media no longer change.
import { useEffect, useRef, useState } from 'react';
import type { ColorStandard } from '../../../../../project/ui/model/colorStandard.ts';
import { colorViewer } from '../../../../../project/ui/model/colorStandard.ts';
import { changedColorStandard, colorStandardLabel, isHdrStandard, SIZE_CHIPS, TRANSFER_CHIPS, VIEWER_CHIPS } from '../../model/colorStandardPicker.ts';

const HDR_NOTE =
  'HDR 專案：預覽直接用 HDR 顯示（螢幕要支援 HDR 才看得到高光），跟輸出的 HDR 檔在播放器播一樣。 一般影片和字卡會放在 HDR 的「參考白」（BT.2408），所以在螢幕上會比介面的白暗一些，這是 HDR 的標準做法。';

export interface ColorStandardPickerProps {
  readonly standard: ColorStandard | undefined;
  readonly onChange: (standard: ColorStandard) => void;
}

export function ColorStandardPicker({ standard, onChange }: ColorStandardPickerProps) {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return undefined;
    const outside = (event: PointerEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener('pointerdown', outside, true);
    return () => window.removeEventListener('pointerdown', outside, true);
  }, [open]);
  const label = colorStandardLabel(standard);
  const hdr = isHdrStandard(standard);
  const viewer = standard ? colorViewer(standard) : 'mac';
  const chip = (key: string, text: string, active: boolean, choose: () => void, extra?: string) => (
    <button key={key} type="button" className={active ? 'color-standard-chip is-active' : 'color-standard-chip'} aria-pressed={active} title={extra} onClick={choose}>
      {text}
    </button>
  );
  return (
    <div className="color-standard-picker" ref={rootRef}>
      <button
        type="button"
        className={hdr ? 'color-standard-badge hdr' : 'color-standard-badge'}
        title={`時間軸色彩標準：${label}（點擊修改）`}
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        {label.split(' · ')[0]}
      </button>
      {open && (
        <div className="color-standard-popover" role="dialog" aria-label="時間軸色彩標準">
          <div className="color-standard-field">
            <span className="color-standard-field-label">色彩模式</span>
            <div className="color-standard-chips">
              {TRANSFER_CHIPS.map((entry) =>
                chip(entry.transfer, entry.label, standard?.transfer === entry.transfer, () => onChange(changedColorStandard(standard, { transfer: entry.transfer }))),
              )}
            </div>
          </div>
          {hdr ? (
            <p className="color-standard-note">{HDR_NOTE}</p>
          ) : (
            <>
              <div className="color-standard-field">
                <span className="color-standard-field-label">觀眾在哪裡看（預覽照這個顯示）</span>
                <div className="color-standard-chips">
                  {VIEWER_CHIPS.map((entry) =>
                    chip(entry.viewer, entry.label, viewer === entry.viewer, () => onChange(changedColorStandard(standard, { viewer: entry.viewer })), entry.hint),
                  )}
                </div>
                <p className="color-standard-note">{`${VIEWER_CHIPS.find((entry) => entry.viewer === viewer)?.hint ?? ''}。輸出的檔案到這裡播，就跟預覽一樣。`}</p>
              </div>
              <label className="color-standard-check">
                <input
                  type="checkbox"
                  checked={standard?.showOverRange === true}
                  onChange={(event) => onChange(changedColorStandard(standard, { showOverRange: event.currentTarget.checked }))}
                />
                標出超亮範圍（斑馬紋）
              </label>
              <p className="color-standard-note">HDR 素材比一般白還亮的地方，在一般影片裡會被壓成白色、看不到細節。打開就知道哪裡會被壓掉。</p>
            </>
          )}
          <div className="color-standard-field">
            <span className="color-standard-field-label">序列尺寸</span>
            <div className="color-standard-chips">
              {SIZE_CHIPS.map((entry) =>
                chip(entry.label, entry.label, standard?.width === entry.width && standard.height === entry.height, () =>
                  onChange(changedColorStandard(standard, { width: entry.width, height: entry.height })),
                ),
              )}
            </div>
          </div>
          {standard?.source === 'manual' && <p className="color-standard-note">手動模式：不會再被新素材自動改變。</p>}
        </div>
      )}
    </div>
  );
}
