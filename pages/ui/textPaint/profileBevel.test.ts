import { describe, expect, it } from 'vitest';
import { isProfileBevelSupported, profileBevelCapture, profileTable, renderProfileBevel } from './profileBevel.ts';

describe('profile bevel outside a page', () => {
  it('is not offered and draws nothing without WebGL 2', () => {
    expect(isProfileBevelSupported()).toBe(false);
    expect(renderProfileBevel({ width: 4, height: 4 } as OffscreenCanvas, {} as never, 4, 1, {} as HTMLCanvasElement)).toBe(false);
  });

  it('spreads the profile samples over 256 entries by linear interpolation', () => {
    const table = profileTable(Array.from({ length: 65 }, (_, i) => i / 64));
    expect([table[0], table[128], table[255]]).toEqual([0, 128, 255]);
    expect(profileTable([0, 1, 0])[128]).toBe(254);
    expect(profileTable([2, -1])[0]).toBe(255);
  });

  it('captures with a pad of a tenth of the width (4..64) at a pixel ratio of 1..2', () => {
    expect(profileBevelCapture(20, 3)).toEqual({ pad: 4, scale: 2 });
    expect(profileBevelCapture(2000, 0)).toEqual({ pad: 64, scale: 1 });
  });
});
