import { describe, expect, it } from 'vitest';
import { changedColorStandard, colorStandardLabel, isHdrStandard, storedColorStandard } from './colorStandardPicker.ts';

describe('the colour-standard picker', () => {
  it.each([
    [undefined, '色彩未定'],
    [{ transfer: 'pq', width: 3840, height: 2160, source: 'auto' }, 'PQ (HDR10) HDR · 3840×2160'],
    [{ transfer: 'hlg', width: 1920, height: 1080, source: 'manual' }, 'HLG HDR · 1920×1080'],
    [{ transfer: 'rec709', width: 1920, height: 1080, source: 'auto' }, 'Rec.709・Apple · 1920×1080'],
    [{ transfer: 'srgb', width: 1080, height: 1920, source: 'auto', viewer: 'tv' }, 'Rec.709・電視 · 1080×1920'],
    [{ transfer: 'rec709', width: 1920, height: 1080, source: 'auto', viewer: 'web' }, 'Rec.709・Windows · 1920×1080'],
    ['not a standard', '色彩未定'],
  ])('labels %j as %s', (stored, label) => expect(colorStandardLabel(storedColorStandard(stored))).toBe(label));

  it('makes a manual standard of the chosen transfer, keeping the size, viewer and over-range flag', () => {
    const current = storedColorStandard({ transfer: 'rec709', width: 1920, height: 1080, source: 'auto', viewer: 'tv', showOverRange: true });
    const pq = changedColorStandard(current, { transfer: 'pq' });
    expect(pq).toEqual({ transfer: 'pq', width: 1920, height: 1080, source: 'manual', viewer: 'tv', showOverRange: true });
    expect(isHdrStandard(pq)).toBe(true);
    expect(changedColorStandard(undefined, { transfer: 'hlg' })).toEqual({ transfer: 'hlg', width: 3840, height: 2160, source: 'manual' });
    expect(changedColorStandard(pq, { width: 1080, height: 1920 })).toMatchObject({ transfer: 'pq', width: 1080, height: 1920 });
    expect(isHdrStandard(changedColorStandard(pq, { transfer: 'rec709' }))).toBe(false);
  });
});
