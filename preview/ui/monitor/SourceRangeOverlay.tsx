// The source range strip under the source viewer: the part outside In/Out dimmed, the range filled,
// the playhead, and handles. Dragging a handle moves In or Out, dragging the fill slides the range and
// turns into a drag to the timeline when the pointer goes down, a press on the blank part scrubs.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { dragInHandle, dragOutHandle, fillDragLeavesForTimeline, frameAtPosition, isClick, rangeDragReadout, slideRange, type SourceRange } from './monitorModel';

export interface SourceRangeOverlayProps {
  readonly range: SourceRange;
  readonly frame: number;
  readonly length: number;
  readonly fps: number;
  readonly timecode: (frame: number) => string;
  readonly onRangeChange: (range: SourceRange) => void;
  readonly onFrameChange: (frame: number) => void;
  /** The pointer left the fill downwards: the range is dragged to the timeline from here. */
  readonly onDragToTimeline: () => void;
}

type Grip = 'in' | 'out' | 'fill' | 'blank';

interface Press {
  readonly grip: Grip;
  readonly x: number;
  readonly y: number;
  readonly range: SourceRange;
  moved: boolean;
}

const percent = (frame: number, length: number) => `${(100 * Math.min(length, Math.max(0, frame))) / Math.max(1, length)}%`;

export function SourceRangeOverlay({ range, frame, length, fps, timecode, onRangeChange, onFrameChange, onDragToTimeline }: SourceRangeOverlayProps) {
  const strip = useRef<HTMLDivElement>(null);
  const press = useRef<Press | null>(null);
  const [readout, setReadout] = useState<string | null>(null);

  const frameAt = (clientX: number) => {
    const box = strip.current?.getBoundingClientRect();
    return box ? frameAtPosition(clientX - box.left, box.width, length) : 0;
  };
  const framesPerPixel = () => length / Math.max(1, strip.current?.getBoundingClientRect().width ?? 1);

  const down = (grip: Grip) => (event: ReactPointerEvent) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.preventDefault();
    (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
    press.current = { grip, x: event.clientX, y: event.clientY, range, moved: false };
    if (grip === 'blank') onFrameChange(frameAt(event.clientX));
  };

  const move = (event: ReactPointerEvent) => {
    const held = press.current;
    if (!held) return;
    const dx = event.clientX - held.x;
    const dy = event.clientY - held.y;
    if (!held.moved && isClick(dx, dy)) return;
    held.moved = true;
    if (held.grip === 'blank') {
      onFrameChange(frameAt(event.clientX));
      return;
    }
    if (held.grip === 'fill' && fillDragLeavesForTimeline(dx, dy)) {
      press.current = null;
      setReadout(null);
      onDragToTimeline();
      return;
    }
    let next: SourceRange;
    if (held.grip === 'in') next = dragInHandle(held.range, frameAt(event.clientX));
    else if (held.grip === 'out') next = dragOutHandle(held.range, frameAt(event.clientX), length);
    else next = slideRange(held.range, dx * framesPerPixel(), length);
    setReadout(rangeDragReadout(next, fps, timecode));
    onRangeChange(next);
    if (held.grip === 'in') onFrameChange(next.inFrame);
    else if (held.grip === 'out') onFrameChange(Math.max(0, next.outFrame - 1));
  };

  const up = () => {
    press.current = null;
    setReadout(null);
  };

  const playheadShare = frame / Math.max(1, length);
  return (
    <div
      className="source-range"
      ref={strip}
      title="拖兩端改 In／Out；拖中間左右移動整段、往下拖放到時間軸；點空白處跳到那一格"
      onPointerDown={down('blank')}
      onPointerMove={move}
      onPointerUp={up}
      onPointerCancel={up}
    >
      <div className="source-range-dim" style={{ left: 0, width: percent(range.inFrame, length) }} />
      <div className="source-range-dim" style={{ left: percent(range.outFrame, length), right: 0 }} />
      <div
        className="source-range-fill"
        data-testid="source-range-fill"
        style={{ left: percent(range.inFrame, length), width: percent(range.outFrame - range.inFrame, length) }}
        onPointerDown={down('fill')}
      >
        <div
          className="source-range-progress"
          style={{ width: `${Math.min(100, Math.max(0, (100 * (frame - range.inFrame)) / Math.max(1, range.outFrame - range.inFrame)))}%` }}
        />
      </div>
      <div
        className="source-range-handle is-in"
        style={{ left: percent(range.inFrame, length) }}
        title={`In ${timecode(range.inFrame)}（拖曳調整）`}
        onPointerDown={down('in')}
      />
      <div
        className="source-range-handle is-out"
        style={{ left: percent(range.outFrame, length) }}
        title={`Out ${timecode(range.outFrame)}（拖曳調整）`}
        onPointerDown={down('out')}
      />
      <div className="source-range-playhead" style={{ left: percent(frame, length) }} />
      <span className={playheadShare > 0.82 ? 'source-range-time is-flipped' : 'source-range-time'} style={{ left: percent(frame, length) }}>
        {timecode(frame)}
      </span>
      {readout && <span className="source-range-readout">{readout}</span>}
    </div>
  );
}
