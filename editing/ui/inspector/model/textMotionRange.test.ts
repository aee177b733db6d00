import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { moveTextMotionRange, textMotionRange, writeTextMotionRange } from './textMotionRange.ts';

// A 30-frame title at 30 fps.
const title = (extra: Partial<Clip> = {}): Clip => ({
  id: 't',
  assetId: 'a',
  trackId: 'v2',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: 't',
  source: 'user',
  text: 'hello',
  ...extra,
});
const on = (extra: Record<string, unknown>) => ({ enabled: true, type: 'fade', startOffset: 0, duration: 0.2, delay: 0, ...extra });

describe('text motion ranges', () => {
  it.each([
    ['an enter from its offset and delay', title({ enterAnimation: on({ startOffset: 0.1, delay: 0.1 }) as never }), 'enter', { start: 6, end: 12 }],
    ['an exit that follows the clip end', title({ exitAnimation: on({ duration: 0.5 }) as never }), 'exit', { start: 15, end: 30 }],
    ['an absolute exit from its offset', title({ exitAnimation: on({ startMode: 'absolute' }) as never }), 'exit', { start: 0, end: 6 }],
    ['an enter past the clip end', title({ enterAnimation: on({ startOffset: 5 }) as never }), 'enter', { start: 29, end: 30 }],
    ['a switched-off exit', title({ exitAnimation: { ...on({}), enabled: false } as never }), 'exit', undefined],
  ] as const)('%s', (_name, clip, track, want) => {
    expect(textMotionRange(clip, track, 30)).toEqual(want);
  });

  it('a staggered enter spans its units', () => {
    // 5 characters: 4 steps of 0.1 s after the first, the last unit at least 0.15 s: 0.55 s, 17 frames.
    expect(textMotionRange(title({ enterAnimation: on({ duration: 0.2, unit: 'char', stagger: 0.1 }) as never }), 'enter', 30)).toEqual({ start: 0, end: 17 });
  });

  it.each([
    ['the start stops a frame before the end', 'start', 40, { start: 19, end: 20 }],
    ['the end stays after the start', 'end', -40, { start: 10, end: 11 }],
    ['the body to the far right keeps its length', 'move', 100, { start: 20, end: 30 }],
    ['the body to the far left', 'move', -100, { start: 0, end: 10 }],
    ['a fractional delta rounds', 'end', 2.5, { start: 10, end: 23 }],
  ] as const)('%s', (_name, edge, delta, want) => {
    expect(moveTextMotionRange({ start: 10, end: 20 }, edge, delta, 30)).toEqual(want);
  });

  it('writes the range back: offset, length, no delay, a capped stagger, and an exit made absolute', () => {
    const exit = writeTextMotionRange(title({ exitAnimation: on({ duration: 0.5, delay: 0.2 }) as never }), 'exit', { start: 3, end: 9 }, 30);
    expect(exit.exitAnimation).toMatchObject({ startOffset: 0.1, duration: 0.2, delay: 0, startMode: 'absolute' });
    // Absolute now: a longer clip keeps the exit where it was put.
    expect(textMotionRange({ ...exit, sourceOutFrame: 90 }, 'exit', 30)).toEqual({ start: 3, end: 9 });
    const staggered = writeTextMotionRange(title({ enterAnimation: on({ duration: 0.6, unit: 'char', stagger: 0.1 }) as never }), 'enter', { start: 0, end: 6 }, 30);
    // Scaled to 0.1 × 0.2 / 0.6 ≈ 0.033 but capped at (0.2 − 0.15) / 4 = 0.0125.
    expect((staggered.enterAnimation as { stagger: number }).stagger).toBeCloseTo(0.0125, 6);
  });
});
