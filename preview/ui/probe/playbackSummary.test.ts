import { describe, expect, it } from 'vitest';
import { summarizePlayback, type PlaybackRun } from './playbackSummary.ts';

const run = (changes: Partial<PlaybackRun>): PlaybackRun => ({
  durationMs: 1000,
  intervals: [],
  regions: {},
  textCardVideosMax: 0,
  textCardSamples: 0,
  domNodes: { monitor: 0, timeline: 0, inspector: 0, total: 0 },
  ...changes,
});

describe('summarizePlayback', () => {
  it.each([
    ['four uneven frames', { intervals: [16, 17, 16, 60] }, { frames: 4, fps: 4, p50Ms: 17, p95Ms: 60, maxMs: 60, over50Ms: 1 }],
    ['no frames', { intervals: [] }, { frames: 0, fps: 0, p50Ms: 0, p95Ms: 0, maxMs: 0, over50Ms: 0 }],
    ['a zero duration', { durationMs: 0.2, intervals: [16] }, { durationMs: 0, frames: 1, fps: 0 }],
    ['one decimal', { durationMs: 1234.4, intervals: [16.66, 16.74, 33.36, 50] }, { durationMs: 1234, fps: 3.2, p50Ms: 33.4, maxMs: 50, over50Ms: 0 }],
  ])('%s', (_name, changes, want) => {
    expect(summarizePlayback(run(changes))).toMatchObject(want);
  });

  it('reports each panel with its average, longest and total time', () => {
    const summary = summarizePlayback(run({ regions: { timeline: { commits: 3, totalMs: 10.04, maxMs: 6.66 }, monitor: { commits: 0, totalMs: 0, maxMs: 0 } } }));
    expect(summary.regions).toEqual({ timeline: { commits: 3, avgMs: 3.3, maxMs: 6.7, totalMs: 10 }, monitor: { commits: 0, avgMs: 0, maxMs: 0, totalMs: 0 } });
  });
});
