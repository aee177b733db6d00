import { describe, expect, it } from 'vitest';
import { createRenderTimingProbe } from './renderTiming.ts';

describe('render timing probe', () => {
  it('counts commits per panel only while measuring, each measurement from empty', () => {
    const probe = createRenderTimingProbe();
    probe.record('timeline-panel', 'update', 40);
    probe.start();
    probe.record('timeline-panel', 'update', 4);
    probe.record('timeline-panel', 'update', 9);
    probe.record('program-monitor', 'mount', 2);
    probe.record('text-style-panel', 'update', Number.NaN);
    probe.stop();
    probe.record('timeline-panel', 'update', 100);
    expect(probe.regions()).toEqual({ timeline: { commits: 2, totalMs: 13, maxMs: 9 }, monitor: { commits: 1, totalMs: 2, maxMs: 2 } });
    probe.start();
    expect(probe.regions()).toEqual({});
  });
});
