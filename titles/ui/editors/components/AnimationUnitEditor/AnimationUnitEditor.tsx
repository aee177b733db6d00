// The unit editor of an enter, exit or loop animation: whether it moves as a whole or per character,
// word or line, and for units their order and the seconds between them (automatic fills the motion).
import type { ReactElement } from 'react';
import { MANUAL_STAGGER, ORDER_CHOICES, UNIT_CHOICES, editUnitFields, staggerText, unitView } from '../../model/motionEdits.ts';
import { ChipChoice } from '../ChipChoice/ChipChoice.tsx';
import { ValueSlider } from '../ValueSlider/ValueSlider.tsx';
import './AnimationUnitEditor.css';

export interface AnimationUnitEditorProps<T extends object> {
  /** The animation record whose unit fields are edited; its other keys are kept. */
  readonly value: T;
  /** Shows only the unit choice. */
  readonly compact?: boolean;
  readonly disabled?: boolean;
  /** The slider's highest stagger in seconds. */
  readonly staggerMax?: number;
  readonly onChange: (next: T) => void;
}

export function AnimationUnitEditor<T extends object>({
  value,
  compact = false,
  disabled = false,
  staggerMax = 0.5,
  onChange,
}: AnimationUnitEditorProps<T>): ReactElement {
  const view = unitView(value);
  const automatic = view.stagger === undefined;
  return (
    <div className="animation-unit-editor">
      <ChipChoice
        name="動作單位"
        label="動作單位"
        options={UNIT_CHOICES.map((choice) => ({ key: choice.unit, label: choice.label, title: choice.tooltip }))}
        chosen={view.unit}
        disabled={disabled}
        onChoose={(unit) => onChange(editUnitFields(value, { unit }))}
      />
      {!compact && view.unit !== 'whole' ? (
        <>
          <label className="animation-unit-editor-row">
            <span className="animation-unit-editor-label">順序</span>
            <select
              value={view.order}
              disabled={disabled}
              onChange={(event) => onChange(editUnitFields(value, { order: event.currentTarget.value as typeof view.order }))}
            >
              {ORDER_CHOICES.map((choice) => (
                <option key={choice.order} value={choice.order}>
                  {choice.label}
                </option>
              ))}
            </select>
          </label>
          <ValueSlider
            label="間隔"
            name="每個單位間隔（秒）"
            min={0}
            max={staggerMax}
            step={0.01}
            value={view.stagger ?? 0}
            shown={staggerText(view.stagger)}
            disabled={disabled || automatic}
            onChange={(stagger) => onChange(editUnitFields(value, { stagger }))}
          />
          <label className="animation-unit-editor-row">
            <input
              type="checkbox"
              checked={automatic}
              disabled={disabled}
              onChange={(event) => onChange(editUnitFields(value, { stagger: event.currentTarget.checked ? null : MANUAL_STAGGER }))}
            />
            <span>自動間隔（排滿動作長度）</span>
          </label>
        </>
      ) : null}
    </div>
  );
}
