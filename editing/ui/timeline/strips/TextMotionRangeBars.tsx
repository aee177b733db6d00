// The spans of a title's enter and exit animations, drawn as bars over its block on the lane: the
// body moves a span, the ends change where it starts or stops, with the mouse (committed once on
// release, Escape cancels) or the arrow keys (a frame, ten with Shift). Locked tracks change nothing.
import { memo, useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type MouseEvent as ReactMouseEvent } from 'react';
import {
  moveTextMotionRange,
  motionSpan,
  TEXT_MOTION_TRACKS,
  textMotionRange,
  writeTextMotionRange,
  type TextMotionTrack,
} from '../../inspector/model/textMotionRange.ts';
import { suppressClickAfterDrag } from '../rolling/dragClickSuppression.ts';
import type { Clip } from '../ops/types.ts';
import { useClipStrips } from './ClipStripContext.tsx';

export interface TextMotionRangeBarsProps {
  readonly clip: Clip;
  readonly fps: number;
  /** Where the clip sits on the track, as CSS lengths over the track. */
  readonly left: string;
  readonly width: string;
  readonly locked: boolean;
}

type Edge = 'start' | 'end' | 'move';

const secondsText = (frame: number, fps: number): string => (frame / fps).toFixed(2);

export const TextMotionRangeBars = memo(function TextMotionRangeBars({ clip, fps, left, width, locked }: TextMotionRangeBarsProps) {
  const strips = useClipStrips();
  const ref = useRef<HTMLSpanElement>(null);
  const [preview, setPreview] = useState<Clip | null>(null);
  const latest = useRef({ clip, strips });
  latest.current = { clip, strips };
  const stopDrag = useRef<() => void>(() => undefined);
  useEffect(() => () => stopDrag.current(), []);
  if (typeof clip.text !== 'string') return null;
  const shown = preview ?? clip;
  const span = motionSpan(shown);
  const bars = TEXT_MOTION_TRACKS.flatMap(({ track, label }) => {
    const range = textMotionRange(shown, track, fps);
    return range ? [{ track, label, range }] : [];
  });
  if (bars.length === 0) return null;

  const startDrag = (event: ReactMouseEvent<HTMLElement>, track: TextMotionTrack, edge: Edge) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    if (locked) return;
    event.currentTarget.focus({ preventScroll: true });
    const from = latest.current.clip;
    const range = textMotionRange(from, track, fps);
    const stripWidth = ref.current?.getBoundingClientRect().width ?? 0;
    if (!range || !(stripWidth > 0)) return;
    stopDrag.current();
    const total = motionSpan(from);
    const startX = event.clientX;
    let changed: Clip | null = null;
    const move = (moveEvent: MouseEvent) => {
      const moved = moveTextMotionRange(range, edge, ((moveEvent.clientX - startX) / stripWidth) * total, total);
      changed = moved.start === range.start && moved.end === range.end ? null : writeTextMotionRange(from, track, moved, fps);
      setPreview(changed);
    };
    const end = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', release);
      window.removeEventListener('keydown', escape, true);
      window.removeEventListener('blur', end);
      stopDrag.current = () => undefined;
      setPreview(null);
    };
    const release = () => {
      end();
      if (changed) {
        suppressClickAfterDrag(window);
        latest.current.strips.replaceClip(changed);
      }
    };
    const escape = (keyEvent: KeyboardEvent) => {
      if (keyEvent.key !== 'Escape') return;
      keyEvent.preventDefault();
      keyEvent.stopImmediatePropagation();
      end();
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', release);
    window.addEventListener('keydown', escape, true);
    window.addEventListener('blur', end);
    stopDrag.current = end;
  };

  const onKeyDown = (event: ReactKeyboardEvent<HTMLElement>, track: TextMotionTrack, edge: Edge) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    event.preventDefault();
    event.stopPropagation();
    if (locked) return;
    const current = latest.current.clip;
    const range = textMotionRange(current, track, fps);
    if (!range) return;
    const step = (event.key === 'ArrowLeft' ? -1 : 1) * (event.shiftKey ? 10 : 1);
    strips.replaceClip(writeTextMotionRange(current, track, moveTextMotionRange(range, edge, step, motionSpan(current)), fps));
  };
  const swallow = (event: ReactMouseEvent) => event.stopPropagation();
  const focusable = locked ? -1 : 0;

  return (
    <span ref={ref} className={`text-motion-bars${preview ? ' is-dragging' : ''}`} style={{ left, width }} data-motion-clip-id={clip.id}>
      {bars.map(({ track, label, range }, index) => {
        const handle = (edge: 'start' | 'end') => {
          const frame = edge === 'start' ? range.start : range.end;
          const name = `${label}動畫${edge === 'start' ? '入點' : '出點'} · ${secondsText(frame, fps)} 秒（第 ${frame} 格）`;
          return (
            <span
              role="button"
              tabIndex={focusable}
              className={`text-motion-handle is-${edge}`}
              aria-label={name}
              title={locked ? name : `${name}；拖曳或方向鍵調整`}
              onMouseDown={(event) => startDrag(event, track, edge)}
              onKeyDown={(event) => onKeyDown(event, track, edge)}
              onClick={swallow}
              onDoubleClick={swallow}
            />
          );
        };
        return (
          <span
            key={track}
            className={`text-motion-bar is-${track}${locked ? ' is-locked' : ''}`}
            style={{ left: `${(range.start / span) * 100}%`, width: `${((range.end - range.start) / span) * 100}%`, top: `${index * 9}px` }}
            title={`${label} · ${secondsText(range.start, fps)}–${secondsText(range.end, fps)} 秒；拖中間移動、拖兩端改長度`}
            data-motion-track={track}
            data-range-start={range.start}
            data-range-end={range.end}
          >
            {handle('start')}
            <span
              role="button"
              tabIndex={focusable}
              className="text-motion-body"
              aria-label={`${label}動畫範圍`}
              onMouseDown={(event) => startDrag(event, track, 'move')}
              onKeyDown={(event) => onKeyDown(event, track, 'move')}
              onClick={swallow}
              onDoubleClick={swallow}
            >
              {label}
            </span>
            {handle('end')}
          </span>
        );
      })}
    </span>
  );
});
