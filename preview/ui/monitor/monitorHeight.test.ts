// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { MONITOR_HEIGHT_VARIABLE, publishMonitorHeight } from './monitorHeight.ts';

describe('the published monitor height', () => {
  it('sets whole pixels on the root and leaves it alone for a monitor with no height', () => {
    const root = document.createElement('div');
    publishMonitorHeight(612.6, root);
    expect(root.style.getPropertyValue(MONITOR_HEIGHT_VARIABLE)).toBe('613px');
    publishMonitorHeight(0, root);
    publishMonitorHeight(Number.NaN, root);
    expect(root.style.getPropertyValue(MONITOR_HEIGHT_VARIABLE)).toBe('613px');
    publishMonitorHeight(540.2, root);
    expect(root.style.getPropertyValue(MONITOR_HEIGHT_VARIABLE)).toBe('540px');
  });
});
