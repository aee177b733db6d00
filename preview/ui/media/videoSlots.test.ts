import { describe, expect, it } from 'vitest';
import { EMPTY_SLOTS, prerollLeadSeconds, preloadSource, replaceSource, shouldStartPreroll, showSource, updateStartupEstimate } from './videoSlots.ts';

describe('video slots', () => {
  it('loads the first source into the active slot and the next one into the hidden slot', () => {
    const shown = preloadSource(showSource(EMPTY_SLOTS, 'a'), 'b');
    expect(shown).toEqual({ src: ['a', 'b'], active: 0 });
  });

  it('swaps to the hidden slot when it already holds the new source', () => {
    const swapped = showSource({ src: ['a', 'b'], active: 0 }, 'b');
    expect(swapped).toEqual({ src: ['a', 'b'], active: 1 });
    expect(preloadSource(swapped, 'c')).toEqual({ src: ['c', 'b'], active: 1 });
  });

  it('loads a source the hidden slot does not hold into the active slot', () => {
    expect(showSource({ src: ['a', 'b'], active: 0 }, 'c')).toEqual({ src: ['c', 'b'], active: 0 });
  });

  it('keeps the same object when nothing changes, and does not preload what is shown', () => {
    const slots = { src: ['a', 'b'], active: 0 } as const;
    expect(showSource(slots, 'a')).toBe(slots);
    expect(preloadSource(slots, 'a')).toBe(slots);
    expect(preloadSource(slots, undefined)).toBe(slots);
  });

  it('replaces a failed source wherever it is', () => {
    expect(replaceSource({ src: ['p', 'b'], active: 0 }, 'p', 'full')).toEqual({ src: ['full', 'b'], active: 0 });
  });
});

describe('preroll', () => {
  it('keeps the lead within 0.12..1.2 s', () => {
    expect([prerollLeadSeconds(50), prerollLeadSeconds(150), prerollLeadSeconds(5000)]).toEqual([0.12, 0.15, 1.2]);
  });

  it('starts only when the cut is ahead and within the lead at the playback rate', () => {
    // 4 frames at 30 fps is 0.133 s: inside a 150 ms lead, outside it at half speed.
    expect(shouldStartPreroll(104, 100, 30, 1, 150)).toBe(true);
    expect(shouldStartPreroll(104, 100, 30, 0.5, 150)).toBe(false);
    expect(shouldStartPreroll(100, 100, 30, 1, 150)).toBe(false);
    expect(shouldStartPreroll(130, 100, 30, 1, 150)).toBe(false);
  });

  it('learns the start-up estimate half by half within 80..1200 ms', () => {
    expect(updateStartupEstimate(150, 250)).toBe(200);
    expect(updateStartupEstimate(80, 0)).toBe(80);
    expect(updateStartupEstimate(1200, 5000)).toBe(1200);
  });
});
