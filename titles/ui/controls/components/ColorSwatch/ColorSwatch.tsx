// A colour swatch: the platform colour input inside a chip painted with the colour.
import type { ReactElement, Ref } from 'react';
import { cssColor } from '../../../../../pages/ui/textPaint/paint.ts';
import { swatchColorValue } from '../../model/swatchColor.ts';
import './ColorSwatch.css';

export interface ColorSwatchProps {
  /** The input's accessible name. */
  readonly label: string;
  readonly color: string;
  readonly title?: string;
  readonly disabled?: boolean;
  /** Called when the input is pressed, before the picker opens. */
  readonly onOpen?: () => void;
  readonly onChange: (color: string) => void;
  readonly inputRef?: Ref<HTMLInputElement>;
}

export function ColorSwatch({ label, color, title, disabled = false, onOpen, onChange, inputRef }: ColorSwatchProps): ReactElement {
  return (
    <span className="color-swatch" style={{ background: cssColor(color, '#ffffff') }} title={title}>
      <input
        ref={inputRef}
        type="color"
        className="color-swatch-input"
        aria-label={label}
        value={swatchColorValue(color)}
        disabled={disabled}
        onClick={onOpen}
        onChange={(event) => onChange(event.currentTarget.value)}
      />
    </span>
  );
}
