// The ruler strip above the tracks: ticks and labels of the part on screen, the sequence end mark,
// the playhead line and label, and the current-time readout that toggles the time display mode.
import { memo, useEffect, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { frameToPixel } from './model/geometry.ts';
import { formatSeconds } from '../../../../project/ui/model/timeDisplay.ts';
import { formatRulerTime, rulerTicks, rulerTickSpan } from './model/ruler.ts';
import { formatTimelineTime, timeDisplayPreference, useTimeDisplayMode } from '../../../../project/ui/state/useTimeDisplay.ts';

export interface TimelineRulerProps {
  readonly scrubbing: boolean;
  readonly onMouseDown: (event: ReactMouseEvent<HTMLDivElement>) => void;
  readonly onMouseMove: (event: ReactMouseEvent<HTMLDivElement>) => void;
  readonly onMouseUp: (event: ReactMouseEvent<HTMLDivElement>) => void;
  readonly durationFrames: number;
  readonly sequenceEndFrame: number;
  readonly playheadFrame?: number;
  readonly fps?: number;
  readonly contentWidthPx?: number;
  readonly labelWidthPx?: number;
  readonly scrollElement: HTMLElement | null;
}

const UNMEASURED_WIDTH = 1600;

/** The part of the scale the ticks are made for, read at most once per animation frame. */
function useScrollView(element: HTMLElement | null): { scrollLeft: number; width: number } {
  const [view, setView] = useState({ scrollLeft: 0, width: 2 * UNMEASURED_WIDTH });
  useEffect(() => {
    if (!element) return;
    let frame = 0;
    const read = () => {
      frame = 0;
      const next = rulerTickSpan(element.scrollLeft, element.clientWidth || UNMEASURED_WIDTH);
      setView((old) => (old.scrollLeft === next.scrollLeft && old.width === next.width ? old : next));
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(read);
    };
    read();
    element.addEventListener('scroll', schedule, { passive: true });
    window.addEventListener('resize', schedule);
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      element.removeEventListener('scroll', schedule);
      window.removeEventListener('resize', schedule);
    };
  }, [element]);
  return view;
}

export const TimelineRuler = memo(function TimelineRuler({
  scrubbing,
  onMouseDown,
  onMouseMove,
  onMouseUp,
  durationFrames,
  sequenceEndFrame,
  playheadFrame = 0,
  fps = 30,
  contentWidthPx = 0,
  labelWidthPx = 96,
  scrollElement,
}: TimelineRulerProps) {
  const mode = useTimeDisplayMode();
  const view = useScrollView(scrollElement);
  const { steps, pixelsPerFrame, ticks } = rulerTicks({
    durationFrames,
    sequenceEndFrame,
    fps,
    contentWidth: contentWidthPx,
    labelWidth: labelWidthPx,
    scrollLeft: view.scrollLeft,
    viewWidth: view.width,
    mode,
  });
  const d = Math.max(1, durationFrames);
  const playhead = Math.round(Math.max(0, playheadFrame));
  const playheadX = frameToPixel(playheadFrame, d, contentWidthPx, labelWidthPx);
  const playheadLabel = mode === 'timecode' ? formatRulerTime(playhead, fps, true) : formatSeconds(playhead, fps, 2, true);
  const minorSpacing = steps.minorFrames * pixelsPerFrame;
  const readoutTitle = mode === 'timecode' ? '以時間碼顯示 時:分:秒:格（點一下改成秒）' : '以秒顯示（點一下改成時間碼）';

  return (
    <div
      className={`timeline-ruler${scrubbing ? ' is-scrubbing' : ''}`}
      aria-label="時間軸尺規"
      data-major-frames={steps.majorFrames}
      data-minor-frames={steps.minorFrames}
      onMouseDown={onMouseDown}
      onMouseMove={onMouseMove}
      onMouseUp={onMouseUp}
    >
      <button
        type="button"
        className="timeline-ruler-readout"
        aria-label="播放頭時間（點一下切換秒／時間碼）"
        title={readoutTitle}
        data-time-mode={mode}
        onMouseDown={(event) => {
          event.stopPropagation();
          timeDisplayPreference().toggle();
        }}
      >
        {formatTimelineTime(playhead, fps, mode, 2, true)}
      </button>
      <div
        className="timeline-ruler-scale"
        data-duration-frames={d}
        style={{
          left: labelWidthPx + 1,
          backgroundSize: minorSpacing > 0 ? `${minorSpacing}px 6px` : undefined,
          backgroundImage: minorSpacing > 0 ? undefined : 'none',
        }}
      >
        {ticks.map((tick) => (
          <span key={tick.frame} className="timeline-ruler-tick" style={{ left: `${tick.percent}%` }} data-frame={tick.frame}>
            {tick.label !== null && <span className="timeline-ruler-label">{tick.label}</span>}
          </span>
        ))}
        {sequenceEndFrame > 0 && (
          <span className="timeline-ruler-end" style={{ left: `${(sequenceEndFrame / d) * 100}%` }} title="片尾">
            總長 {formatTimelineTime(sequenceEndFrame, fps, mode)}
          </span>
        )}
        <span className={`timeline-ruler-playhead${playheadFrame >= d ? ' at-end' : ''}`} style={{ left: playheadX }}>
          <span className="timeline-ruler-playhead-label">{playheadLabel}</span>
        </span>
      </div>
    </div>
  );
});
