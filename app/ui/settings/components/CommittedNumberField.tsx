// A settings number that takes effect only when the user has finished with the field: on leaving it,
// on Enter, or when a press of the stepper (mouse or arrow keys) is released. Values on the way are not
// handed on: typing "0.5" into the cache limit never passes through a limit of 0 (which would delete
// cached files), and typing "15" into the autosave interval never passes through 1 (which the document
// would raise to its minimum and put back in front of the next keystroke).
import { useEffect, useRef } from 'react';

export interface CommittedNumberFieldProps {
  readonly value: number;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly onCommit: (value: number) => void;
}

const STEP_KEYS = new Set(['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown']);

export function CommittedNumberField({ value, min, max, step, onCommit }: CommittedNumberFieldProps) {
  const input = useRef<HTMLInputElement>(null);
  const committed = useRef(value);
  committed.current = value;
  const pressed = useRef(false);

  // A value set elsewhere (or limited by the document after a commit) shows in the field.
  useEffect(() => {
    if (input.current && Number(input.current.value) !== value) input.current.value = String(value);
  }, [value]);

  const commit = (): void => {
    const text = input.current?.value.trim() ?? '';
    const typed = Number(text);
    if (text === '' || !Number.isFinite(typed) || typed === committed.current) return;
    committed.current = typed;
    onCommit(typed);
  };

  const press = (): void => {
    if (pressed.current) return;
    pressed.current = true;
    const before = input.current?.value;
    // The stepper may be released outside the field: listen on the window for the end of the press.
    // A press that only placed the caret changed nothing and hands nothing on.
    const release = (): void => {
      pressed.current = false;
      window.removeEventListener('pointerup', release);
      window.removeEventListener('pointercancel', release);
      if (input.current?.value !== before) commit();
    };
    window.addEventListener('pointerup', release);
    window.addEventListener('pointercancel', release);
  };

  return (
    <input
      ref={input}
      type="number"
      min={min}
      max={max}
      step={step}
      defaultValue={value}
      onPointerDown={press}
      onBlur={commit}
      onKeyDown={(event) => event.key === 'Enter' && commit()}
      onKeyUp={(event) => STEP_KEYS.has(event.key) && commit()}
    />
  );
}
