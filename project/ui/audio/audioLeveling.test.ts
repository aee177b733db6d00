import { describe, expect, it } from 'vitest';
import type { Asset } from '../model/assets.ts';
import type { Clip } from '../model/clip.ts';
import type { Track } from '../model/tracks.ts';
import {
  addDuckPoint,
  audioAnalysisKey,
  chooseDuckReferenceTrack,
  duckPluginFromRanges,
  levelPluginFromAnalysis,
  moveDuckPoint,
  removeDuckPoint,
  speechRangesFromAnalysis,
  type AudioAnalysis,
} from './audioLeveling.ts';
import { makeAudioPlugin } from './audioPlugins.ts';

const clip = (over: Partial<Clip> = {}): Clip => ({
  id: 'm',
  assetId: 'song',
  trackId: 'a3',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 300,
  label: 'music',
  source: 'user',
  ...over,
});
const analysis = (activeRmsDb: number | null, peakDb: number): AudioAnalysis => ({ windows: [], activeRmsDb, peakDb, duration: 1 });

describe('levelPluginFromAnalysis', () => {
  it.each([
    [-30, -4, 3],
    [-30, -20, 10],
    [-90, -80, 24],
  ])('active %d dB with peak %d dB gets %d dB', (active, peak, want) => {
    expect(levelPluginFromAnalysis(analysis(active, peak), 'k', -20)).toMatchObject({ id: 'korvel.audio.level', gainDb: want, analysisKey: 'k' });
  });

  it('refuses a clip without speech', () => {
    expect(levelPluginFromAnalysis(analysis(null, -120), 'k', -20)).toEqual({ error: '這段沒有足夠的有聲內容，沒有變更音量。' });
  });
});

describe('duckPluginFromRanges', () => {
  const L = 300;
  it('merges close ranges and ramps around them', () => {
    const plugin = duckPluginFromRanges(
      [
        [170, 200],
        [100, 160],
      ],
      clip(),
      30,
      12,
      0.15,
      0.6,
      'k',
      'a2',
    );
    expect(plugin.points).toEqual([
      [0, 0],
      [95.5, 0],
      [100, -12],
      [200, -12],
      [218, 0],
      [L, 0],
    ]);
    expect(plugin).toMatchObject({ referenceTrackId: 'a2', anchorSourceInFrame: 0, anchorSpeed: 1 });
  });

  it('lowers the first frames after speech that ended just before the clip', () => {
    const plugin = duckPluginFromRanges([[0, 95]], clip({ timelineStartFrame: 100 }), 30, 12, 0.15, 0.6, 'k', 'a2');
    expect(plugin.points[0]?.[1]).toBeCloseTo((-12 * 13) / 18);
  });

  it('gives a clip wholly inside speech two points at the depth', () => {
    expect(duckPluginFromRanges([[-50, 400]], clip(), 30, 12, 0.15, 0.6, 'k', 'a2').points).toEqual([
      [0, -12],
      [L, -12],
    ]);
  });
});

describe('speechRangesFromAnalysis', () => {
  it('places loud windows on the timeline within the clip', () => {
    const windows = [
      { start: 0, end: 0.1, rmsDb: -20 },
      { start: 0.1, end: 0.2, rmsDb: -50 },
      { start: 0.2, end: 0.3, rmsDb: -30 },
    ];
    const ranges = speechRangesFromAnalysis(
      { windows, activeRmsDb: -20, peakDb: -10, duration: 0.3 },
      clip({ timelineStartFrame: 10, sourceOutFrame: 8, speed: 1 }),
      30,
      -38,
    );
    expect(ranges).toEqual([
      [10, 13],
      [16, 18],
    ]);
  });
});

describe('chooseDuckReferenceTrack', () => {
  it('lets the narration track win over a longer music overlap', () => {
    const tracks: Track[] = [
      { id: 'a2', type: 'audio', name: 'A2 旁白', solo: false },
      { id: 'a3', type: 'audio', name: 'A3 BGM', solo: false },
      { id: 'a4', type: 'audio', name: 'A4', solo: false },
    ];
    const assets = [{ id: 'song', type: 'audio', name: 's', path: '/s.wav', fps: 30, durationFrames: 900 }] as Asset[];
    const music = clip({ id: 'music', trackId: 'a4', sourceOutFrame: 400 });
    const clips = [music, clip({ id: 'vo', trackId: 'a2', sourceOutFrame: 50 }), clip({ id: 'bgm', trackId: 'a3', sourceOutFrame: 400 })];
    expect(chooseDuckReferenceTrack({ clips, tracks, assets }, music, ['a3', 'a2'])).toBe('a2');
    expect(chooseDuckReferenceTrack({ clips, tracks, assets }, undefined, ['a3', 'a2'])).toBe('a3');
  });
});

describe('curve edits', () => {
  const curve = makeAudioPlugin('korvel.audio.duck', {
    points: [
      [0, 0],
      [50, -12],
      [100, 0],
    ],
    anchorSourceInFrame: 0,
    anchorSpeed: 1,
  });
  it('stops a moved point just before its neighbour and keeps at least two points', () => {
    expect(moveDuckPoint(curve, clip(), 1, 150, -70).points[1]).toEqual([99.999, -60]);
    expect(moveDuckPoint(curve, clip(), 7, 10, 0)).toBe(curve);
    const two = removeDuckPoint(curve, 1);
    expect(two.points).toEqual([
      [0, 0],
      [100, 0],
    ]);
    expect(removeDuckPoint(two, 0)).toBe(two);
    expect(addDuckPoint(curve, clip({ sourceInFrame: 20 }), 30, -3).points).toEqual([
      [0, 0],
      [50, -3],
      [100, 0],
    ]);
  });
});

describe('audioAnalysisKey', () => {
  it('changes when a clip moves but not when only the analysis key of a plug-in does', () => {
    const tracks: Track[] = [{ id: 'a3', type: 'audio', name: 'A3', solo: false }];
    const assets = [{ id: 'song', type: 'audio', name: 's', path: '/s.wav', fps: 30, durationFrames: 900 }] as Asset[];
    const doc = (c: Clip) => ({ id: 'p', fps: 30, clips: [c], tracks, assets, projectRootPath: '/p' });
    const base = clip({ audio: { plugins: [{ id: 'korvel.audio.level', version: 1, enabled: true, gainDb: 3, analysisKey: 'one' }] } });
    const relabelled = clip({ audio: { plugins: [{ id: 'korvel.audio.level', version: 1, enabled: true, gainDb: 3, analysisKey: 'two' }] } });
    const moved = { ...base, timelineStartFrame: 5 };
    expect(audioAnalysisKey(doc(base), [base])).toBe(audioAnalysisKey(doc(relabelled), [relabelled]));
    expect(audioAnalysisKey(doc(moved), [moved])).not.toBe(audioAnalysisKey(doc(base), [base]));
  });
});
