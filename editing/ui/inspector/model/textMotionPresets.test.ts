// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import {
  comboPatch,
  isComboActive,
  mergeAnimationPatch,
  motionCombos,
  presetPatchForSlot,
  unitMode,
  unitMotionCombos,
  unitsForMode,
  unitsPatchForSlot,
  unitsWithOrder,
  QUICK_BAR_COLLAPSED_KEY,
  quickBarExcerpt,
  quickBarPlacement,
  readQuickBarCollapsed,
  writeQuickBarCollapsed,
} from './textMotionPresets.ts';

const textClip = (extra: Record<string, unknown> = {}): Clip =>
  ({
    id: 't1',
    assetId: 'a',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: '標題',
    text: '泡芙餓了麼',
    source: {},
    ...extra,
  }) as Clip;
const byId = (id: string) => [...motionCombos, ...unitMotionCombos].find((entry) => entry.id === id)!;

describe('motion combos', () => {
  it('a whole-card combo switches an empty slot off and leaves the others whole-card', () => {
    const clip = mergeAnimationPatch(textClip({ loopAnimation: { enabled: true, type: 'pulse', duration: 1, intensity: 50 } }), comboPatch(byId('combo_narration')));
    expect(clip.loopAnimation).toBeUndefined();
    expect(clip.enterAnimation).toMatchObject({ enabled: true, type: 'typewriter', duration: 0.8, easing: 'linear', intensity: 80 });
    expect(clip.exitAnimation).toMatchObject({ enabled: true, type: 'fadeOut', duration: 0.25, easing: 'easeInOutCubic' });
    expect((clip.enterAnimation as { unit?: string }).unit).toBeUndefined();
  });

  it('a per-character combo sets its durations and units, and stays active when only the stagger changes', () => {
    const entry = byId('combo_char_pop');
    const clip = mergeAnimationPatch(textClip(), comboPatch(entry));
    expect(clip.enterAnimation).toMatchObject({ type: 'popIn', duration: 0.45, unit: 'char' });
    expect(clip.exitAnimation).toMatchObject({ type: 'popOut', duration: 0.3, unit: 'char' });
    expect(isComboActive(entry, clip)).toBe(true);
    const staggered = mergeAnimationPatch(clip, unitsPatchForSlot(clip, 'enter', { unit: 'char', stagger: 0.3 }));
    expect(isComboActive(entry, staggered)).toBe(true);
    const byWord = mergeAnimationPatch(clip, unitsPatchForSlot(clip, 'exit', { unit: 'word' }));
    expect(isComboActive(entry, byWord)).toBe(false);
    expect(isComboActive(byId('combo_variety'), clip)).toBe(false);
  });
});

describe('choosing presets and units', () => {
  it('a preset keeps the slot’s own units, else takes the units picked while the slot was off', () => {
    const byWord = textClip({ enterAnimation: { enabled: true, type: 'fadeIn', unit: 'word', order: 'center' } });
    expect(presetPatchForSlot(byWord, 'enter', 'popIn', { unit: 'char' }).enterAnimation).toMatchObject({
      type: 'popIn',
      unit: 'word',
      order: 'center',
      easing: 'easeOutBack',
    });
    const whole = textClip();
    expect(presetPatchForSlot(whole, 'enter', 'popIn', { unit: 'char' }).enterAnimation).toMatchObject({ type: 'popIn', unit: 'char' });
    expect((presetPatchForSlot(whole, 'enter', 'popIn', undefined).enterAnimation as { unit?: string }).unit).toBeUndefined();
  });

  it('changing units on a slot that is off changes nothing', () => {
    expect(unitsPatchForSlot(textClip(), 'enter', { unit: 'word' })).toEqual({});
    const off = textClip({ exitAnimation: { enabled: false, type: 'fadeOut' } });
    expect(unitsPatchForSlot(off, 'exit', { unit: 'word' })).toEqual({});
  });

  it.each([
    [{ unit: 'char', stagger: 0 }, 'single'],
    [{ unit: 'char', stagger: 0.1 }, 'sequence'],
    [{ unit: 'char' }, 'sequence'],
    [{ unit: 'word' }, 'word'],
    [{ unit: 'line', order: 'backward' }, 'line'],
    [undefined, 'card'],
  ] as const)('units %j show mode %s', (units, mode) => {
    expect(unitMode(units)).toBe(mode);
  });

  it('modes and orders compute units from the shown ones', () => {
    expect(unitsForMode('sequence', { unit: 'char', stagger: 0 })).toEqual({ unit: 'char' });
    expect(unitsForMode('sequence', { unit: 'word', stagger: 0.2, order: 'random' })).toEqual({ unit: 'char', stagger: 0.2, order: 'random' });
    expect(unitsForMode('word', { unit: 'char', stagger: 0.2, order: 'center' })).toEqual({ unit: 'word', order: 'center' });
    expect(unitsForMode('card', { unit: 'char' })).toEqual({});
    expect(unitsWithOrder({ unit: 'char', order: 'center' }, 'forward')).toEqual({ unit: 'char' });
    expect(unitsWithOrder({ unit: 'word' }, 'alternate')).toEqual({ unit: 'word', order: 'alternate' });
  });

  it('the empty slot removes a by-character exit animation', () => {
    const clip = textClip({ exitAnimation: { enabled: true, type: 'popOut', unit: 'char' } });
    expect(mergeAnimationPatch(clip, { exitAnimation: null }).exitAnimation).toBeUndefined();
  });
});

describe('the quick bar', () => {
  it.each([
    [70, 0, 'top'],
    [30, 0, 'bottom'],
    [40, 10, 'top'],
  ])('a text at yPercent %d (moved %d) puts the bar at the %s', (styleY, moveY, placement) => {
    const clip = textClip({ textStyle: { yPercent: styleY }, transform: { yPercent: moveY } });
    expect(quickBarPlacement(clip, false)).toBe(placement);
    expect(quickBarPlacement(clip, true)).toBe('docked');
  });

  it('shortens the target to 16 characters', () => {
    expect(quickBarExcerpt(textClip({ text: '一二三四五六七八九十一二三四五六七' }))).toBe('一二三四五六七八九十一二三四五六…');
    expect(quickBarExcerpt(textClip({ text: '' }))).toBe('標題');
  });

  it('remembers the collapsed flag as 1 or 0', () => {
    writeQuickBarCollapsed(true);
    expect(localStorage.getItem(QUICK_BAR_COLLAPSED_KEY)).toBe('1');
    expect(readQuickBarCollapsed()).toBe(true);
    writeQuickBarCollapsed(false);
    expect(readQuickBarCollapsed()).toBe(false);
  });
});
