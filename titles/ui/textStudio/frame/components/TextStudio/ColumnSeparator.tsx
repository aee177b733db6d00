// A column's resize handle: a separator that follows a pointer drag and moves 10 px per arrow key
// (the key towards the centre widens the column); each width is clamped and stored at once.
import { useRef, type ReactElement } from 'react';
import { COLUMN_LIMITS, columnWidthAfterDrag, columnWidthAfterKey, type StudioColumnSide } from '../../model/studioColumns.ts';

export interface ColumnSeparatorProps {
  readonly side: StudioColumnSide;
  readonly label: string;
  readonly width: number;
  readonly onResize: (side: StudioColumnSide, width: number) => void;
}

export function ColumnSeparator({ side, label, width, onResize }: ColumnSeparatorProps): ReactElement {
  const drag = useRef<{ readonly x: number; readonly width: number } | null>(null);
  const limits = COLUMN_LIMITS[side];
  return (
    <div
      className={`text-studio-separator text-studio-separator--${side}`}
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      aria-valuemin={limits.min}
      aria-valuemax={limits.max}
      aria-valuenow={width}
      tabIndex={0}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.preventDefault();
        event.currentTarget.setPointerCapture?.(event.pointerId);
        drag.current = { x: event.clientX, width };
      }}
      onPointerMove={(event) => {
        if (drag.current) onResize(side, columnWidthAfterDrag(side, drag.current.width, drag.current.x, event.clientX));
      }}
      onPointerUp={() => {
        drag.current = null;
      }}
      onPointerCancel={() => {
        drag.current = null;
      }}
      onKeyDown={(event) => {
        const next = columnWidthAfterKey(side, width, event.key);
        if (next === undefined) return;
        event.preventDefault();
        onResize(side, next);
      }}
    />
  );
}
