// A number field that commits what was typed on Enter or on leaving it: an empty field keeps the
// value, a number is clamped to the range (only raised to the minimum with overflow), and Escape
// leaves it restoring the value. Only a value that differs is reported.
import { useRef, useState, type ReactElement } from 'react';
import { committedRangeValue, rangeValueText } from '../../model/rangeValue.ts';

export interface NumberFieldProps {
  /** The field's accessible name. */
  readonly name: string;
  readonly value: number;
  readonly min: number;
  readonly max: number;
  readonly allowOverflow?: boolean;
  readonly title?: string;
  readonly className?: string;
  readonly disabled?: boolean;
  readonly onDoubleClick?: () => void;
  readonly onChange: (value: number) => void;
}

export function NumberField({
  name,
  value,
  min,
  max,
  allowOverflow = false,
  title,
  className,
  disabled = false,
  onDoubleClick,
  onChange,
}: NumberFieldProps): ReactElement {
  // The text being typed; undefined while the field shows the value.
  const [draft, setDraft] = useState<string | undefined>(undefined);
  // Escape leaves the field through a blur that must not commit the text it drops.
  const dropping = useRef(false);
  const commit = () => {
    if (dropping.current || draft === undefined) return;
    setDraft(undefined);
    const next = committedRangeValue(draft, value, min, max, allowOverflow);
    if (next !== value) onChange(next);
  };
  return (
    <input
      type="text"
      inputMode="decimal"
      className={className}
      aria-label={name}
      title={title}
      value={draft ?? rangeValueText(value)}
      disabled={disabled}
      onChange={(event) => setDraft(event.currentTarget.value)}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          commit();
        } else if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          setDraft(undefined);
          dropping.current = true;
          event.currentTarget.blur();
          dropping.current = false;
        }
      }}
      onDoubleClick={() => {
        if (!onDoubleClick) return;
        setDraft(undefined);
        onDoubleClick();
      }}
    />
  );
}
