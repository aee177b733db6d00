// The tail of a speech bubble, thought bubble or label: which edge carries it, where along the
// edge, and its size. Shapes without a tail show nothing.
import type { ReactElement } from 'react';
import { CALLOUT_DIRECTIONS, type CalloutDirection, type TextCallout } from '../../../../../project/ui/model/text/callout.ts';
import { tailLabels } from '../../model/calloutFrame.ts';
import { RangeControl } from '../RangeControl/RangeControl.tsx';

export interface TailControlsProps {
  readonly callout: TextCallout;
  readonly disabled?: boolean;
  readonly onChange: (callout: TextCallout) => void;
}

export function TailControls({ callout, disabled = false, onChange }: TailControlsProps): ReactElement | null {
  const labels = tailLabels(callout.shape);
  if (!labels) return null;
  const set = (change: Partial<TextCallout>) => onChange({ ...callout, ...change });
  return (
    <div className="tail-controls">
      <label className="frame-panel-choice">
        {labels.direction}
        <select
          aria-label={labels.direction}
          value={callout.direction}
          disabled={disabled}
          onChange={(event) => set({ direction: event.currentTarget.value as CalloutDirection })}
        >
          {CALLOUT_DIRECTIONS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <RangeControl label={labels.position} value={callout.position} min={10} max={90} disabled={disabled} onChange={(position) => set({ position })} />
      <RangeControl
        label={labels.width}
        value={callout.width}
        min={8}
        max={Math.max(160, callout.width)}
        allowOverflow
        disabled={disabled}
        onChange={(width) => set({ width })}
      />
      <RangeControl
        label={labels.height}
        value={callout.height}
        min={4}
        max={Math.max(120, callout.height)}
        allowOverflow
        disabled={disabled}
        onChange={(height) => set({ height })}
      />
    </div>
  );
}
