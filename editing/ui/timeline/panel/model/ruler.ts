// The ruler above the tracks: which tick spacing reads well at a zoom, the time labels, and the
// labelled ticks of the part that is on screen.
import { formatSeconds, type TimeDisplayMode } from '../../../../../project/ui/model/timeDisplay.ts';

export const MIN_LABEL_SPACING_PX = 72;
export const MIN_MINOR_SPACING_PX = 6;
/** A label closer than this to the sequence end mark gives way to it. */
export const END_MARK_CLEARANCE_PX = 78;
const SECOND_MULTIPLES = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600];

export interface RulerSteps {
  readonly majorFrames: number;
  readonly minorFrames: number;
  readonly showFrames: boolean;
}

export function chooseRulerSteps(pixelsPerFrame: number, fps: number): RulerSteps {
  const rate = Math.max(1, Math.round(fps));
  const p = Math.max(0.0001, pixelsPerFrame);
  const candidates = [1, 2, 5, 10].filter((frames) => frames < rate);
  if (rate % 2 === 0) candidates.push(rate / 2);
  for (const seconds of SECOND_MULTIPLES) candidates.push(rate * seconds);
  const majorFrames = candidates.find((frames) => frames * p >= MIN_LABEL_SPACING_PX) ?? candidates[candidates.length - 1];
  const minorFrames =
    [majorFrames / 10, majorFrames / 5, majorFrames / 2].find((frames) => Number.isInteger(frames) && frames >= 1 && frames * p >= MIN_MINOR_SPACING_PX) ?? 0;
  return { majorFrames, minorFrames, showFrames: majorFrames < rate };
}

const two = (value: number): string => String(value).padStart(2, '0');

/** MM:SS or H:MM:SS, with ":FF" when frames are shown. */
export function formatRulerTime(frames: number, fps: number, showFrames: boolean): string {
  const rate = Math.max(1, Math.round(fps));
  const seconds = Math.floor(frames / rate);
  const rest = Math.round(frames - seconds * rate);
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  const clock = h > 0 ? `${h}:${two(m)}:${two(s)}` : `${two(m)}:${two(s)}`;
  return showFrames ? `${clock}:${two(rest)}` : clock;
}

export function rulerTickFrames(firstFrame: number, lastFrame: number, step: number, maxTicks = 400): number[] {
  const ticks: number[] = [];
  if (!(step > 0)) return ticks;
  for (let frame = Math.max(0, Math.floor(firstFrame / step) * step); frame <= lastFrame && ticks.length < maxTicks; frame += step) ticks.push(frame);
  return ticks;
}

/**
 * The part of the scale the ticks are made for: the screen's band (the scroll position in whole
 * screen widths) and a screen width on either side. The scale scrolls with the lanes, so a scroll
 * within one band shows ticks already drawn: the ruler is drawn again about once a screen width,
 * not on every frame of a scroll.
 */
export function rulerTickSpan(scrollLeft: number, width: number): { readonly scrollLeft: number; readonly width: number } {
  const band = Math.floor(Math.max(0, scrollLeft) / Math.max(1, width));
  return { scrollLeft: Math.max(0, (band - 1) * width), width: band === 0 ? 2 * width : 3 * width };
}

export interface RulerTick {
  readonly frame: number;
  /** Percent of the scale. */
  readonly percent: number;
  readonly label: string | null;
}

export interface RulerTickInput {
  readonly durationFrames: number;
  readonly sequenceEndFrame: number;
  readonly fps: number;
  readonly contentWidth: number;
  readonly labelWidth: number;
  readonly scrollLeft: number;
  readonly viewWidth: number;
  readonly mode: TimeDisplayMode;
}

/** The ticks of the visible part of the ruler with their labels. */
export function rulerTicks(input: RulerTickInput): { readonly steps: RulerSteps; readonly pixelsPerFrame: number; readonly ticks: readonly RulerTick[] } {
  const d = Math.max(1, input.durationFrames);
  const p = Math.max(1, input.contentWidth - input.labelWidth - 1) / d;
  const steps = chooseRulerSteps(p, input.fps);
  if (input.durationFrames === 0) return { steps, pixelsPerFrame: p, ticks: [] };
  const first = Math.max(0, (input.scrollLeft - input.labelWidth) / p - steps.majorFrames);
  const last = Math.min(d, (input.scrollLeft + input.viewWidth) / p + steps.majorFrames);
  const ticks = rulerTickFrames(first, last, steps.majorFrames).map((frame) => {
    const nearEnd = input.sequenceEndFrame > 0 && Math.abs(frame - input.sequenceEndFrame) * p < END_MARK_CLEARANCE_PX;
    const label = nearEnd
      ? null
      : input.mode === 'timecode'
        ? formatRulerTime(frame, input.fps, steps.showFrames)
        : formatSeconds(frame, input.fps, steps.showFrames ? 2 : 0);
    return { frame, percent: (frame / d) * 100, label };
  });
  return { steps, pixelsPerFrame: p, ticks };
}
