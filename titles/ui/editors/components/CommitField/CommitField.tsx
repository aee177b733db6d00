// A text field that shows a value and writes what was typed on Enter or on leaving it. The typed
// text is read by the caller; text it cannot read writes nothing and the field shows the value again.
import { useState, type ReactElement } from 'react';

export interface CommitFieldProps<T> {
  /** The accessible name. */
  readonly name: string;
  /** The value as the field shows it while nothing is being typed. */
  readonly shown: string;
  /** The value of typed text, or undefined when the text says nothing usable. */
  readonly read: (text: string) => T | undefined;
  readonly onCommit: (value: T) => void;
  readonly className?: string;
  readonly inputMode?: 'text' | 'numeric' | 'decimal';
  readonly placeholder?: string;
  readonly disabled?: boolean;
  /** Makes it a number field with these bounds for its arrows. */
  readonly number?: { readonly min: number; readonly step: number };
}

export function CommitField<T>({ name, shown, read, onCommit, className, inputMode = 'text', placeholder, disabled = false, number }: CommitFieldProps<T>): ReactElement {
  const [draft, setDraft] = useState<string | undefined>(undefined);
  const commit = () => {
    if (draft === undefined) return;
    setDraft(undefined);
    const value = read(draft);
    if (value !== undefined) onCommit(value);
  };
  return (
    <input
      type={number ? 'number' : 'text'}
      min={number?.min}
      step={number?.step}
      className={className}
      inputMode={inputMode}
      aria-label={name}
      placeholder={placeholder}
      disabled={disabled}
      value={draft ?? shown}
      onChange={(event) => setDraft(event.currentTarget.value)}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key === 'Enter') commit();
        else if (event.key === 'Escape') setDraft(undefined);
      }}
    />
  );
}

/** Reads a finite number from typed text (blank text is no number). */
export function readNumber(text: string): number | undefined {
  const trimmed = text.trim();
  const value = trimmed === '' ? Number.NaN : Number(trimmed);
  return Number.isFinite(value) ? value : undefined;
}
