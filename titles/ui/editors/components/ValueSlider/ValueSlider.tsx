// A slider with its own accessible name and the value shown beside it as text (seconds, percent or
// "自動"), for settings whose number is read rather than typed.
import type { ReactElement } from 'react';
import './ValueSlider.css';

export interface ValueSliderProps {
  readonly label: string;
  /** The slider's accessible name. */
  readonly name: string;
  readonly value: number;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  /** The value as shown beside the slider. */
  readonly shown: string;
  readonly disabled?: boolean;
  readonly onChange: (value: number) => void;
}

export function ValueSlider({ label, name, value, min, max, step, shown, disabled = false, onChange }: ValueSliderProps): ReactElement {
  return (
    <label className="value-slider">
      <span className="value-slider-label">{label}</span>
      <input
        type="range"
        aria-label={name}
        min={min}
        max={max}
        step={step}
        value={Math.min(max, Math.max(min, value))}
        disabled={disabled}
        onChange={(event) => {
          const next = Number(event.currentTarget.value);
          if (Number.isFinite(next)) onChange(next);
        }}
      />
      <output className="value-slider-value">{shown}</output>
    </label>
  );
}
