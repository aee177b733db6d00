import { describe, expect, it } from 'vitest';
import { createRenderTimingProbe, recordPanelRender, setRenderTraceSink, slowCommitLine } from './renderTiming.ts';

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

describe('slow commits', () => {
  it.each([
    ['program-monitor', 'update', 31.26, { type: 'render:monitor', text: '31.3 ms update' }],
    ['app', 'mount', 45, { type: 'render:app', text: '45 ms mount' }],
    ['text-style-panel', 'nested-update', 80, { type: 'render:text-style-panel', text: '80 ms nested-update' }],
    ['timeline-panel', 'update', 30, undefined],
    ['timeline-panel', 'update', Number.NaN, undefined],
  ])('%s %s taking %s ms', (panel, phase, ms, line) => {
    expect(slowCommitLine(panel, phase, ms)).toEqual(line);
  });

  it('writes only the slow commits to the sink the page sets', () => {
    const written: string[] = [];
    setRenderTraceSink((type, text) => written.push(`${type} ${text}`));
    recordPanelRender('media-bin', 'update', 5);
    recordPanelRender('media-bin', 'update', 64);
    setRenderTraceSink(undefined);
    recordPanelRender('media-bin', 'update', 64);
    expect(written).toEqual(['render:mediabin 64 ms update']);
  });
});
