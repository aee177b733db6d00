import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument } from '../../../project/ui/model/document.ts';
import {
  clampPlaybackRate,
  clampRound,
  clampToLastFrame,
  clipSourceFrameAt,
  effectivePlaybackRate,
  frameSettleTolerance,
  framesToSeconds,
  indexAtPointer,
  isAtOrBeforeEnd,
  isBeforeEnd,
  isOffBy,
  isShowingTime,
  playbackFrameAt,
  playbackTickMs,
  restartIfAtEnd,
  sourceRangeBar,
  timelineEndFrame,
  wrapFrame,
} from './playbackTiming.ts';

describe('drift tolerances', () => {
  it.each([
    [1.0, 1.034, undefined, false],
    [1.0, 1.036, undefined, true],
    [Number.NaN, 1, undefined, false],
    [1, Number.POSITIVE_INFINITY, undefined, false],
    [1, 1.2, Number.NaN, true],
    [1, 1.0001, -1, true],
    [1, 1.2, 0.3, false],
  ])('isOffBy(%s, %s, %s) is %s', (a, b, tolerance, want) => {
    expect(isOffBy(a, b, tolerance)).toBe(want);
  });

  it.each([
    [25, 0.018],
    [60, 0.012],
    [30, 0.015],
    [0, 0.45],
  ])('settles within %s fps at %s s', (fps, want) => {
    expect(frameSettleTolerance(fps)).toBeCloseTo(want, 6);
  });

  it('counts a frame as shown only when settled, painted and within the tolerance', () => {
    const video = { seeking: false, readyState: 2, currentTime: 1.01, videoWidth: 16, videoHeight: 9 };
    expect(isShowingTime(video, 1, 30)).toBe(true);
    expect(isShowingTime({ ...video, currentTime: 1.02 }, 1, 30)).toBe(false);
    expect(isShowingTime({ ...video, seeking: true }, 1, 30)).toBe(false);
    expect(isShowingTime({ ...video, readyState: 1 }, 1, 30)).toBe(false);
    expect(isShowingTime({ ...video, videoWidth: 0 }, 1, 30)).toBe(false);
  });

  it('turns frames into seconds, negative and broken frames as 0 and a missing fps as 30', () => {
    expect([framesToSeconds(45, 30), framesToSeconds(-3, 30), framesToSeconds(Number.NaN, 30), framesToSeconds(30, 0)]).toEqual([1.5, 0, 0, 1]);
  });
});

describe('playback clock', () => {
  const clock = { durationFrames: 300, fps: 30, startFrame: 10, startedAtMs: 1000, timestampMs: 2000 };
  it.each([
    [1, 40],
    [8, 130],
    [4, 130],
    [0, 40],
    [-2, 70],
    [0.1, 17],
  ])('at rate %s one second on shows frame %s', (playbackRate, want) => {
    expect(playbackFrameAt({ ...clock, playbackRate })).toBe(want);
  });

  it('never passes the duration and never runs before its start', () => {
    expect(playbackFrameAt({ ...clock, playbackRate: 1, timestampMs: 60_000 })).toBe(300);
    expect(playbackFrameAt({ ...clock, playbackRate: 1, timestampMs: 0 })).toBe(10);
  });

  it.each([
    [10, 33],
    [30, 17],
    [120, 8],
    [0, 17],
  ])('ticks at %s fps every %s ms', (fps, want) => {
    expect(playbackTickMs(fps)).toBe(want);
  });

  it('keeps rates within 0.25..4 in size', () => {
    expect([clampPlaybackRate(-8), clampPlaybackRate(0.1), clampPlaybackRate(Number.NaN), clampPlaybackRate(2)]).toEqual([4, 0.25, 1, 2]);
  });

  it('takes the element rate when the element plays faster', () => {
    expect(effectivePlaybackRate(null, 1)).toBe(1);
    expect(effectivePlaybackRate({ paused: true, playbackRate: 2 }, 1)).toBe(1);
    expect(effectivePlaybackRate({ paused: false, playbackRate: -2 }, 1)).toBe(2);
  });
});

describe('clip and timeline frames', () => {
  const project = normalizeProjectDocument({
    fps: 30,
    assets: [{ id: 'a', type: 'video', durationFrames: 600 }],
    clips: [
      { id: 'c1', assetId: 'a', timelineStartFrame: 0, sourceInFrame: 100, sourceOutFrame: 160, speed: 2 },
      { id: 'c2', assetId: 'a', timelineStartFrame: 30, sourceInFrame: 0, sourceOutFrame: 90 },
    ],
  });

  it('spreads a sped-up clip over its timeline length', () => {
    const clip = project.clips[0];
    expect([clipSourceFrameAt(clip, 0), clipSourceFrameAt(clip, 15), clipSourceFrameAt(clip, 29), clipSourceFrameAt(clip, 400), clipSourceFrameAt(clip, -5)]).toEqual([
      100, 130, 158, 160, 100,
    ]);
  });

  it('ends the timeline at the largest clip end, 0 without clips', () => {
    expect(timelineEndFrame(project)).toBe(120);
    expect(timelineEndFrame({ clips: [] })).toBe(0);
  });

  it.each([
    ['before end', isBeforeEnd(119, 120), true],
    ['at end is not before', isBeforeEnd(120, 120), false],
    ['at end is at or before', isAtOrBeforeEnd(120, 120), true],
    ['no total', isAtOrBeforeEnd(0, 0), false],
    ['negatives count as 0', isBeforeEnd(-4, 1), true],
  ])('%s', (_name, got, want) => {
    expect(got).toBe(want);
  });

  it.each([
    [clampToLastFrame(120, 120), 119],
    [clampToLastFrame(50, 120), 50],
    [clampToLastFrame(5, 0), 5],
    [restartIfAtEnd(120, 120), 0],
    [restartIfAtEnd(119.6, 200), 120],
    [restartIfAtEnd(3, 0), 0],
    [wrapFrame(3, 0), 0],
    [wrapFrame(0.4, 0), 0],
    [wrapFrame(50, 120), 50],
    [clampRound(Number.NaN, 2, 9), 2],
    [clampRound(7.6, 2, 9), 8],
    [clampRound(70, 2, 9), 9],
  ])('frame helper gives %s (want %s)', (got, want) => {
    expect(got).toBe(want);
  });

  it('places the source range and the playhead on the bar', () => {
    expect(sourceRangeBar(25, 75, 50, 100)).toEqual({ leftPercent: 25, widthPercent: 50, playheadPercent: 50 });
    expect(sourceRangeBar(150, 20, 500, 100)).toEqual({ leftPercent: 99, widthPercent: 1, playheadPercent: 100 });
  });

  it('finds the item under a pointer', () => {
    expect([indexAtPointer(0, 10, 100, 5), indexAtPointer(60, 10, 100, 5), indexAtPointer(500, 10, 100, 5), indexAtPointer(50, 0, 0, 1)]).toEqual([0, 2, 4, 0]);
  });
});
