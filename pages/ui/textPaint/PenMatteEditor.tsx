// The pen matte's editor over a title's box on the preview: the path drawn in percent of the box,
// its points and the selected point's handles; presses on the background of an open path add
// points, drags move points and handles, releasing on the first point closes the path, and a double
// click turns a point into a curve or back into a corner.
import { useRef, useState, type PointerEvent as ReactPointerEvent, type ReactElement } from 'react';
import type { TextMattePathPoint } from '../../../project/ui/model/text/mediaFill.ts';
import { penPath } from './matteMasks.ts';
import { addPenPoint, closesPath, movePenHandle, movePenPoint, togglePenTangents } from './penMatteEdit.ts';
import './PenMatteEditor.css';

export interface PenMatteSource {
  readonly points: readonly TextMattePathPoint[];
  readonly closed: boolean;
}

export interface PenMatteEditorProps {
  readonly source: PenMatteSource;
  readonly onChange: (source: PenMatteSource) => void;
  readonly disabled?: boolean;
}

interface Drag {
  readonly id: string;
  readonly handle?: 'in' | 'out';
  readonly startX: number;
  readonly startY: number;
  moved: boolean;
  /** The points this drag last handed on: a release may come before the page has drawn them. */
  points?: readonly TextMattePathPoint[];
}

/** A screen move past this many pixels makes a press a drag. */
const MOVE_PIXELS = 3;

export function PenMatteEditor({ source, onChange, disabled = false }: PenMatteEditorProps): ReactElement {
  const svg = useRef<SVGSVGElement>(null);
  const drag = useRef<Drag | undefined>(undefined);
  const [selected, setSelected] = useState<string | undefined>(undefined);
  const { points, closed } = source;

  const percentAt = (event: { clientX: number; clientY: number }) => {
    const box = svg.current?.getBoundingClientRect();
    if (!box || box.width <= 0 || box.height <= 0) return { x: 0, y: 0 };
    return { x: ((event.clientX - box.left) / box.width) * 100, y: ((event.clientY - box.top) / box.height) * 100 };
  };

  const press = (event: ReactPointerEvent<SVGElement>, id: string, handle?: 'in' | 'out') => {
    if (disabled || event.button !== 0) return;
    event.stopPropagation();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setSelected(id);
    drag.current = { id, ...(handle ? { handle } : {}), startX: event.clientX, startY: event.clientY, moved: false };
  };

  const onBackgroundPress = (event: ReactPointerEvent<SVGSVGElement>) => {
    if (disabled || event.button !== 0 || closed || event.target !== event.currentTarget) return;
    event.stopPropagation();
    const { x, y } = percentAt(event);
    const next = addPenPoint(points, x, y);
    setSelected(next[next.length - 1].id);
    onChange({ points: next, closed: false });
  };

  const onMove = (event: ReactPointerEvent<SVGSVGElement>) => {
    const current = drag.current;
    if (!current) return;
    if (Math.hypot(event.clientX - current.startX, event.clientY - current.startY) > MOVE_PIXELS) current.moved = true;
    if (!current.moved) return;
    const { x, y } = percentAt(event);
    const base = current.points ?? points;
    current.points = current.handle ? movePenHandle(base, current.id, current.handle, x, y) : movePenPoint(base, current.id, x, y);
    onChange({ points: current.points, closed });
  };

  const onRelease = () => {
    const current = drag.current;
    drag.current = undefined;
    if (!current) return;
    const last = current.points ?? points;
    onChange({ points: last, closed: closed || closesPath(last, closed, current.id, current.moved) });
  };

  const shown = points.find((point) => point.id === selected);
  const path = points.length > 0 ? penPath(points, 100, 100, closed) : '';
  const handles = shown
    ? (['in', 'out'] as const).flatMap((kind) => {
        const tangent = kind === 'in' ? shown.inTangent : shown.outTangent;
        if (!tangent) return [];
        const x = shown.xPercent + tangent.xPercent;
        const y = shown.yPercent + tangent.yPercent;
        return [
          <g key={kind} className="pen-matte-editor-handle">
            <line x1={shown.xPercent} y1={shown.yPercent} x2={x} y2={y} />
            <circle cx={x} cy={y} r={1.35} aria-label={kind === 'in' ? '進入曲線把手' : '離開曲線把手'} onPointerDown={(event) => press(event, shown.id, kind)} />
          </g>,
        ];
      })
    : [];
  return (
    <svg
      ref={svg}
      className={closed ? 'pen-matte-editor-overlay is-closed' : 'pen-matte-editor-overlay'}
      viewBox="0 0 100 100"
      preserveAspectRatio="none"
      role="group"
      aria-label={closed ? `鋼筆遮罩，共 ${points.length} 個節點` : `正在繪製鋼筆遮罩，已有 ${points.length} 個節點`}
      onPointerDown={onBackgroundPress}
      onPointerMove={onMove}
      onPointerUp={onRelease}
      onPointerCancel={() => (drag.current = undefined)}
    >
      {path ? <path className="pen-matte-editor-path-shadow" d={path} /> : null}
      {path ? <path className="pen-matte-editor-path" d={path} /> : null}
      {handles}
      {points.map((point, index) => (
        <circle
          key={point.id}
          className={point.id === selected ? 'pen-matte-editor-point selected' : 'pen-matte-editor-point'}
          cx={point.xPercent}
          cy={point.yPercent}
          r={1.8}
          aria-label={`遮罩節點 ${index + 1}`}
          onPointerDown={(event) => press(event, point.id)}
          onDoubleClick={() => {
            if (!disabled) onChange({ points: togglePenTangents(points, point.id), closed });
          }}
        />
      ))}
    </svg>
  );
}
