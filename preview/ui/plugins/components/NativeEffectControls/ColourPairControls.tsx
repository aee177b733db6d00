// Colour wheels and two-axis pads: a press puts the dot under the pointer (Shift keeps it), a drag
// moves it by the pointer's movement (a quarter as far with Shift), arrow keys nudge it and a double
// click puts it back to the default. Wheels stay inside their disc, pads inside their square.
import { useRef, type CSSProperties, type KeyboardEvent, type PointerEvent } from 'react';
import { clampPair, padReadout, pairAtPointer, wheelReadout, type Pair, type PairKind } from './colourPair.ts';

interface PairSurfaceProps {
  readonly kind: PairKind;
  readonly value: Pair;
  readonly defaultValue: Pair;
  readonly ariaLabel: string;
  readonly style?: CSSProperties;
  readonly onChange: (pair: [number, number]) => void;
  readonly children?: React.ReactNode;
}

function PairSurface({ kind, value, defaultValue, ariaLabel, style, onChange, children }: PairSurfaceProps) {
  const drag = useRef<{ pointerId: number; x: number; y: number; pair: Pair } | null>(null);
  const set = (pair: Pair) => {
    const next = clampPair(kind, pair);
    onChange(next);
    return next;
  };
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const box = event.currentTarget.getBoundingClientRect();
    const pair = event.shiftKey ? value : set(pairAtPointer(box, event.clientX, event.clientY));
    event.currentTarget.setPointerCapture?.(event.pointerId);
    event.currentTarget.focus();
    drag.current = { pointerId: event.pointerId, x: event.clientX, y: event.clientY, pair };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const start = drag.current;
    if (!start || start.pointerId !== event.pointerId) return;
    const box = event.currentTarget.getBoundingClientRect();
    const scale = event.shiftKey ? 0.25 : 1;
    const dx = ((event.clientX - start.x) / Math.max(1, box.width)) * 2 * scale;
    const dy = ((event.clientY - start.y) / Math.max(1, box.height)) * 2 * scale;
    const pair = set([start.pair[0] + dx, start.pair[1] - dy]);
    drag.current = { pointerId: event.pointerId, x: event.clientX, y: event.clientY, pair };
  };
  const onPointerUp = (event: PointerEvent<HTMLDivElement>) => {
    if (drag.current?.pointerId === event.pointerId) drag.current = null;
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.shiftKey ? 0.1 : 0.02;
    const moves: Record<string, Pair> = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] };
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    set([value[0] + move[0], value[1] + move[1]]);
  };
  return (
    <div
      className={`colour-pair colour-${kind}`}
      role="slider"
      tabIndex={0}
      aria-label={ariaLabel}
      aria-valuetext={`${value[0]}, ${value[1]}`}
      style={style}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
      onDoubleClick={() => set(defaultValue)}
      onKeyDown={onKeyDown}
    >
      {children}
      <span className="colour-pair-dot" style={{ left: `${50 + value[0] * 50}%`, top: `${50 - value[1] * 50}%` }} />
    </div>
  );
}

export interface ColourPairControlProps {
  readonly label: string;
  readonly value: Pair;
  readonly defaultValue: Pair;
  readonly onChange: (pair: [number, number]) => void;
}

export function ColourWheelControl({ label, value, defaultValue, onChange }: ColourPairControlProps) {
  const readout = wheelReadout(value);
  return (
    <div className="colour-pair-control">
      <PairSurface
        kind="wheel"
        value={value}
        defaultValue={defaultValue}
        onChange={onChange}
        ariaLabel={`${label}色輪：${readout}。拖曳選色，Shift 精細，雙擊回到預設，方向鍵微調`}
      />
      <span className="colour-pair-readout">{readout}</span>
    </div>
  );
}

export interface ColourPadControlProps extends ColourPairControlProps {
  readonly xLabel?: string;
  readonly yLabel?: string;
  readonly xLabels?: readonly [string, string];
  readonly yLabels?: readonly [string, string];
  readonly xColors?: readonly [string, string];
  readonly yColors?: readonly [string, string];
}

const fade = (colour: string, opacity: number) => `color-mix(in srgb, ${colour} ${opacity * 100}%, transparent)`;

export function ColourPadControl({ label, value, defaultValue, onChange, xLabel, yLabel, xLabels, yLabels, xColors, yColors }: ColourPadControlProps) {
  const readout = padReadout(value, xLabel, yLabel);
  const layers = [
    yColors ? `linear-gradient(to top, ${fade(yColors[0], 0.6)}, transparent 50%, ${fade(yColors[1], 0.45)})` : undefined,
    xColors ? `linear-gradient(to right, ${fade(xColors[0], 0.6)}, transparent, ${fade(xColors[1], 0.6)})` : undefined,
  ].filter((layer): layer is string => layer !== undefined);
  return (
    <div className="colour-pair-control">
      <PairSurface
        kind="pad"
        value={value}
        defaultValue={defaultValue}
        onChange={onChange}
        ariaLabel={`${label}：${readout}。拖曳調整，Shift 精細，雙擊回到預設，方向鍵微調`}
        style={layers.length > 0 ? { backgroundImage: layers.join(', ') } : undefined}
      >
        {xLabels && (
          <>
            <span className="colour-pad-end colour-pad-left">{xLabels[0]}</span>
            <span className="colour-pad-end colour-pad-right">{xLabels[1]}</span>
          </>
        )}
        {yLabels && (
          <>
            <span className="colour-pad-end colour-pad-bottom">{yLabels[0]}</span>
            <span className="colour-pad-end colour-pad-top">{yLabels[1]}</span>
          </>
        )}
      </PairSurface>
      <span className="colour-pair-readout">{readout}</span>
    </div>
  );
}
