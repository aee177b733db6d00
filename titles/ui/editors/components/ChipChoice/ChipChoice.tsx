// A one-of choice shown as a row of chips, the chosen one pressed; an optional label leads the row.
import type { ReactElement, ReactNode } from 'react';
import './ChipChoice.css';

export interface ChipOption<K extends string> {
  readonly key: K;
  readonly label: ReactNode;
  readonly title?: string;
  /** The chip's accessible name when its label is not text enough. */
  readonly name?: string;
}

export interface ChipChoiceProps<K extends string> {
  /** The group's accessible name. */
  readonly name: string;
  /** Text before the chips. */
  readonly label?: string;
  readonly options: readonly ChipOption<K>[];
  readonly chosen: K;
  readonly disabled?: boolean;
  /** Called for a chip other than the chosen one. */
  readonly onChoose: (key: K) => void;
}

export function ChipChoice<K extends string>({ name, label, options, chosen, disabled = false, onChoose }: ChipChoiceProps<K>): ReactElement {
  return (
    <div className="chip-choice" role="radiogroup" aria-label={name}>
      {label ? <span className="chip-choice-label">{label}</span> : null}
      {options.map((option) => (
        <button
          key={option.key}
          type="button"
          role="radio"
          aria-checked={chosen === option.key}
          aria-label={option.name}
          className={chosen === option.key ? 'chip-choice-chip is-on' : 'chip-choice-chip'}
          title={option.title}
          disabled={disabled}
          onClick={() => {
            if (option.key !== chosen) onChoose(option.key);
          }}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
