// The colour stop editor of a gradient (fill gradients, amount maps, extrusion colours): a bar
// painted with the gradient carrying one handle per stop, and the selected stop's row. A press on
// the empty bar adds a stop there; a handle dragged past 3 pixels moves its stop; a handle pressed
// without dragging opens its stop's colour picker.
import { useRef, useState, type PointerEvent as ReactPointerEvent, type ReactElement } from 'react';
import { flushSync } from 'react-dom';
import { gradientCss, type GradientStop } from '../../../../../pages/ui/textPaint/paint.ts';
import {
  MAX_GRADIENT_STOPS,
  MIN_GRADIENT_STOPS,
  addStopAt,
  addStopInWidestGap,
  barPosition,
  moveStop,
  placedStops,
  recolorStop,
  removeStop,
  setStopPosition,
  type GradientStopsChange,
  type StopEdit,
} from '../../model/gradientStops.ts';
import { ColorSwatch } from '../ColorSwatch/ColorSwatch.tsx';
import { NumberField } from '../RangeControl/NumberField.tsx';
import './GradientStopEditor.css';

export interface GradientStopEditorProps {
  readonly colors: readonly string[];
  readonly stops?: readonly number[];
  readonly onChange: (change: GradientStopsChange) => void;
  readonly disabled?: boolean;
}

interface Drag {
  index: number;
  readonly startX: number;
  moved: boolean;
  /** The stops this drag last handed on: the next move may come before the host has drawn them. */
  stops: readonly GradientStop[];
}

/** A screen move past this many pixels makes a press on a handle a drag. */
const DRAG_PIXELS = 3;

export function GradientStopEditor({ colors, stops, onChange, disabled = false }: GradientStopEditorProps): ReactElement {
  const placed = placedStops(colors, stops);
  const [selectedState, setSelected] = useState(0);
  const selected = Math.min(Math.max(0, selectedState), Math.max(0, placed.length - 1));
  const bar = useRef<HTMLDivElement>(null);
  const colorInput = useRef<HTMLInputElement>(null);
  const drag = useRef<Drag | undefined>(undefined);
  const full = placed.length >= MAX_GRADIENT_STOPS;

  const apply = (edit: StopEdit | undefined) => {
    if (!edit) return undefined;
    setSelected(edit.selected);
    onChange(edit.change);
    return edit;
  };
  const positionAt = (clientX: number) => {
    const rect = bar.current?.getBoundingClientRect();
    return rect ? barPosition(clientX, rect.left, rect.width) : 0;
  };

  const onBarPress = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (disabled || event.button !== 0 || event.target !== event.currentTarget || full) return;
    apply(addStopAt(placed, positionAt(event.clientX)));
  };
  const onHandlePress = (index: number) => (event: ReactPointerEvent<HTMLButtonElement>) => {
    if (disabled || event.button !== 0) return;
    event.stopPropagation();
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { index, startX: event.clientX, moved: false, stops: placed };
  };
  const onHandleMove = (event: ReactPointerEvent<HTMLButtonElement>) => {
    const current = drag.current;
    if (!current) return;
    if (!current.moved && Math.abs(event.clientX - current.startX) <= DRAG_PIXELS) return;
    current.moved = true;
    const edit = apply(moveStop(current.stops, current.index, positionAt(event.clientX)));
    if (edit) {
      current.index = edit.selected;
      current.stops = placedStops(edit.change.colors, edit.change.stops);
    }
  };
  const onHandleRelease = () => {
    const current = drag.current;
    drag.current = undefined;
    if (!current || current.moved) return;
    flushSync(() => setSelected(current.index));
    colorInput.current?.click();
  };

  const stop = placed[selected];
  return (
    <div className="gradient-stop-editor">
      <div
        ref={bar}
        className="gradient-stop-bar"
        title="點空白處新增色標，拖曳色標調整位置"
        style={{ backgroundImage: placed.length >= 2 ? gradientCss({ colors, stops, angle: 90 }, 90) : undefined }}
        onPointerDown={onBarPress}
      >
        {placed.map((entry, index) => (
          <button
            key={index}
            type="button"
            className={index === selected ? 'gradient-stop-handle selected' : 'gradient-stop-handle'}
            aria-label={`色標 ${index + 1}（${Math.round(entry.position)}%）`}
            style={{ left: `${entry.position}%`, background: entry.color }}
            disabled={disabled}
            onPointerDown={onHandlePress(index)}
            onPointerMove={onHandleMove}
            onPointerUp={onHandleRelease}
            onPointerCancel={() => (drag.current = undefined)}
          />
        ))}
      </div>
      {stop && (
        <div className="gradient-stop-row">
          <span className="gradient-stop-count">{`色標 ${selected + 1}/${placed.length}`}</span>
          <ColorSwatch label="色標顏色" color={stop.color} disabled={disabled} inputRef={colorInput} onChange={(color) => apply(recolorStop(placed, selected, color))} />
          <label className="gradient-stop-position">
            位置
            <NumberField
              name="位置"
              value={Math.round(stop.position * 10) / 10}
              min={0}
              max={100}
              disabled={disabled}
              onChange={(position) => apply(setStopPosition(placed, selected, position))}
            />
            %
          </label>
          <button type="button" title="新增色標" disabled={disabled || full} onClick={() => apply(addStopInWidestGap(placed))}>
            ＋
          </button>
          <button type="button" title="刪除這個色標" disabled={disabled || placed.length <= MIN_GRADIENT_STOPS} onClick={() => apply(removeStop(placed, selected))}>
            刪除
          </button>
        </div>
      )}
    </div>
  );
}
