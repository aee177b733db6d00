import { describe, expect, it, vi } from 'vitest';
import { createRegionTargetStack } from './regionTargets.ts';

const target = (effectId: string) => ({
  clipId: 'clip',
  effectId,
  effectName: effectId,
  paramLabel: '中心',
  region: { cx: 0, cy: 0, width: 20, height: 20 },
  limits: { minWidth: 1, maxWidth: 100, minHeight: 1, maxHeight: 100 },
  shape: 'rect',
});

describe('the region target stack', () => {
  it('lets the last registered target win and falls back when it is withdrawn', () => {
    const stack = createRegionTargetStack();
    const listener = vi.fn();
    stack.subscribe(listener);
    const withdrawBlur = stack.register(target('blur'));
    const withdrawMosaic = stack.register(target('mosaic'));
    expect(stack.current()?.effectId).toBe('mosaic');
    withdrawBlur();
    expect(stack.current()?.effectId).toBe('mosaic');
    withdrawMosaic();
    expect(stack.current()).toBeUndefined();
    withdrawMosaic();
    expect(listener).toHaveBeenCalledTimes(4);
  });
});
