// The editor of a stored ducking curve: points dragged in time and level, added by a double click,
// moved by the arrow keys and removed, each change stored at once as one undo step.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { addDuckPoint, duckCurveDisplayPoints, duckCurvePolyline, moveDuckPoint, removeDuckPoint } from '../../../../../project/ui/audio/audioLeveling.ts';
import type { AudioPluginInstance } from '../../../../../project/ui/audio/audioPlugins.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { clipTimelineFrames } from '../../../../../project/ui/model/clipTiming.ts';
import { DUCK_EDITOR, duckEditorPosition, duckEditorScale, duckEditorValue } from '../../model/audioStudioModel.ts';

export interface DuckCurveEditorProps {
  readonly plugin: AudioPluginInstance;
  readonly clip: Clip;
  readonly fps: number;
  readonly disabled?: boolean;
  /** Stores the edited curve (one undo step). */
  readonly onChange: (plugin: AudioPluginInstance) => void;
}

interface Drag {
  readonly pointerId: number;
  readonly index: number;
  readonly startX: number;
  readonly startY: number;
  moved: boolean;
}

const DRAG_THRESHOLD = 3;

export function DuckCurveEditor({ plugin, clip, fps, disabled = false, onChange }: DuckCurveEditorProps) {
  const [draft, setDraft] = useState<AudioPluginInstance>();
  const [selected, setSelected] = useState<number>();
  const drag = useRef<Drag | undefined>(undefined);
  const svg = useRef<SVGSVGElement>(null);
  useEffect(() => setDraft(undefined), [plugin]);

  const shown = draft ?? plugin;
  const length = clipTimelineFrames(clip);
  const points = duckCurveDisplayPoints(shown, clip).filter((point) => point.frame >= 0 && point.frame <= length);
  const scale = duckEditorScale(length, Math.min(0, ...shown.points.map(([, db]) => db)));
  const line = duckCurvePolyline(shown, clip)
    .map(([frame, db]) => {
      const at = duckEditorPosition(frame, db, scale);
      return `${at.x.toFixed(1)},${at.y.toFixed(1)}`;
    })
    .join(' ');
  const chosen = points.find((point) => point.index === selected);
  const seconds = Math.max(1, fps);

  const store = (next: AudioPluginInstance) => {
    if (JSON.stringify(next.points) !== JSON.stringify(plugin.points) || next.anchorSourceInFrame !== plugin.anchorSourceInFrame) onChange(next);
  };
  const drawingPoint = (event: { clientX: number; clientY: number }) => {
    const box = svg.current!.getBoundingClientRect();
    return {
      x: ((event.clientX - box.left) / Math.max(1, box.width)) * DUCK_EDITOR.width,
      y: ((event.clientY - box.top) / Math.max(1, box.height)) * DUCK_EDITOR.height,
    };
  };

  const pointerDown = (event: PointerEvent<SVGCircleElement>, index: number) => {
    if (disabled || event.button !== 0) return;
    event.stopPropagation();
    setSelected(index);
    drag.current = { pointerId: event.pointerId, index, startX: event.clientX, startY: event.clientY, moved: false };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const pointerMove = (event: PointerEvent<SVGSVGElement>) => {
    const active = drag.current;
    if (!active || active.pointerId !== event.pointerId) return;
    if (!active.moved && Math.hypot(event.clientX - active.startX, event.clientY - active.startY) < DRAG_THRESHOLD) return;
    active.moved = true;
    const { x, y } = drawingPoint(event);
    const value = duckEditorValue(x, y, scale);
    setDraft(moveDuckPoint(plugin, clip, active.index, value.frame, value.db));
  };
  const pointerUp = (event: PointerEvent<SVGSVGElement>) => {
    const active = drag.current;
    if (!active || active.pointerId !== event.pointerId) return;
    drag.current = undefined;
    if (active.moved && draft) store(draft);
    else setDraft(undefined);
  };
  const pointerCancel = () => {
    drag.current = undefined;
    setDraft(undefined);
  };
  const doubleClick = (event: { clientX: number; clientY: number; target: EventTarget }) => {
    if (disabled || (event.target as Element).tagName === 'circle') return;
    const { x, y } = drawingPoint(event);
    const value = duckEditorValue(x, y, scale);
    store(addDuckPoint(plugin, clip, value.frame, value.db));
  };
  const keyDown = (event: KeyboardEvent<SVGCircleElement>, index: number) => {
    if (disabled) return;
    const point = points.find((entry) => entry.index === index);
    if (!point) return;
    const step = event.shiftKey ? 10 : 1;
    const moves: Record<string, readonly [number, number]> = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] };
    const move = moves[event.key];
    if (move) {
      event.preventDefault();
      store(moveDuckPoint(plugin, clip, index, point.frame + move[0], point.db + move[1]));
    } else if (event.key === 'Delete' || event.key === 'Backspace') {
      event.preventDefault();
      store(removeDuckPoint(plugin, index));
    }
  };

  return (
    <div className="duck-curve-editor">
      <p className="audio-studio-note">拖動圓點調整時間與音量；雙擊空白處新增。每次拖曳可一次復原。</p>
      <svg
        ref={svg}
        className="duck-curve-drawing"
        viewBox={`0 0 ${DUCK_EDITOR.width} ${DUCK_EDITOR.height}`}
        width={DUCK_EDITOR.width}
        height={DUCK_EDITOR.height}
        role="img"
        aria-label="避讓曲線"
        onPointerMove={pointerMove}
        onPointerUp={pointerUp}
        onPointerCancel={pointerCancel}
        onDoubleClick={doubleClick}
      >
        <line className="duck-curve-guide" x1={DUCK_EDITOR.margin} x2={DUCK_EDITOR.width - DUCK_EDITOR.margin} y1={DUCK_EDITOR.margin} y2={DUCK_EDITOR.margin} />
        <line
          className="duck-curve-guide"
          x1={DUCK_EDITOR.margin}
          x2={DUCK_EDITOR.width - DUCK_EDITOR.margin}
          y1={DUCK_EDITOR.height - DUCK_EDITOR.margin}
          y2={DUCK_EDITOR.height - DUCK_EDITOR.margin}
        />
        <polyline className="duck-curve-line" points={line} />
        {points.map((point) => {
          const at = duckEditorPosition(point.frame, point.db, scale);
          return (
            <circle
              key={point.index}
              className="duck-curve-point"
              data-index={point.index}
              cx={at.x}
              cy={at.y}
              r={point.index === selected ? 7 : 5}
              tabIndex={disabled ? -1 : 0}
              aria-selected={point.index === selected}
              onFocus={() => setSelected(point.index)}
              onPointerDown={(event) => pointerDown(event, point.index)}
              onKeyDown={(event) => keyDown(event, point.index)}
            />
          );
        })}
      </svg>
      <div className="duck-curve-axis">
        <span>0 秒</span>
        <span>{(length / seconds).toFixed(2)} 秒</span>
      </div>
      <label className="audio-studio-field">
        <span>控制點</span>
        <select value={chosen ? String(chosen.index) : ''} disabled={disabled} onChange={(event) => setSelected(Number(event.target.value))}>
          {chosen ? null : <option value="">—</option>}
          {points.map((point) => (
            <option key={point.index} value={String(point.index)}>
              {(point.frame / seconds).toFixed(2)} 秒 · {point.db.toFixed(1)} dB
            </option>
          ))}
        </select>
      </label>
      {chosen ? (
        <PointFields
          key={`${chosen.index}:${chosen.frame}:${chosen.db}`}
          frame={chosen.frame}
          db={chosen.db}
          fps={seconds}
          disabled={disabled}
          onCommit={(frame, db) => store(moveDuckPoint(plugin, clip, chosen.index, frame, db))}
        />
      ) : null}
      <div className="audio-studio-actions">
        <button type="button" disabled={disabled || !chosen || shown.points.length <= 2} onClick={() => chosen && store(removeDuckPoint(plugin, chosen.index))}>
          移除控制點
        </button>
        <button type="button" disabled={disabled} onClick={() => store(addDuckPoint(plugin, clip, length / 2, -12))}>
          在中間新增控制點
        </button>
      </div>
    </div>
  );
}

function PointFields({
  frame,
  db,
  fps,
  disabled,
  onCommit,
}: {
  readonly frame: number;
  readonly db: number;
  readonly fps: number;
  readonly disabled: boolean;
  readonly onCommit: (frame: number, db: number) => void;
}) {
  const [time, setTime] = useState(String(Number((frame / fps).toFixed(3))));
  const [level, setLevel] = useState(String(Number(db.toFixed(1))));
  const commit = () => {
    const nextTime = Number(time);
    const nextDb = Number(level);
    if (time.trim() === '' || level.trim() === '' || !Number.isFinite(nextTime) || !Number.isFinite(nextDb)) return;
    onCommit(nextTime * fps, Math.min(0, Math.max(-60, nextDb)));
  };
  return (
    <div className="duck-curve-fields">
      <label className="audio-studio-field">
        <span>片段內時間（秒）</span>
        <input type="number" step={1 / fps} value={time} disabled={disabled} onChange={(event) => setTime(event.target.value)} onBlur={commit} />
      </label>
      <label className="audio-studio-field">
        <span>音量（dB）</span>
        <input type="number" min={-60} max={0} step={0.5} value={level} disabled={disabled} onChange={(event) => setLevel(event.target.value)} onBlur={commit} />
      </label>
    </div>
  );
}
