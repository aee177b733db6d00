// The unit chooser of the motion options ("怎麼動"): the whole card, every character at once,
// characters, words or lines one after another, and for the last three the order they go in.
import type { ReactElement } from 'react';
import { MOTION_UNIT_MODES, ORDER_CHOICES, motionUnitMode, motionUnitModeHasOrder, motionUnitsFor, type MotionUnits } from '../../model/motionEdits.ts';
import './MotionUnitChooser.css';

export interface MotionUnitChooserProps {
  readonly value: MotionUnits;
  readonly onChange: (next: MotionUnits) => void;
}

export function MotionUnitChooser({ value, onChange }: MotionUnitChooserProps): ReactElement {
  const mode = motionUnitMode(value);
  return (
    <div className="motion-unit-chooser">
      <div className="motion-unit-chooser-group" role="radiogroup" aria-label="怎麼動">
        {MOTION_UNIT_MODES.map((entry) => (
          <button
            key={entry.mode}
            type="button"
            role="radio"
            aria-checked={mode === entry.mode}
            className={mode === entry.mode ? 'is-on' : undefined}
            title={entry.hint}
            onClick={() => {
              if (entry.mode !== mode) onChange(motionUnitsFor(entry.mode, value));
            }}
          >
            {entry.label}
          </button>
        ))}
      </div>
      {motionUnitModeHasOrder(mode) ? (
        <div className="motion-unit-chooser-group" role="radiogroup" aria-label="順序">
          {ORDER_CHOICES.map((choice) => (
            <button
              key={choice.order}
              type="button"
              role="radio"
              aria-checked={value.order === choice.order}
              className={value.order === choice.order ? 'is-on' : undefined}
              onClick={() => {
                if (choice.order !== value.order) onChange({ ...value, order: choice.order });
              }}
            >
              {choice.label}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
