import { describe, expect, it } from 'vitest';
import { makeClip } from '../../ops/fixtures.ts';
import {
  clipFades,
  clipWithDraggedVolume,
  clipWithFade,
  envelopePoints,
  envelopeTitle,
  fadeAfterDrag,
  fadeBarView,
  hasVolumeKeyframes,
  isFadeBarKey,
  removesFade,
  volumeAfterDrag,
} from './audioHandles.ts';

const sound = (length: number, audio: Record<string, unknown> = {}, extra: Record<string, unknown> = {}) =>
  makeClip('s', 'a1', 0, 0, length, { audio, label: '旁白', ...extra });

describe('volume envelope', () => {
  it.each([
    { name: 'up 30 px from volume 1 reaches +6 dB', start: 1, up: 30, fine: false, stored: 2 },
    { name: 'down 200 px is silence', start: 1, up: -200, fine: false, stored: 0 },
    { name: 'down 20 px is −6 dB', start: 1, up: -20, fine: false, stored: 0.5 },
    { name: 'Shift moves 0.05 dB a pixel', start: 1, up: 120, fine: true, stored: 2 },
    { name: 'from silence the line starts at −40 dB', start: 0, up: 100, fine: false, stored: 0.32 },
  ])('$name', ({ start, up, fine, stored }) => {
    const clip = clipWithDraggedVolume(sound(50, { volume: start }), start, up, fine);
    expect((clip.audio as { volume: number }).volume).toBe(stored);
  });

  it('never goes above +6 dB before rounding', () => expect(volumeAfterDrag(1, 1000, false)).toBeCloseTo(10 ** 0.3, 10));

  it('draws the fades as slopes to the bottom of the box', () => {
    // Volume 1 is 0 dB: 40/46 up the meter.
    const level = 8 + (1 - 40 / 46) * 84;
    expect(envelopePoints(1, { fadeIn: 10, fadeOut: 25, span: 100 })).toEqual([
      [0, 100],
      [10, level],
      [75, level],
      [100, 100],
    ]);
    expect(envelopePoints(0, { fadeIn: 0, fadeOut: 0, span: 0 })).toEqual([
      [0, 92],
      [0, 92],
      [100, 92],
      [100, 92],
    ]);
  });

  it('is locked by a volume keyframe', () => {
    const keyed = sound(50, { volume: 1 }, { motion: [{ id: 'k', frameOffset: 3, easing: 'linear', audio: { volume: 0.5 } }] });
    expect(hasVolumeKeyframes(keyed)).toBe(true);
    expect(envelopeTitle(keyed)).toBe('音量有關鍵點：請到檢查器調整');
    expect(envelopeTitle(sound(50, { volume: 0.5 }))).toBe('音量 \u22126.0 dB（上下拖曳調整）');
    expect(hasVolumeKeyframes(sound(50, {}, { motion: [{ id: 'k', frameOffset: 3, easing: 'linear', transform: { scale: 2 } }] }))).toBe(false);
  });
});

describe('fade bars', () => {
  it('a fade-out is limited to what the fade-in leaves', () => {
    expect(clipFades(sound(50, { fadeInFrames: 20, fadeOutFrames: 40 }))).toEqual({ fadeIn: 20, fadeOut: 30, span: 50 });
    expect(clipFades(sound(50, { fadeInFrames: -3, fadeOutFrames: 'x' }))).toEqual({ fadeIn: 0, fadeOut: 0, span: 50 });
  });

  it.each([
    {
      name: 'a fade on an unlocked track',
      frames: 45,
      locked: false,
      want: { hidden: false, widthPercent: 50, text: '淡入 1.5秒', grip: true, title: '淡入 1.5秒｜拖內側改長度・點選後按 Delete 移除', ariaLabel: '旁白 淡入 1.5秒' },
    },
    {
      name: 'no fade yet',
      frames: 0,
      locked: false,
      want: { hidden: false, widthPercent: 0, text: '›', grip: false, title: '向片段內拖曳加入淡入', ariaLabel: '旁白 淡入（向片段內拖曳加入）' },
    },
    { name: 'a fade on a locked track', frames: 30, locked: true, want: { hidden: false, grip: false, title: '淡入 1秒（軌道已鎖定）' } },
    { name: 'no fade on a locked track is hidden', frames: 0, locked: true, want: { hidden: true } },
  ])('$name', ({ frames, locked, want }) => {
    expect(fadeBarView(sound(90), 'in', frames, 90, 30, locked)).toMatchObject(want);
  });

  it('shows an arrow pointing inward at the out edge', () => expect(fadeBarView(sound(90), 'out', 0, 90, 30, false).text).toBe('‹'));

  it.each([
    { name: 'rightward lengthens a fade-in', edge: 'in' as const, start: 10, dx: 50, want: 20 },
    { name: 'leftward lengthens a fade-out', edge: 'out' as const, start: 10, dx: -50, want: 20 },
    { name: 'outward shortens it', edge: 'in' as const, start: 10, dx: -25, want: 5 },
  ])('$name', ({ edge, start, dx, want }) => expect(fadeAfterDrag(edge, start, dx, 500, 100)).toBe(want));

  it('does not drag on a block without width or a clip without length', () => {
    expect(fadeAfterDrag('in', 0, 10, 0, 100)).toBeUndefined();
    expect(fadeAfterDrag('in', 0, 10, 100, 0)).toBeUndefined();
  });

  it('stores the fade rounded and within the clip, and removes it at 0', () => {
    const clip = sound(50, { fadeOutFrames: 30 });
    expect(clipWithFade(clip, 'in', 33.6).audio).toEqual({ fadeOutFrames: 30, fadeInFrames: 20, volume: 1, pan: 0 });
    expect(clipWithFade(sound(50, { fadeInFrames: 12 }), 'in', 0).audio).toEqual({ volume: 1, pan: 0 });
  });

  it.each([
    { key: 'Delete', mods: {}, want: true },
    { key: 'Backspace', mods: {}, want: true },
    { key: 'Delete', mods: { shiftKey: true }, want: false },
    { key: 'Delete', mods: { repeat: true }, want: false },
    { key: 'Delete', mods: { metaKey: true }, want: false },
    { key: 'x', mods: {}, want: false },
  ])('$key with $mods removes the fade: $want', ({ key, mods, want }) => {
    expect(removesFade({ key, repeat: false, shiftKey: false, altKey: false, ctrlKey: false, metaKey: false, ...mods })).toBe(want);
  });

  it('lets Delete, Backspace and Escape on a focused bar through the key layer', () => {
    const inBar = { closest: (selector: string) => (selector === 'button[data-audio-fade-bar]' ? {} : null) };
    const elsewhere = { closest: () => null };
    expect(isFadeBarKey({ key: 'Delete', target: inBar as unknown as EventTarget })).toBe(true);
    expect(isFadeBarKey({ key: 'Escape', target: inBar as unknown as EventTarget })).toBe(true);
    expect(isFadeBarKey({ key: 'a', target: inBar as unknown as EventTarget })).toBe(false);
    expect(isFadeBarKey({ key: 'Delete', target: elsewhere as unknown as EventTarget })).toBe(false);
    expect(isFadeBarKey({ key: 'Delete', target: null })).toBe(false);
  });
});
