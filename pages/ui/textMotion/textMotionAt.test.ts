import { describe, expect, it } from 'vitest';
import {
  animationEase,
  animationLabel,
  combineUnitStates,
  impactEnterCurve,
  impactExitCurve,
  impactTransformCss,
  loopAnimationLabel,
  loopAnimationStyle,
  normalizeEnterAnimation,
  normalizeExitAnimation,
  normalizeLoopAnimation,
  textMotionAt,
  twinkleOffset,
  type MotionClip,
} from './index.ts';

const clip = (animations: Partial<MotionClip>, frames = 90): MotionClip => ({
  id: 'clip_title',
  timelineStartFrame: 100,
  sourceInFrame: 0,
  sourceOutFrame: frames,
  ...animations,
});
const enter = (fields: object) => ({ enterAnimation: { enabled: true, easing: 'linear', ...fields } });
const exit = (fields: object) => ({ exitAnimation: { enabled: true, easing: 'linear', ...fields } });
const at = (subject: MotionClip, local: number, text = '標題文字') => textMotionAt(subject, 100 + local, text);

describe('whole-text enter and exit', () => {
  it('fades in over 0.5 s and is done at frame 15', () => {
    const fade = clip(enter({ type: 'fadeIn', duration: 0.5 }));
    expect([at(fade, 0).opacity, at(fade, 6).opacity, at(fade, 15).opacity]).toEqual([0, 0.4, 1]);
  });

  it('keeps a title with a late enter invisible until the enter starts', () => {
    const late = clip(enter({ startOffset: 1, duration: 0.4 }));
    expect([0, 29, 30].map((frame) => at(late, frame).opacity)).toEqual([0, 0, 0]);
    expect(at(late, 42).opacity).toBe(1);
  });

  it.each<[string, object, number, number]>([
    ['an exit without start mode ends with the clip', { duration: 1 }, 60, 1],
    ['an absolute exit at 2 s', { duration: 1, startMode: 'absolute', startOffset: 2 }, 60, 1],
    ['an exit with a delay waits at the start', { duration: 0.5, delay: 0.5 }, 60, 1],
  ])('%s begins at frame %d', (_name, fields, begin) => {
    const subject = clip(exit({ type: 'fadeOut', ...fields }));
    expect(at(subject, begin - 1).opacity).toBe(1);
    expect(at(subject, 90).opacity).toBe(0);
  });

  it('never shows an absolute exit placed after the clip end', () => {
    const subject = clip(exit({ duration: 1, startMode: 'absolute', startOffset: 5 }));
    expect([0, 60, 89, 90].map((frame) => at(subject, frame).opacity)).toEqual([1, 1, 1, 1]);
  });

  it('types half of a 7-unit text as 4 units', () => {
    const typing = clip(enter({ type: 'typewriter', duration: 1 }));
    expect(at(typing, 15, '1234567').text).toBe('1234');
    expect(at(typing, 0, '1234567').text).toBe('');
    expect(at(typing, 30, '1234567').text).toBe('1234567');
  });

  it('never cuts a character outside the basic plane in half while typing', () => {
    const typing = clip(enter({ type: 'typewriter', duration: 1 }));
    // 4 code units at t = 0.25 would end inside the smile.
    expect(at(typing, 8, 'ab😀cd😀').text).toBe('ab😀');
  });

  it('multiplies enter and exit at the same frame and applies the enter transform first', () => {
    const both = clip({ ...enter({ type: 'slideInLeft', duration: 1, intensity: 100 }), ...exit({ type: 'zoomOut', duration: 10 / 30 }) }, 20);
    const state = at(both, 15);
    expect(state.opacity).toBeCloseTo(0.5 * 0.5, 9);
    expect(state.transform).toBe('translateX(-50px) scale(0.86)');
  });

  it('blurs by the largest blur and eases by the animation easing', () => {
    const blurred = clip({ enterAnimation: { enabled: true, type: 'blurIn', duration: 1, intensity: 80 }, ...exit({ type: 'blurOut', duration: 1, intensity: 40 }) }, 40);
    // Enter at 20/30 eased out: 1 − (1/3)³; blur 10 × (1/3)³ = 0.37; exit at 10/30: blur 5 × 1/3 = 1.67.
    const state = at(blurred, 20);
    expect(state.filter).toBe('blur(1.67px)');
    expect(state.opacity).toBeCloseTo((1 - 1 / 27) * (2 / 3), 9);
  });

  it('sweeps light with a wipe state and stays hidden before it starts', () => {
    const wipe = clip(enter({ type: 'lightWipeIn', duration: 1, intensity: 50 }));
    expect(at(wipe, 0)).toMatchObject({ opacity: 0, wipe: { progress: 0, intensity: 50 } });
    expect(at(wipe, 15)).toMatchObject({ opacity: 1, wipe: { progress: 0.5, intensity: 50 } });
  });

  it('holds still with no animation', () => {
    expect(at(clip({}), 10)).toEqual({ opacity: 1, text: '標題文字' });
  });
});

describe('per-unit animations', () => {
  it('staggers a per-character fade and leaves finished characters without a state', () => {
    const subject = clip(enter({ type: 'fadeIn', duration: 1, unit: 'char' }));
    // 5 units, 4 steps: each lasts 0.5 s, 0.125 s apart. At 0.5 s: unit 0 done, unit 2 halfway, unit 4 not begun.
    const state = at(subject, 15, 'abcde');
    expect(state.charState?.(0)).toBeUndefined();
    expect(state.charState?.(2)).toEqual({ opacity: 0.5 });
    expect(state.charState?.(4)).toEqual({ opacity: 0 });
    expect(state.opacity).toBe(1);
    const done = at(subject, 30, 'abcde');
    expect([0, 1, 2, 3, 4].map((index) => done.charState?.(index))).toEqual([undefined, undefined, undefined, undefined, undefined]);
  });

  it('hides characters a per-character typewriter has not reached', () => {
    const subject = clip(enter({ type: 'typewriter', duration: 1, unit: 'char' }));
    const state = at(subject, 3, 'abcde');
    expect(state.charState?.(0)).toBeUndefined();
    expect(state.charState?.(4)).toEqual({ opacity: 1, hidden: true });
    expect(state.text).toBe('abcde');
  });

  it('runs a per-word exit to the clip end', () => {
    const subject = clip(exit({ type: 'slideOutUp', duration: 1, unit: 'word', intensity: 30 }));
    const before = at(subject, 59, 'ab cd');
    expect(before.charState?.(0)).toBeUndefined();
    const end = at(subject, 90, 'ab cd');
    expect(end.charState?.(0)).toEqual({ opacity: 0, transform: 'translateY(-30px)' });
    expect(end.charState?.(4)).toEqual({ opacity: 0, transform: 'translateY(-30px)' });
  });

  it('puts each character of a per-unit loop at its own phase', () => {
    const subject = clip({ loopAnimation: { enabled: true, type: 'pulse', unit: 'char', duration: 1.6, intensity: 100 } });
    const state = at(subject, 12, 'abc');
    expect(state.charState?.(0)?.transform).toBe('scale(1.055)');
    expect(state.charState?.(1)?.transform).not.toBe(state.charState?.(0)?.transform);
    expect(state.transform).toBeUndefined();
  });

  it('combines states in the order enter, exit, loop', () => {
    const states = [
      () => ({ opacity: 0.5, transform: 'scale(2)', wipe: { progress: 0.2, intensity: 1 } }),
      () => undefined,
      () => ({ opacity: 0.5, transform: 'rotate(3deg)', filter: 'blur(1px)', hidden: true as const }),
    ];
    expect(combineUnitStates(states, 0)).toEqual({
      opacity: 0.25,
      transform: 'scale(2) rotate(3deg)',
      filter: 'blur(1px)',
      hidden: true,
      wipe: { progress: 0.2, intensity: 1 },
    });
    expect(combineUnitStates([() => undefined], 0)).toBeUndefined();
  });
});

describe('loop animations', () => {
  const loop = (fields: object) => ({ enabled: true, ...fields });

  it('never breathes below 0.65 at full intensity', () => {
    const opacities = Array.from({ length: 120 }, (_, frame) => loopAnimationStyle(loop({ type: 'breathe', intensity: 100 }), frame).opacity);
    expect(Math.min(...opacities)).toBeGreaterThanOrEqual(0.65);
    expect(Math.min(...opacities)).toBeLessThan(0.66);
  });

  it('does nothing before its start offset or from its end offset on', () => {
    const late = loop({ type: 'float', startOffset: 1, endOffset: 3 });
    expect(Array.from({ length: 30 }, (_, frame) => loopAnimationStyle(late, frame))).toEqual(Array.from({ length: 30 }, () => ({ opacity: 1 })));
    expect(loopAnimationStyle(late, 30 + 12).transform).toBe('translateY(-7.2px)');
    expect(loopAnimationStyle(late, 90)).toEqual({ opacity: 1 });
  });

  it.each<[string, object, number, object]>([
    ['pulse at a quarter turn', { type: 'pulse' }, 12, { opacity: 1, transform: 'scale(1.033)' }],
    ['sway at a quarter turn', { type: 'sway', intensity: 100 }, 12, { opacity: 1, transform: 'rotate(4.5deg)' }],
    ['bounce at half a turn', { type: 'bounce', intensity: 100 }, 24, { opacity: 1, transform: 'translateY(-22px)' }],
    ['neon at the start', { type: 'neon', intensity: 100 }, 0, { opacity: 1, filter: 'brightness(0.82) saturate(1.7)' }],
    ['jitter at the start', { type: 'jitter', intensity: 100 }, 0, { opacity: 1, transform: 'translate(0px, 2.6px) rotate(0deg)' }],
    ['heartbeat at its first beat', { type: 'heartbeat', intensity: 100, duration: 1 }, 0, { opacity: 1 }],
    ['a switched-off loop', { type: 'pulse', enabled: false }, 12, { opacity: 1 }],
    ['a loop without intensity', { type: 'pulse', intensity: 0 }, 12, { opacity: 1 }],
  ])('%s', (_name, fields, frame, want) => {
    expect(loopAnimationStyle(loop(fields), frame)).toMatchObject(want);
  });

  it('twinkles out of step for different keys and the same way for the same key', () => {
    const twinkle = loop({ type: 'twinkle', intensity: 100 });
    expect(twinkleOffset('')).toBe(0);
    expect(twinkleOffset('layer_a')).not.toBe(twinkleOffset('layer_b'));
    expect(loopAnimationStyle(twinkle, 7, 30, 'layer_a')).toEqual(loopAnimationStyle(twinkle, 7, 30, 'layer_a'));
    expect(loopAnimationStyle(twinkle, 7, 30, 'layer_a')).not.toEqual(loopAnimationStyle(twinkle, 7, 30, 'layer_b'));
    expect(loopAnimationStyle(twinkle, 7, 30, 'layer_a').filter).toMatch(/^brightness\([\d.]+\) drop-shadow\(0 0 [\d.]+px rgba\(255, 255, 240, [\d.]+\)\)$/);
  });

  it('multiplies a whole-text loop into the title and keys it by the clip id', () => {
    const subject = clip({ loopAnimation: loop({ type: 'twinkle', intensity: 100 }) });
    const state = at(subject, 7);
    const own = loopAnimationStyle(subject.loopAnimation, 7, 30, 'clip_title');
    expect(state).toMatchObject({ opacity: own.opacity, transform: own.transform, filter: own.filter });
  });

  it('normalises and labels loops', () => {
    expect(normalizeLoopAnimation({ enabled: true, type: 'wobble', duration: 20, intensity: -3, startOffset: -2, endOffset: 'x', unit: 'char' })).toEqual({
      startOffset: 0,
      enabled: true,
      type: 'pulse',
      duration: 8,
      intensity: 0,
      unit: 'char',
    });
    expect(normalizeLoopAnimation(undefined)).toEqual({ enabled: false, type: 'pulse', duration: 1.6, intensity: 60 });
    expect([loopAnimationLabel({ enabled: true, type: 'neon' }), loopAnimationLabel({ enabled: true, type: 'wobble' }), loopAnimationLabel({ type: 'neon' })]).toEqual([
      '霓虹閃爍',
      '循環',
      '關閉',
    ]);
  });
});

describe('curves and records', () => {
  it.each<[string, number, number]>([
    ['easeInCubic', 0.5, 0.125],
    ['easeOutCubic', 0.5, 0.875],
    ['easeInOutCubic', 0.25, 0.0625],
    ['easeInOutCubic', 0.75, 0.9375],
    ['easeOutBack', 1, 1],
    ['easeInBack', 0, 0],
    ['linear', 2, 1],
    ['linear', Number.NaN, 0],
  ])('%s at %d', (easing, t, want) => {
    expect(animationEase(t, easing)).toBeCloseTo(want, 12);
  });

  it.each<[string, ReturnType<typeof impactEnterCurve>, string | undefined]>([
    ['a stamp starts large', impactEnterCurve('stampIn', 0, 80), 'scale(2.2)'],
    ['a stamp lands at rest', impactEnterCurve('stampIn', 1, 80), undefined],
    ['a spin starts turned back', impactEnterCurve('spinIn', 0, 160), 'rotate(-360deg) scale(0.3)'],
    ['a drop starts above', impactEnterCurve('dropIn', 0, 40), 'translate(0px, -100px)'],
    ['a drop out ends below and turned', impactExitCurve('dropOut', 1, 80), 'translate(0px, 200px) rotate(8deg)'],
  ])('%s', (_name, curve, css) => {
    expect(impactTransformCss(curve)).toBe(css);
  });

  it('flickers an exit between full and faint', () => {
    expect(impactExitCurve('flickerOut', 0.2, 80).opacity).toBeCloseTo(0.8 * 0.15, 12);
    expect(impactExitCurve('flickerOut', 0.3, 80).opacity).toBeCloseTo(0.7, 12);
    expect(impactEnterCurve('shakeIn', 0.1, 'loud').opacity).toBeCloseTo(0.3, 12);
  });

  it('runs impact enters on their own curve, not the easing', () => {
    const stamp = clip(enter({ type: 'stampIn', duration: 1, easing: 'easeInCubic' }));
    expect(at(stamp, 3).opacity).toBeCloseTo(0.4, 9);
  });

  it('normalises enter and exit records', () => {
    expect(normalizeEnterAnimation({ enabled: true, unit: 'char', stagger: '0.12345', delay: 30, easing: 'bouncy' })).toEqual({
      enabled: true,
      type: 'fadeIn',
      startOffset: 0,
      duration: 0.4,
      delay: 10,
      easing: 'easeOutCubic',
      intensity: 80,
      unit: 'char',
      stagger: 0.123,
    });
    expect(normalizeEnterAnimation({ unit: 'whole', stagger: 0.5 })).not.toHaveProperty('stagger');
    expect(Object.keys(normalizeExitAnimation({ startMode: 'absolute', type: 'popOut' }))[0]).toBe('startMode');
    expect(normalizeExitAnimation({}).duration).toBe(0.3);
    expect([animationLabel(true, 'typewriter'), animationLabel(false, 'typewriter'), animationLabel(true, 'warp')]).toEqual(['打字機', '無', 'warp']);
  });
});
