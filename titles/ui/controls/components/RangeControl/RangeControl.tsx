// The number control of the title paint editors: a slider that reports as it moves and a number
// field that commits on Enter or on leaving it, clamps to the range (or only to the minimum when the
// control allows overflow), restores on Escape and resets on a double click.
import type { ReactElement } from 'react';
import { rangeValueText } from '../../model/rangeValue.ts';
import { NumberField } from './NumberField.tsx';
import './RangeControl.css';

export interface RangeControlProps {
  readonly label: string;
  /** The accessible name the slider and field are named after, when it differs from the label. */
  readonly name?: string;
  readonly value: number;
  readonly min: number;
  readonly max: number;
  readonly step?: number;
  /** The value a double click on the field reports. */
  readonly resetValue?: number;
  /** Lets the field commit values above `max` (the slider still ends at `max`). */
  readonly allowOverflow?: boolean;
  readonly disabled?: boolean;
  readonly onChange: (value: number) => void;
}

export function RangeControl({
  label,
  name = label,
  value,
  min,
  max,
  step = 1,
  resetValue,
  allowOverflow = false,
  disabled = false,
  onChange,
}: RangeControlProps): ReactElement {
  const resetHint = resetValue === undefined ? undefined : `雙擊恢復預設值 ${rangeValueText(resetValue)}`;
  const fieldName = resetHint === undefined ? `${name}數值` : `${name}數值；${resetHint}`;
  const report = (next: number) => {
    if (next !== value) onChange(next);
  };
  return (
    <div className="range-control">
      <span className="range-control-label">{label}</span>
      <input
        type="range"
        className="range-control-slider"
        aria-label={`${name}滑桿`}
        min={min}
        max={max}
        step={step}
        value={Math.min(max, Math.max(min, value))}
        disabled={disabled}
        onChange={(event) => {
          const next = Number(event.currentTarget.value);
          if (Number.isFinite(next)) report(next);
        }}
      />
      <NumberField
        className="range-control-field"
        name={fieldName}
        title={resetHint}
        value={value}
        min={min}
        max={max}
        allowOverflow={allowOverflow}
        disabled={disabled}
        onChange={onChange}
        onDoubleClick={resetValue === undefined ? undefined : () => report(resetValue)}
      />
    </div>
  );
}
