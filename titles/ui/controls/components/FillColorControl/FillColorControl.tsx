// The fill colour control of a paint (a style's fill, or a stroke's colour and gradient): a solid
// colour swatch, a gradient swatch, and the gradient panel the latter opens with the presets, type,
// flow, stops, angle and centre. Every edit reports the paint's changed colour and gradient.
import { useEffect, useRef, useState, type ReactElement } from 'react';
import type { TextGradient } from '../../../../../project/ui/model/text/paintLayers.ts';
import { GRADIENT_TYPE_LABELS, gradientCss, isGradientUsable, type TextPaint } from '../../../../../pages/ui/textPaint/paint.ts';
import { closeOnOutsidePress } from '../../hooks/closeOnOutsidePress.ts';
import {
  GRADIENT_FLOW_LABELS,
  GRADIENT_PRESETS,
  applyGradientPreset,
  editGradient,
  gradientTypeOf,
  panelGradient,
  type GradientFlow,
  type GradientType,
} from '../../model/gradientPaint.ts';
import { ColorSwatch } from '../ColorSwatch/ColorSwatch.tsx';
import { GradientStopEditor } from '../GradientStopEditor/GradientStopEditor.tsx';
import { RangeControl } from '../RangeControl/RangeControl.tsx';
import './FillColorControl.css';

export interface PaintColorChange {
  readonly color?: string;
  readonly gradient?: TextGradient;
}

export interface FillColorControlProps {
  readonly paint: TextPaint;
  readonly label?: string;
  readonly disabled?: boolean;
  readonly onChange: (change: PaintColorChange) => void;
}

const GRADIENT_TYPES: readonly GradientType[] = ['linear', 'radial', 'conic'];
const GRADIENT_FLOWS: readonly GradientFlow[] = ['sentence', 'perChar'];

export function FillColorControl({ paint, label = '文字顏色', disabled = false, onChange }: FillColorControlProps): ReactElement {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => (open ? closeOnOutsidePress([root.current], () => setOpen(false)) : undefined), [open]);

  const current = paint.gradient;
  const switchedOff = current && current.enabled ? { gradient: { ...current, enabled: false } } : {};
  const usable = isGradientUsable(current);
  const toggle = () => {
    if (open) {
      setOpen(false);
      return;
    }
    setOpen(true);
    if (current && !current.enabled && current.colors.length >= 2) onChange({ gradient: { ...current, enabled: true } });
  };
  const gradient = panelGradient(current);
  const type = gradientTypeOf(gradient);
  const edit = (change: Parameters<typeof editGradient>[1]) => onChange({ gradient: editGradient(current, change) });

  return (
    <div className="fill-color-control" ref={root}>
      <div className="fill-color-head">
        <span className="fill-color-label">{label}</span>
        <ColorSwatch
          label="選擇文字純色"
          title="純色"
          color={paint.color}
          disabled={disabled}
          onOpen={() => {
            if (current?.enabled) onChange(switchedOff);
          }}
          onChange={(color) => onChange({ color, ...(current ? { gradient: { ...current, enabled: false } } : {}) })}
        />
        <button
          type="button"
          className={usable ? 'fill-gradient-swatch' : 'fill-gradient-swatch empty'}
          aria-label="選擇文字漸層"
          aria-expanded={open}
          title="漸層"
          disabled={disabled}
          style={usable ? { backgroundImage: gradientCss(current) } : undefined}
          onClick={toggle}
        />
      </div>
      {open && (
        <div className="fill-gradient-panel" role="dialog" aria-label="漸層">
          <div className="fill-gradient-presets">
            {GRADIENT_PRESETS.map((preset) => (
              <button
                key={preset.name}
                type="button"
                className="fill-gradient-preset"
                style={{ backgroundImage: gradientCss({ colors: preset.colors, stops: preset.stops, angle: preset.angle }, 90) }}
                onClick={() => onChange({ gradient: applyGradientPreset(current, preset) })}
              >
                {preset.name}
              </button>
            ))}
          </div>
          <label className="fill-gradient-choice">
            漸層種類
            <select aria-label="漸層種類" value={type} onChange={(event) => edit({ type: event.currentTarget.value as GradientType })}>
              {GRADIENT_TYPES.map((value) => (
                <option key={value} value={value}>
                  {GRADIENT_TYPE_LABELS[value]}
                </option>
              ))}
            </select>
          </label>
          <label className="fill-gradient-choice">
            漸層連續方式
            <select aria-label="漸層連續方式" value={gradient.flow ?? 'sentence'} onChange={(event) => edit({ flow: event.currentTarget.value as GradientFlow })}>
              {GRADIENT_FLOWS.map((value) => (
                <option key={value} value={value}>
                  {GRADIENT_FLOW_LABELS[value]}
                </option>
              ))}
            </select>
          </label>
          <GradientStopEditor colors={gradient.colors} stops={gradient.stops} onChange={(change) => edit(change)} />
          {type !== 'radial' && (
            <RangeControl
              label={type === 'conic' ? '起始角度' : '角度'}
              name="漸層角度"
              value={Number.isFinite(gradient.angle) ? gradient.angle : 120}
              min={0}
              max={360}
              resetValue={120}
              onChange={(angle) => edit({ angle })}
            />
          )}
          {type !== 'linear' && (
            <>
              <RangeControl
                label="中心 X"
                name="漸層中心左右"
                value={gradient.centerX ?? 50}
                min={0}
                max={100}
                resetValue={50}
                onChange={(centerX) => edit({ centerX })}
              />
              <RangeControl
                label="中心 Y"
                name="漸層中心上下"
                value={gradient.centerY ?? 50}
                min={0}
                max={100}
                resetValue={50}
                onChange={(centerY) => edit({ centerY })}
              />
            </>
          )}
          <button
            type="button"
            className="fill-gradient-solid"
            onClick={() => {
              if (current) onChange({ gradient: { ...current, enabled: false } });
              setOpen(false);
            }}
          >
            使用純色
          </button>
        </div>
      )}
    </div>
  );
}
