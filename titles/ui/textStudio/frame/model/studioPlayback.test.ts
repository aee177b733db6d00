import { describe, expect, it } from 'vitest';
import { initialStudioFrame, playbackStartFrame, playbackTick, shownStudioFrame } from './studioPlayback.ts';

// A card on frames 30..119.
const range = { first: 30, last: 119 };

describe('studio playhead', () => {
  it.each([
    ['inside', 50, 50],
    ['at the last frame', 119, 30],
    ['past the end', 400, 30],
    ['before the card', 10, 30],
  ])('playing from %s starts at %i', (_name, frame, want) => {
    expect(playbackStartFrame(frame, range)).toBe(want);
  });

  it('advances by elapsed seconds times fps, rounded down, and wraps at the end', () => {
    expect(playbackTick(30, 0.99, 30, range)).toEqual({ frame: 59, wrapped: false });
    expect(playbackTick(100, 19 / 30, 30, range)).toEqual({ frame: 119, wrapped: false });
    expect(playbackTick(100, 20 / 30, 30, range)).toEqual({ frame: 30, wrapped: true });
  });

  it('opens on the host playhead only when it lies on the card, and shows frames clamped to it', () => {
    expect(initialStudioFrame(60, range)).toBe(60);
    expect(initialStudioFrame(120, range)).toBe(30);
    expect(initialStudioFrame(Number.NaN, range)).toBe(30);
    expect(shownStudioFrame(500, range)).toBe(119);
    expect(shownStudioFrame(-3, range)).toBe(30);
  });
});
