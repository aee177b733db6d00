// The texture amount editor: a black-and-white gradient that sets how strongly the texture covers
// each point, fading it (opacity) or, for patterns that can grow, sizing it; for the halftone
// gradient kinds it is the dot density itself.
import type { ReactElement } from 'react';
import { defaultTextureAmount, normalizeTextureAmount, type TextureAmount } from '../../../../../project/ui/model/text/paintLayers.ts';
import { GRADIENT_TYPE_LABELS } from '../../../../../pages/ui/textPaint/paint.ts';
import { amountCanSize, amountIsDotDensity, type TextureKind } from '../../model/textureEdit.ts';
import { GradientStopEditor } from '../GradientStopEditor/GradientStopEditor.tsx';
import { RangeControl } from '../RangeControl/RangeControl.tsx';
import './TextureAmountEditor.css';

export interface TextureAmountEditorProps {
  readonly kind: TextureKind;
  readonly amount?: TextureAmount;
  readonly disabled?: boolean;
  readonly onChange: (amount: TextureAmount) => void;
}

const AMOUNT_TYPES: readonly TextureAmount['type'][] = ['linear', 'radial', 'conic'];

export function TextureAmountEditor({ kind, amount: stored, disabled = false, onChange }: TextureAmountEditorProps): ReactElement {
  const amount = stored ?? defaultTextureAmount();
  const set = (change: Partial<TextureAmount>) => onChange(normalizeTextureAmount({ ...amount, ...change }));
  const density = amountIsDotDensity(kind);
  const sizable = amountCanSize(kind);
  return (
    <div className="texture-amount-editor">
      <label className="texture-amount-switch">
        <input type="checkbox" checked={amount.enabled} disabled={disabled} onChange={(event) => set({ enabled: event.currentTarget.checked })} />
        {density ? '網點濃度用黑白漸層' : '幅度：黑白漸層控制'}
      </label>
      {density && <p className="texture-amount-hint">白＝網點大、黑＝網點小（這個圖樣的濃度就是這條漸層）。</p>}
      {!density && (
        <label className="texture-amount-choice">
          控制方式
          <select
            aria-label="控制方式"
            value={sizable ? amount.mode : 'opacity'}
            disabled={disabled}
            onChange={(event) => set({ mode: event.currentTarget.value as TextureAmount['mode'] })}
          >
            <option value="opacity">控制透明度</option>
            <option value="size" disabled={!sizable} title={sizable ? undefined : '這個圖樣沒有大小可以變，只能控制透明度'}>
              控制大小
            </option>
          </select>
        </label>
      )}
      {amount.enabled && (
        <>
          <label className="texture-amount-choice">
            漸層種類
            <select
              aria-label="幅度漸層種類"
              value={amount.type}
              disabled={disabled}
              onChange={(event) => set({ type: event.currentTarget.value as TextureAmount['type'] })}
            >
              {AMOUNT_TYPES.map((value) => (
                <option key={value} value={value}>
                  {GRADIENT_TYPE_LABELS[value]}
                </option>
              ))}
            </select>
          </label>
          <GradientStopEditor colors={amount.colors} stops={amount.stops} disabled={disabled} onChange={({ colors, stops }) => set({ colors, stops })} />
          {amount.type !== 'radial' && (
            <RangeControl
              label={amount.type === 'conic' ? '起始角度' : '方向'}
              value={amount.angle}
              min={0}
              max={360}
              resetValue={90}
              disabled={disabled}
              onChange={(angle) => set({ angle })}
            />
          )}
          {amount.type !== 'linear' && (
            <>
              <RangeControl label="中心 X %" value={amount.centerX} min={0} max={100} resetValue={50} disabled={disabled} onChange={(centerX) => set({ centerX })} />
              <RangeControl label="中心 Y %" value={amount.centerY} min={0} max={100} resetValue={50} disabled={disabled} onChange={(centerY) => set({ centerY })} />
            </>
          )}
          <label className="texture-amount-switch">
            <input type="checkbox" checked={amount.invert} disabled={disabled} onChange={(event) => set({ invert: event.currentTarget.checked })} />
            反轉（黑白對調）
          </label>
        </>
      )}
    </div>
  );
}
