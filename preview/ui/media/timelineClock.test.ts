import { describe, expect, it } from 'vitest';
import { clockTick, elementIsPlaying, reverseTick, soundResync, INITIAL_SOUND_RESYNC, STALL_HOLD_MS, type ClockAnchor, type ClockTickInput } from './timelineClock.ts';

// At 30 fps one second after starting at frame 100 the clock shows frame 130.
const anchor: ClockAnchor = { startFrame: 100, startedAtMs: 0 };
const base: ClockTickInput = { nowMs: 1000, fps: 30, rate: 1, durationFrames: 1000, shownFrame: 129 };
const playingVideo = (mediaFrame: number) => ({ mediaFrame, playing: true, atLastFrame: false, currentSinceMs: 0 });

describe('clock against the playing element', () => {
  it.each([
    ['in step', 130, 130, 'clock'],
    ['2 frames behind stays on the clock', 128, 130, 'clock'],
    ['2 frames ahead stays on the clock', 132, 130, 'clock'],
    ['3 frames behind follows the element', 127, 127, 'reanchor'],
    ['3 frames ahead follows the element', 133, 133, 'reanchor'],
  ])('%s', (_name, mediaFrame, want, reason) => {
    const tick = clockTick(anchor, { ...base, video: playingVideo(mediaFrame) });
    expect(tick.frame).toBe(want);
    expect(tick.reason).toBe(reason);
  });

  it('runs on from the element after a re-anchor', () => {
    const tick = clockTick(anchor, { ...base, video: playingVideo(120) });
    const later = clockTick(tick.anchor, { ...base, nowMs: 1500, shownFrame: 120, video: playingVideo(135) });
    expect(later.frame).toBe(135);
    expect(later.reason).toBe('clock');
  });

  it('holds a stalled element mid-clip for 3 s, then advances without it', () => {
    let current = anchor;
    let shown = 100;
    const seen: number[] = [];
    for (let now = 0; now <= 4000; now += 500) {
      const tick = clockTick(current, { ...base, nowMs: now, shownFrame: shown, video: { mediaFrame: 100, playing: false, atLastFrame: false, currentSinceMs: 0 } });
      current = tick.anchor;
      shown = tick.frame;
      seen.push(shown);
    }
    // Held at frame 100 until 3 s after the clip became current, then running on at 30 fps.
    expect(seen).toEqual([100, 100, 100, 100, 100, 100, 115, 130, 145]);
    expect(STALL_HOLD_MS).toBe(3000);
  });

  it('advances at the clip last frame even when the element stopped', () => {
    const tick = clockTick(anchor, { ...base, video: { mediaFrame: 100, playing: false, atLastFrame: true, currentSinceMs: 900 } });
    expect(tick.frame).toBe(130);
  });

  it('runs on the clock alone without a video clip, capped at the duration', () => {
    expect(clockTick(anchor, base).frame).toBe(130);
    expect(clockTick(anchor, { ...base, durationFrames: 110 }).frame).toBe(110);
  });
});

describe('element playing', () => {
  const sample = { paused: false, seeking: false, readyState: 4, currentTime: 1 };
  it.each([
    ['advancing', { time: 0.97 }, sample, 1000, true],
    ['first look', {}, sample, 1000, false],
    ['paused', { time: 0.97 }, { ...sample, paused: true }, 1000, false],
    ['seeking', { time: 0.97 }, { ...sample, seeking: true }, 1000, false],
    ['without enough data', { time: 0.97 }, { ...sample, readyState: 2 }, 1000, false],
    ['jumped half a second', { time: 0.4 }, sample, 1000, false],
    ['still for under 120 ms after advancing', { time: 1, lastAdvanceMs: 950 }, sample, 1000, true],
    ['still for 120 ms or more', { time: 1, lastAdvanceMs: 880 }, sample, 1000, false],
  ])('%s', (_name, watch, given, nowMs, want) => {
    expect(elementIsPlaying(given, watch, nowMs).playing).toBe(want);
  });
});

describe('separate sound element', () => {
  const input = { nowMs: 10_000, fps: 30, videoFrame: 300, audioFrame: 290, videoPositionSeconds: 10, clipSpeed: 1 };
  it('leaves a sound within 3 frames alone and corrects a larger gap with the starting lead', () => {
    expect(soundResync(INITIAL_SOUND_RESYNC, { ...input, audioFrame: 297 }).seekTo).toBeUndefined();
    const first = soundResync(INITIAL_SOUND_RESYNC, input);
    expect(first.seekTo).toBeCloseTo(10.15, 6);
    expect(first.state.lastCorrectionMs).toBe(10_000);
  });

  it('corrects at most every 500 ms and learns a longer lead from a correction soon after', () => {
    const first = soundResync(INITIAL_SOUND_RESYNC, input);
    expect(soundResync(first.state, { ...input, nowMs: 10_400 }).seekTo).toBeUndefined();
    const second = soundResync(first.state, { ...input, nowMs: 10_600, audioFrame: 294 });
    expect(second.state.leadSeconds).toBeCloseTo(0.35, 6);
    expect(second.seekTo).toBeCloseTo(10.35, 6);
    const capped = soundResync({ lastCorrectionMs: 10_000, leadSeconds: 0.7 }, { ...input, nowMs: 10_600 });
    expect(capped.state.leadSeconds).toBe(0.8);
    const late = soundResync(second.state, { ...input, nowMs: 20_000 });
    expect(late.state.leadSeconds).toBeCloseTo(0.35, 6);
  });
});

describe('reverse play', () => {
  it('steps back by the rate from the frame it set, stopping at 0', () => {
    expect(reverseTick(50, 50, -2)).toEqual({ frame: 48, stepped: true });
    expect(reverseTick(1, 1, -4)).toEqual({ frame: 0, stepped: true });
    expect(reverseTick(50, 50, -0.25)).toEqual({ frame: 49, stepped: true });
  });

  it('follows a frame moved by another timer instead of stepping twice', () => {
    expect(reverseTick(50, 49, -1)).toEqual({ frame: 49, stepped: false });
    // Driven by two timers in turn, the frame still moves one step per period.
    let mine = 50;
    let frame = 50;
    for (let period = 0; period < 5; period += 1) {
      frame -= 1; // the other timer
      const tick = reverseTick(mine, frame, -1);
      mine = tick.frame;
      if (tick.stepped) frame = tick.frame;
    }
    expect(frame).toBe(45);
  });
});
