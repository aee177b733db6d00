// The texture control of a paint: a switch with the kind's name and a drawn sample, and while on
// the kind, flow, colour and opacity, the grain or stripe settings or the pattern parameters, and
// the amount map. Every change reports the normalised texture.
import { useMemo, type ReactElement } from 'react';
import { isPatternKind, type TextTexture } from '../../../../../project/ui/model/text/paintLayers.ts';
import type { TextPaint } from '../../../../../pages/ui/textPaint/paint.ts';
import {
  TEXTURE_FLOW_LABELS,
  TEXTURE_KIND_CHOICES,
  chooseTextureKind,
  editTexture,
  nextGrainSeed,
  paintTexture,
  textureKindName,
  type TextureKind,
} from '../../model/textureEdit.ts';
import { textureSampleMarkup, TEXTURE_SAMPLE } from '../../model/textureSample.ts';
import { ColorSwatch } from '../ColorSwatch/ColorSwatch.tsx';
import { PatternParamsEditor } from '../PatternParamsEditor/PatternParamsEditor.tsx';
import { RangeControl } from '../RangeControl/RangeControl.tsx';
import { TextureAmountEditor } from '../TextureAmountEditor/TextureAmountEditor.tsx';
import './TextureControl.css';

export interface TextureControlProps {
  readonly paint: TextPaint;
  readonly disabled?: boolean;
  readonly onChange: (change: { readonly texture: TextTexture }) => void;
}

const FLOWS: readonly TextTexture['flow'][] = ['sentence', 'perChar'];

export function TextureControl({ paint, disabled = false, onChange }: TextureControlProps): ReactElement {
  const texture = paintTexture(paint.texture);
  const set = (change: Partial<TextTexture>) => onChange({ texture: editTexture(texture, change) });
  const sample = useMemo(() => {
    try {
      return textureSampleMarkup(paint, texture);
    } catch {
      // Without a drawing surface the sample stays the plain fill.
      return '';
    }
  }, [paint, texture]);
  const grain = texture.grain;
  return (
    <div className="texture-control">
      <div className="texture-control-head">
        <label className="texture-control-switch">
          <input type="checkbox" checked={texture.enabled} disabled={disabled} onChange={(event) => set({ enabled: event.currentTarget.checked })} />
          材質
          <span className="texture-control-kind">{textureKindName(texture.kind)}</span>
        </label>
        <span
          className="texture-control-sample"
          aria-hidden="true"
          style={{ width: TEXTURE_SAMPLE.width, height: TEXTURE_SAMPLE.height }}
          dangerouslySetInnerHTML={{ __html: sample }}
        />
      </div>
      {texture.enabled && (
        <div className="texture-control-body">
          <label className="texture-control-choice">
            圖樣
            <select
              aria-label="圖樣"
              value={texture.kind}
              disabled={disabled}
              onChange={(event) => onChange({ texture: chooseTextureKind(texture, event.currentTarget.value as TextureKind) })}
            >
              {TEXTURE_KIND_CHOICES.map(([kind, label]) => (
                <option key={kind} value={kind}>
                  {label}
                </option>
              ))}
            </select>
          </label>
          <label className="texture-control-choice">
            材質連續方式
            <select
              aria-label="材質連續方式"
              value={texture.flow}
              disabled={disabled}
              onChange={(event) => set({ flow: event.currentTarget.value as TextTexture['flow'] })}
            >
              {FLOWS.map((flow) => (
                <option key={flow} value={flow}>
                  {TEXTURE_FLOW_LABELS[flow]}
                </option>
              ))}
            </select>
          </label>
          <div className="texture-control-choice">
            紋路顏色
            <ColorSwatch label="紋路顏色" color={texture.color} disabled={disabled} onChange={(color) => set({ color })} />
          </div>
          <RangeControl
            label="透明度"
            value={texture.opacity}
            min={0}
            max={1}
            step={0.01}
            resetValue={0.55}
            disabled={disabled}
            onChange={(opacity) => set({ opacity })}
          />
          {texture.kind === 'grain' && grain && (
            <>
              <RangeControl
                label="顆粒大小"
                value={grain.size}
                min={0.1}
                max={20}
                step={0.1}
                resetValue={2.2}
                allowOverflow
                disabled={disabled}
                onChange={(size) => set({ grain: { ...grain, size } })}
              />
              <RangeControl
                label="顆粒明暗"
                value={grain.contrast}
                min={0}
                max={100}
                resetValue={75}
                disabled={disabled}
                onChange={(contrast) => set({ grain: { ...grain, contrast } })}
              />
              <RangeControl
                label="字邊粗糙"
                value={grain.roughness}
                min={0}
                max={10}
                step={0.1}
                resetValue={1.5}
                disabled={disabled}
                onChange={(roughness) => set({ grain: { ...grain, roughness } })}
              />
              <button type="button" className="texture-control-reseed" disabled={disabled} onClick={() => set({ grain: { ...grain, seed: nextGrainSeed(grain.seed) } })}>
                換一組顆粒
              </button>
              <p className="texture-control-hint">顆粒固定在字上；字邊粗糙只影響套用此材質的字邊。</p>
            </>
          )}
          {texture.kind === 'stripes' && (
            <>
              <RangeControl label="角度" value={texture.angle} min={0} max={360} resetValue={135} disabled={disabled} onChange={(angle) => set({ angle })} />
              <RangeControl label="條紋寬" value={texture.width} min={1} max={200} resetValue={10} disabled={disabled} onChange={(width) => set({ width })} />
              <RangeControl label="間距" value={texture.gap} min={0} max={400} resetValue={22} disabled={disabled} onChange={(gap) => set({ gap })} />
              <RangeControl label="邊緣柔和" value={texture.softness} min={0} max={100} resetValue={30} disabled={disabled} onChange={(softness) => set({ softness })} />
              <RangeControl label="位移" value={texture.offset} min={0} max={100} resetValue={0} disabled={disabled} onChange={(offset) => set({ offset })} />
            </>
          )}
          {isPatternKind(texture.kind) && texture.pattern && (
            <PatternParamsEditor kind={texture.kind} pattern={texture.pattern} disabled={disabled} onChange={(pattern) => set({ pattern })} />
          )}
          <TextureAmountEditor kind={texture.kind} amount={texture.amount} disabled={disabled} onChange={(amount) => set({ amount })} />
          {texture.opacity === 0 && <p className="texture-control-hint warn">透明度是 0，看不到材質。</p>}
        </div>
      )}
    </div>
  );
}
