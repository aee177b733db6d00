// The media cache's size limit. Setting the limit deletes cached files down to it, so the field hands
// its value on only when the user has finished: on leaving the field, on Enter, or when a press of the
// stepper (mouse or arrow keys) is released. Typing "0.5" never passes through a limit of 0.
import { useRef } from 'react';

export interface CacheLimitFieldProps {
  readonly maxSizeGb: number;
  readonly onCommit: (maxSizeGb: number) => void;
}

const STEP_KEYS = new Set(['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown']);

export function CacheLimitField({ maxSizeGb, onCommit }: CacheLimitFieldProps) {
  const input = useRef<HTMLInputElement>(null);
  const committed = useRef(maxSizeGb);
  committed.current = maxSizeGb;
  const pressed = useRef(false);

  const commit = (): void => {
    const text = input.current?.value.trim() ?? '';
    const value = Number(text);
    if (text === '' || !Number.isFinite(value) || value === committed.current) return;
    committed.current = value;
    onCommit(value);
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
      min={0.1}
      max={1000}
      step={0.1}
      defaultValue={maxSizeGb}
      onPointerDown={press}
      onBlur={commit}
      onKeyDown={(event) => event.key === 'Enter' && commit()}
      onKeyUp={(event) => STEP_KEYS.has(event.key) && commit()}
    />
  );
}
