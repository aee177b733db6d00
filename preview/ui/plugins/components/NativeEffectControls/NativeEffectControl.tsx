// One control of a native effect parameter, chosen by its kind: a slider with its number field for
// numbers and hues, a check box, a menu of options or directions, a colour field, a colour wheel, a
// two-axis pad or a look-up table picker.
import type { EffectParamValue } from '../../../../../project/ui/model/effectParams.ts';
import type { NativeParam } from '../../model/nativeEffects.ts';
import { readPair } from '../../../../../project/ui/model/effectParams.ts';
import { ColourPadControl, ColourWheelControl } from './ColourPairControls.tsx';
import { LutPicker } from './LutPicker.tsx';

export interface NativeEffectControlProps {
  readonly param: NativeParam;
  readonly value: EffectParamValue;
  readonly onChange: (value: EffectParamValue) => void;
}

const DIRECTION_LABELS = [
  ['left', '左'],
  ['right', '右'],
  ['up', '上'],
  ['down', '下'],
] as const;

/** The slider's range and step: min 0, max 360 for a hue and 1 otherwise, step 1 for hues, 0.01 for short ranges. */
export function numberRange(param: NativeParam): { min: number; max: number; step: number } {
  const min = param.min ?? 0;
  const max = param.max ?? (param.type === 'hue' ? 360 : 1);
  const step = param.step !== undefined && param.step > 0 ? param.step : param.type === 'hue' ? 1 : max - min <= 10 ? 0.01 : 1;
  return { min, max, step };
}

/** The decimals a step needs: none for steps of 1 or more, at most three. */
export function stepDecimals(step: number): number {
  if (step >= 1) return 0;
  for (let decimals = 1; decimals < 3; decimals += 1) {
    const scaled = step * 10 ** decimals;
    if (Math.abs(scaled - Math.round(scaled)) < 1e-9) return decimals;
  }
  return 3;
}

/** The number field's text: the decimals the step needs, and no "-0" for a value that rounds to zero. */
export function numberText(value: number, step: number): string {
  const decimals = stepDecimals(step);
  const scale = 10 ** decimals;
  return (Math.round(value * scale) / scale + 0).toFixed(decimals);
}

export function NativeEffectControl({ param, value, onChange }: NativeEffectControlProps) {
  const label = param.label ?? param.key;
  const title = param.labelEn;
  const caption = (
    <span className="exec-param-label" title={title}>
      {label}
    </span>
  );
  switch (param.type) {
    case 'number':
    case 'hue': {
      const { min, max, step } = numberRange(param);
      const number = typeof value === 'number' ? value : min;
      const fallback = typeof param.default === 'number' ? param.default : min;
      const hint = `雙擊恢復預設值 ${fallback}`;
      const unit = param.unit ?? (param.type === 'hue' ? '°' : '');
      const restore = () => onChange(fallback);
      return (
        <label className="exec-param exec-param-slider native-param" title={hint}>
          {caption}
          <input
            type="range"
            min={min}
            max={max}
            step={step}
            value={number}
            aria-label={`${label}滑桿`}
            onChange={(event) => onChange(Number(event.target.value))}
            onDoubleClick={restore}
          />
          <span className="native-param-value">
            <input
              type="number"
              className="exec-param-number"
              min={min}
              max={max}
              step={step}
              value={numberText(number, step)}
              title={hint}
              aria-label={`${label}（${hint}）`}
              onChange={(event) => {
                const next = Number(event.target.value);
                if (event.target.value !== '' && Number.isFinite(next)) onChange(Math.min(max, Math.max(min, next)));
              }}
              onDoubleClick={restore}
            />
            {unit !== '' && <span className="native-param-unit">{unit}</span>}
          </span>
        </label>
      );
    }
    case 'bool':
      return (
        <label className="exec-param exec-param-check">
          <input type="checkbox" checked={value === true} onChange={(event) => onChange(event.target.checked)} />
          {caption}
        </label>
      );
    case 'select':
    case 'direction': {
      const options =
        param.type === 'direction'
          ? DIRECTION_LABELS.map(([option, text]) => ({ value: option, text }))
          : (param.options ?? []).map((option) => ({ value: option.value, text: option.label ?? option.value }));
      return (
        <label className="exec-param">
          {caption}
          <select value={String(value)} onChange={(event) => onChange(event.target.value)}>
            {options.map((option) => (
              <option key={option.value} value={option.value}>
                {option.text}
              </option>
            ))}
          </select>
        </label>
      );
    }
    case 'color':
      return (
        <label className="exec-param">
          {caption}
          <input type="color" value={typeof value === 'string' ? value : '#000000'} onChange={(event) => onChange(event.target.value.toLowerCase())} />
        </label>
      );
    case 'lut':
      return <LutPicker label={label} value={typeof value === 'string' ? value : ''} onChange={onChange} />;
    case 'wheel':
    case 'pad': {
      const pair = readPair(value) ?? [0, 0];
      const fallback = readPair(param.default) ?? [0, 0];
      return param.type === 'wheel' ? (
        <ColourWheelControl label={label} value={pair} defaultValue={fallback} onChange={onChange} />
      ) : (
        <ColourPadControl
          label={label}
          value={pair}
          defaultValue={fallback}
          onChange={onChange}
          xLabel={param.xLabel}
          yLabel={param.yLabel}
          xLabels={param.xLabels}
          yLabels={param.yLabels}
          xColors={param.xColors}
          yColors={param.yColors}
        />
      );
    }
  }
}
