import { describe, expect, it } from 'vitest';
import {
  clampZoom,
  fitZoom,
  followPlayheadScroll,
  frameToPixel,
  stepZoom,
  timelineContentWidth,
  timelineDurationFrames,
  visibleFrameWindow,
  zoomAnchorScroll,
} from './geometry.ts';
import { chooseRulerSteps, formatRulerTime, rulerTickFrames, rulerTicks, rulerTickSpan } from './ruler.ts';

describe('drawn length and content width', () => {
  it.each([
    ['empty sequence, 1000 px view at 96 px/s and 30 fps shows 290 frames', 0, 30, 96, 1000, 290],
    ['before the view is measured the floor is 30 seconds', 0, 30, 96, 0, 900],
    ['a long sequence before measuring keeps its end', 2000, 30, 96, 0, 2000],
    ['a measured view adds a tail of at least 30 % of a screen', 2000, 30, 96, 1000, 2000 + 145],
    ['non-finite inputs fall back instead of giving NaN', Number.NaN, Number.NaN, Number.NaN, 0, 30],
  ])('%s', (_name, end, fps, zoom, view, want) => {
    expect(timelineDurationFrames(end, fps, zoom, view)).toBe(want);
  });

  it('content is at least 360 px and at least the view, else seconds × zoom + 72', () => {
    expect(timelineContentWidth(30, 30, 96)).toBe(360);
    expect(timelineContentWidth(30, 30, 96, 1000)).toBe(1000);
    expect(timelineContentWidth(3000, 30, 96, 1000)).toBe(9672);
  });

  it('maps the playhead frame to a pixel of the lane area, clamped to the drawn length', () => {
    expect(frameToPixel(150, 300, 1097, 96)).toBe(500);
    expect(frameToPixel(-5, 300, 1097, 96)).toBe(0);
    expect(frameToPixel(900, 300, 1097, 96)).toBe(1000);
  });
});

describe('visible window', () => {
  it('reaches a screen beyond either side and moves in steps of an eighth of a screen', () => {
    // 30 fps, 96 px/s: 3.2 px per frame over a content of 9672 px for 3000 frames; a 1000 px view
    // shows 312.5 frames, so a step is 40 frames (never under a second of frames).
    expect(visibleFrameWindow(0, 1000, 9672, 3000, 30)).toEqual({ start: 0, end: 640 });
    // Frames 2165..2500 on screen: the window starts a screen before and ends a screen after.
    const window = visibleFrameWindow(7000, 1000, 9672, 3000, 30);
    expect(window).toEqual({ start: 1840, end: 2840 });
    expect(window.start).toBeLessThanOrEqual(2165 - 312.5);
    expect(window.end).toBeGreaterThanOrEqual(2500 + 312.5);
    // Scrolling less than a step keeps the window; a step further moves it by one step.
    expect(visibleFrameWindow(7010, 1000, 9672, 3000, 30)).toEqual(window);
    expect(visibleFrameWindow(7128, 1000, 9672, 3000, 30)).toEqual({ start: 1880, end: 2880 });
    // Zoomed far in, a step is still a second of frames.
    expect(visibleFrameWindow(24000, 1000, 96072, 3000, 30)).toEqual({ start: 480, end: 1050 });
  });

  it('covers everything until the sizes are known', () => {
    expect(visibleFrameWindow(0, 0, 9672, 3000, 30)).toEqual({ start: 0, end: Number.MAX_SAFE_INTEGER });
  });
});

describe('zoom', () => {
  it.each([
    ['zoom in from 240 stays at 240', () => stepZoom(240, 'in'), 240],
    ['zoom out from 0.05 stays at 0.05', () => stepZoom(0.05, 'out'), 0.05],
    ['a step multiplies by 1.125, three decimals', () => stepZoom(96, 'in'), 108],
    ['clamp keeps 0.05..240', () => clampZoom(0.01), 0.05],
    ['non-finite clamps to the floor', () => clampZoom(Number.NaN), 0.05],
    ['fitting a very long sequence goes down to 0.01', () => fitZoom(0, 30 * 3600 * 100, 30, 1200), 0.01],
    ['fitting 10 s into 1140 px', () => fitZoom(0, 300, 30, 1140), 100],
  ])('%s', (_name, run, want) => {
    expect(run()).toBeCloseTo(want, 9);
  });

  it('keeps the anchor on screen where it was, and centres an anchor that was off screen', () => {
    // Anchor at frame 150 of 300 over 1000 px: 500 px, on screen at 400 with scroll 100.
    expect(zoomAnchorScroll(150, 300, 1000, 2000, 100, 800)).toBe(600);
    // The same anchor with scroll 600 is off screen (−100): it lands in the middle of the view.
    expect(zoomAnchorScroll(150, 300, 1000, 2000, 600, 800)).toBe(600);
    expect(zoomAnchorScroll(0, 300, 1000, 2000, 0, 800)).toBe(0);
  });

  it('follows the playhead only when it leaves the margins', () => {
    // 1000 px view: margin max(24, min(96, 333)) = 96.
    expect(followPlayheadScroll(375, 1000, 4000, 1000, 1000)).toBeNull(); // x 1500: well inside
    expect(followPlayheadScroll(476, 1000, 4000, 1000, 1000)).toBeNull(); // x 1904: right on the margin
    expect(followPlayheadScroll(720, 1000, 4000, 1000, 1000)).toBe(2380); // x 2880: past the right margin
    expect(followPlayheadScroll(0, 1000, 4000, 1000, 1000)).toBe(0);
    expect(followPlayheadScroll(500, 1000, 900, 0, 1000)).toBeNull(); // nothing to scroll
  });
});

describe('ruler', () => {
  it.each([
    ['30 fps at 96 px/s: one second, minor 3', 3.2, 30, { majorFrames: 30, minorFrames: 3, showFrames: false }],
    ['12 fps picks 10 before the half second 6 when both reach 72 px', 12, 12, { majorFrames: 10, minorFrames: 1, showFrames: true }],
    ['too small for any step: one hour', 0.00001, 30, { majorFrames: 108000, minorFrames: 0, showFrames: false }],
    ['one frame wider than 72 px: major 1, minor 0, frames shown', 100, 30, { majorFrames: 1, minorFrames: 0, showFrames: true }],
  ])('%s', (_name, pixelsPerFrame, fps, want) => {
    expect(chooseRulerSteps(pixelsPerFrame, fps)).toEqual(want);
  });

  it('formats ruler time as MM:SS, H:MM:SS and with frames', () => {
    expect(formatRulerTime(95, 30, true)).toBe('00:03:05');
    expect(formatRulerTime(60, 30, false)).toBe('00:02');
    expect(formatRulerTime(30 * 3723, 30, false)).toBe('1:02:03');
  });

  it('lists at most 400 ticks from the step before the first frame', () => {
    expect(rulerTickFrames(45, 120, 30)).toEqual([30, 60, 90, 120]);
    expect(rulerTickFrames(0, 1e9, 1)).toHaveLength(400);
  });

  it('makes ticks for the screen band and a screen either side, so a scroll inside the band keeps them', () => {
    expect(rulerTickSpan(0, 1000)).toEqual({ scrollLeft: 0, width: 2000 });
    expect(rulerTickSpan(999, 1000)).toEqual({ scrollLeft: 0, width: 2000 });
    expect(rulerTickSpan(2500, 1000)).toEqual({ scrollLeft: 1000, width: 3000 });
    expect(rulerTickSpan(2999, 1000)).toEqual({ scrollLeft: 1000, width: 3000 });
    // Whatever the scroll inside the band, the shown part (scroll .. scroll + view) lies inside the span.
    for (const scroll of [2000, 2400, 2999]) {
      const span = rulerTickSpan(scroll, 1000);
      expect(span.scrollLeft).toBeLessThanOrEqual(scroll);
      expect(span.scrollLeft + span.width).toBeGreaterThanOrEqual(scroll + 1000);
    }
  });

  it('labels seconds or timecode, and drops labels within 78 px of the sequence end', () => {
    // 3.2 px per frame: content 3000 frames × 3.2 + 97 px.
    const base = { durationFrames: 3000, fps: 30, contentWidth: 9697, labelWidth: 96, scrollLeft: 0, viewWidth: 200 };
    const seconds = rulerTicks({ ...base, sequenceEndFrame: 0, mode: 'seconds' });
    expect(seconds.ticks.slice(0, 3).map((tick) => tick.label)).toEqual(['0秒', '1秒', '2秒']);
    const timecode = rulerTicks({ ...base, sequenceEndFrame: 0, mode: 'timecode' });
    expect(timecode.ticks.slice(1, 3).map((tick) => tick.label)).toEqual(['00:01', '00:02']);
    // The tick at 60 is 24 frames = 76.8 px from an end at 84 (hidden); at 85 it is 25 frames = 80 px.
    expect(rulerTicks({ ...base, sequenceEndFrame: 84, mode: 'seconds' }).ticks.find((tick) => tick.frame === 60)?.label).toBeNull();
    expect(rulerTicks({ ...base, sequenceEndFrame: 85, mode: 'seconds' }).ticks.find((tick) => tick.frame === 60)?.label).toBe('2秒');
  });
});
