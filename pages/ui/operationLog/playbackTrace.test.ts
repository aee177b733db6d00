// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { isPagePlaying, operationLogEntries, pageUptime, resetOperationLog } from './operationLog.ts';
import {
  armPlaybackTrace,
  isTraceArmed,
  mediaElementsSnapshot,
  onTraceArmed,
  playbackTraceReport,
  sampleWhileArmed,
  traceEvent,
  traceSample,
  traceSlowStep,
  videoLuminanceProbe,
} from './playbackTrace.ts';

let now = 0;
beforeEach(() => {
  now = 1000;
  resetOperationLog(() => now);
});

describe('the playback trace', () => {
  it.each([
    [100, 500],
    [120_000, 60_000],
    [8000, 8000],
    [Number.NaN, 500],
  ])('arming for %s ms arms it for %s ms', (asked, armed) => {
    const start = pageUptime();
    expect(armPlaybackTrace(asked, {}, start)).toBe(armed);
    expect(isTraceArmed(start + armed - 1)).toBe(true);
    expect(isTraceArmed(start + armed)).toBe(false);
  });

  it('keeps 4000 samples of 4001, stamped from the start, and clears them when armed again', () => {
    const listener = vi.fn();
    const stop = onTraceArmed(listener);
    armPlaybackTrace(60_000, { lum: true }, 0);
    for (let n = 0; n <= 4000; n += 1) traceSample({ frame: n }, 10 + n);
    const report = playbackTraceReport(10);
    expect(report.samples).toHaveLength(4000);
    expect(report.samples[0]).toEqual({ ms: 10, frame: 0 });
    expect(report.flags).toEqual({ lum: true, liveFrame: true });
    armPlaybackTrace(1000, { liveFrame: false }, 0);
    expect(playbackTraceReport(0)).toEqual({ armed: true, flags: { lum: false, liveFrame: false }, samples: [], events: [] });
    expect(listener).toHaveBeenCalledTimes(2);
    stop();
    armPlaybackTrace(1000, {}, 0);
    expect(listener).toHaveBeenCalledTimes(2);
    traceSample({ late: true }, 5000);
    expect(playbackTraceReport(5000)).toMatchObject({ armed: false, samples: [] });
  });

  it('writes the player steps to the operation log, moving the playing flag, armed or not', () => {
    armPlaybackTrace(500, {}, 0);
    traceEvent('nativePlay', '12', 10_000);
    expect(isPagePlaying()).toBe(true);
    traceEvent('nativeDrift', '1.00 1.20', 10_000);
    traceEvent('nativePause', undefined, 10_000);
    expect(isPagePlaying()).toBe(false);
    expect(operationLogEntries().map((entry) => [entry.type, entry.detail])).toEqual([
      ['播放：nativePlay', '12'],
      ['播放：nativePause', undefined],
    ]);
    // The trace itself was no longer armed.
    expect(playbackTraceReport(10_000).events).toEqual([]);
  });

  it('keeps every event while armed, and slow drawing steps over 30 ms', () => {
    armPlaybackTrace(5000, {}, 100);
    traceEvent('pluginSkip', 'seeking', 150);
    traceSlowStep('matteDraw', 31, 160);
    traceSlowStep('matteDraw', 30, 170);
    expect(playbackTraceReport(200).events).toEqual([
      { ms: 50, name: 'pluginSkip', detail: 'seeking' },
      { ms: 60, name: 'matteDraw', detail: '31 ms' },
    ]);
  });
});

describe('sampling while armed', () => {
  it('samples each frame while armed, stops when the trace runs out and starts again on the next arming', () => {
    now += 60_000; // past any trace armed before
    const queued: (() => void)[] = [];
    const runFrame = () => queued.shift()?.();
    let frame = 0;
    const stop = sampleWhileArmed(
      () => ({ frame: (frame += 1) }),
      (step) => queued.push(step),
      () => queued.splice(0),
    );
    expect(queued).toHaveLength(0);
    armPlaybackTrace(500);
    runFrame();
    runFrame();
    expect(playbackTraceReport().samples.map((sample) => sample.frame)).toEqual([1, 2]);
    now += 500;
    runFrame();
    expect(queued).toHaveLength(0);
    expect(playbackTraceReport().samples).toHaveLength(2);
    armPlaybackTrace(500);
    runFrame();
    expect(playbackTraceReport().samples.map((sample) => sample.frame)).toEqual([3]);
    stop();
    expect(queued).toHaveLength(0);
    armPlaybackTrace(500);
    expect(queued).toHaveLength(0);
  });
});

describe('media probes', () => {
  it('answers −2 without the brightness flag and −1 without a frame', () => {
    armPlaybackTrace(500, { lum: false }, 0);
    expect(videoLuminanceProbe(document.createElement('video'))).toBe(-2);
    armPlaybackTrace(500, { lum: true }, 0);
    expect(videoLuminanceProbe(null)).toBe(-1);
    expect(videoLuminanceProbe(document.createElement('video'))).toBe(-1);
  });

  it('describes each media element with its kind, state, source tail and audibility', () => {
    const root = document.createElement('div');
    const main = document.createElement('video');
    main.src = 'http://127.0.0.1/media?path=/home/a/%E6%B8%AF%E5%8F%A3%20harbour-long-name.mp4';
    const music = document.createElement('audio');
    music.className = 'bed-audio extra';
    music.muted = true;
    root.append(main, music);
    const [video, audio] = mediaElementsSnapshot(root, main);
    expect(video).toMatchObject({ k: 'main', p: true, t: 0, a: true, v: false });
    expect(video.s).toBe('e/a/港口 harbour-long-name.mp4');
    expect(audio).toMatchObject({ k: 'bed-audio', a: false });
    expect(audio).not.toHaveProperty('v');
  });
});
