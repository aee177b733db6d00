// The unit chooser of the motion options ("怎麼動"): the whole card, every character at once,
// characters, words or lines one after another, and for the last three the order they go in.
import type { ReactElement } from 'react';
import { MOTION_UNIT_MODES, ORDER_CHOICES, motionUnitMode, motionUnitModeHasOrder, motionUnitsFor, type MotionUnits } from '../../model/motionEdits.ts';
import { ChipChoice } from '../ChipChoice/ChipChoice.tsx';
import './MotionUnitChooser.css';

export interface MotionUnitChooserProps {
  readonly value: MotionUnits;
  readonly onChange: (next: MotionUnits) => void;
}

export function MotionUnitChooser({ value, onChange }: MotionUnitChooserProps): ReactElement {
  const mode = motionUnitMode(value);
  return (
    <div className="motion-unit-chooser">
      <ChipChoice
        name="怎麼動"
        options={MOTION_UNIT_MODES.map((entry) => ({ key: entry.mode, label: entry.label, title: entry.hint }))}
        chosen={mode}
        onChoose={(next) => onChange(motionUnitsFor(next, value))}
      />
      {motionUnitModeHasOrder(mode) ? (
        <ChipChoice
          name="順序"
          options={ORDER_CHOICES.map((choice) => ({ key: choice.order, label: choice.label }))}
          chosen={value.order}
          onChoose={(order) => onChange({ ...value, order })}
        />
      ) : null}
    </div>
  );
}
