import { describe, expect, it } from 'vitest';
import { studioCard } from '../testing/studioCard.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { adjustSpan, draggedSpan, frameAtPointer, phaseSpan, rulerTicks, scrubberKeyFrame, writePhaseSpan, type PhaseSpan, type SpanMode } from './phaseSpan.ts';

const card = (extra: Record<string, unknown> = {}): Clip => studioCard({ timelineStartFrame: 300, text: '你好世界', ...extra });

describe('phaseSpan', () => {
  it.each<[string, Record<string, unknown>, 'enter' | 'exit' | 'hold', PhaseSpan | null]>([
    ['enter from its offset and delay', { enterAnimation: { enabled: true, duration: 0.5, startOffset: 0.2, delay: 0.1 } }, 'enter', { start: 9, end: 24 }],
    ['a switched-off enter has none', { enterAnimation: { enabled: false, duration: 0.5 } }, 'enter', null],
    ['an exit without an offset ends with the clip', { exitAnimation: { enabled: true, duration: 0.5 } }, 'exit', { start: 75, end: 90 }],
    ['an absolute exit at 0 starts at 0', { exitAnimation: { enabled: true, duration: 0.5, startMode: 'absolute' } }, 'exit', { start: 0, end: 15 }],
    ['an exit longer than the clip starts at 0', { exitAnimation: { enabled: true, duration: 5 } }, 'exit', { start: 0, end: 90 }],
    // Four characters one after another: 3 steps of 0.1 s after a 0.3 s first unit.
    ['a staggered enter spans its whole running time', { enterAnimation: { enabled: true, duration: 0.6, unit: 'char', stagger: 0.1 } }, 'enter', { start: 0, end: 18 }],
    ['hold without an end runs to the clip end', { loopAnimation: { enabled: true, type: 'pulse', startOffset: 1 } }, 'hold', { start: 30, end: 90 }],
    ['hold starting past the end keeps one frame', { loopAnimation: { enabled: true, type: 'pulse', startOffset: 9, endOffset: 1 } }, 'hold', { start: 89, end: 90 }],
    ['a switched-off loop has no hold', { loopAnimation: { enabled: false, type: 'pulse' } }, 'hold', null],
  ])('%s', (_name, extra, phase, want) => {
    expect(phaseSpan(card(extra), phase, 30)).toEqual(want);
  });

  it('the text phase covers the clip, at least one frame', () => {
    expect(phaseSpan(card(), 'text', 30)).toEqual({ start: 0, end: 90 });
    expect(phaseSpan(card({ sourceOutFrame: 0 }), 'text', 30)).toEqual({ start: 0, end: 1 });
  });
});

describe('adjustSpan', () => {
  it.each<[string, PhaseSpan, SpanMode, number, PhaseSpan]>([
    ['a moved block stops with its end at L', { start: 60, end: 80 }, 'move', 50, { start: 70, end: 90 }],
    ['a moved block stops at 0', { start: 10, end: 30 }, 'move', -50, { start: 0, end: 20 }],
    ['a start edge stops one frame before the end', { start: 10, end: 30 }, 'start', 40, { start: 29, end: 30 }],
    ['an end edge stops one frame after the start', { start: 10, end: 30 }, 'end', -40, { start: 10, end: 11 }],
    ['an end edge stops at L', { start: 10, end: 30 }, 'end', 400, { start: 10, end: 90 }],
    ['a fractional delta is rounded', { start: 10, end: 30 }, 'start', 2.6, { start: 13, end: 30 }],
  ])('%s', (_name, span, mode, delta, want) => {
    expect(adjustSpan(span, mode, delta, 90)).toEqual(want);
  });

  it('a pointer distance converts through the lane width to frames', () => {
    // 90 frames over 450 px: 5 px a frame.
    expect(draggedSpan({ start: 0, end: 15 }, 'move', 52, 450, 90)).toEqual({ start: 10, end: 25 });
    expect(draggedSpan({ start: 0, end: 15 }, 'move', 52, 0, 90)).toEqual({ start: 0, end: 15 });
  });
});

describe('writePhaseSpan', () => {
  it('a dragged exit becomes absolute and stays where it was put', () => {
    const clip = card({ exitAnimation: { enabled: true, duration: 0.5 } });
    const moved = writePhaseSpan(clip, 'exit', adjustSpan(phaseSpan(clip, 'exit', 30)!, 'move', -30, 90), 30);
    expect(moved.exitAnimation).toMatchObject({ startMode: 'absolute', startOffset: 1.5, duration: 0.5, delay: 0 });
    expect(phaseSpan(moved, 'exit', 30)).toEqual({ start: 45, end: 60 });
  });

  it('an enter takes the span as offset and duration, its delay folded in', () => {
    const clip = card({ enterAnimation: { enabled: true, duration: 0.5, delay: 0.2, type: 'popIn' } });
    const next = writePhaseSpan(clip, 'enter', { start: 6, end: 36 }, 30);
    expect(next.enterAnimation).toMatchObject({ type: 'popIn', startOffset: 0.2, duration: 1, delay: 0 });
    expect(next.enterAnimation).not.toHaveProperty('startMode');
  });

  it.each<[string, string, number, number, PhaseSpan, number]>([
    // 1.2 s with 0.1 s between 3 steps runs 36 frames; halved to 18 (0.6 s): 0.05, under s = (0.6 − 0.15) / 3.
    ['halving a staggered enter halves its stagger', '你好世界', 1.2, 0.1, { start: 0, end: 18 }, 0.05],
    // 0.6 s with 0.1 s between runs 18 frames; shrunk to 6 (0.2 s): 0.033 scaled, s = (0.2 − 0.15) / 3.
    ['never above the limit its units leave', '你好世界', 0.6, 0.1, { start: 0, end: 6 }, 0.017],
    // A single unit has no steps: no room for a stagger.
    ['no steps, no stagger', '好', 0.6, 0.1, { start: 0, end: 9 }, 0],
  ])('%s', (_name, text, duration, stagger, span, want) => {
    const clip = card({ text, enterAnimation: { enabled: true, duration, unit: 'char', stagger } });
    const next = writePhaseSpan(clip, 'enter', span, 30);
    expect((next.enterAnimation as { stagger: number }).stagger).toBeCloseTo(want, 3);
  });

  it('hold writes seconds; text and out-of-range spans are kept inside the clip', () => {
    const clip = card({ loopAnimation: { enabled: true, type: 'float', duration: 2 } });
    expect(writePhaseSpan(clip, 'hold', { start: 15, end: 200 }, 30).loopAnimation).toMatchObject({ type: 'float', startOffset: 0.5, endOffset: 3 });
    expect(writePhaseSpan(clip, 'hold', { start: 95, end: 20 }, 30).loopAnimation).toMatchObject({ startOffset: 89 / 30, endOffset: 3 });
    expect(writePhaseSpan(clip, 'text', { start: 5, end: 10 }, 30)).toBe(clip);
  });
});

describe('scrubbing', () => {
  it('the frame under the pointer is rounded and kept on the clip', () => {
    expect(frameAtPointer(150, 100, 450, 90)).toBe(10);
    expect(frameAtPointer(50, 100, 450, 90)).toBe(0);
    expect(frameAtPointer(600, 100, 450, 90)).toBe(89);
  });

  it.each<[string, boolean, number, number | null]>([
    ['ArrowRight', false, 89, 89],
    ['ArrowRight', true, 85, 89],
    ['ArrowLeft', true, 5, 0],
    ['ArrowLeft', false, 5, 4],
    ['Home', false, 40, 0],
    ['End', false, 40, 89],
    ['Enter', false, 40, null],
  ])('%s (shift %s) from %i', (key, shift, frame, want) => {
    expect(scrubberKeyFrame(key, shift, frame, 90)).toBe(want);
  });

  it('ruler ticks every ceil(L / 8) frames', () => {
    expect(rulerTicks(90)).toEqual([0, 12, 24, 36, 48, 60, 72, 84]);
    expect(rulerTicks(3)).toEqual([0, 1, 2]);
  });
});
