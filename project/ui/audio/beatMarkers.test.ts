import { describe, expect, it } from 'vitest';
import type { Clip } from '../model/clip.ts';
import { chooseBeats, placeBeatMarkers, readBeatOptions, type Beat } from './beatMarkers.ts';

// Twelve beats, every fourth a downbeat starting at the fourth (index 3).
const beats: Beat[] = Array.from({ length: 12 }, (_, index) => ({ time: index * 0.5, confidence: 0.9, downbeat: index % 4 === 3 }));
const clip: Clip = { id: 'song', assetId: 'a', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300, label: 'song', source: 'user' };

describe('beat options and choice', () => {
  it('reads stored options, falling back to the defaults', () => {
    expect(readBeatOptions('{"mode":"every4","offsetMs":500.4,"minConfidence":12}')).toEqual({ mode: 'every4', offsetMs: 300, minConfidence: 50 });
    expect(readBeatOptions('not json')).toEqual({ mode: 'downbeats', offsetMs: 0, minConfidence: 50 });
  });

  it.each([
    ['every4', [3, 7, 11]],
    ['downbeats', [3, 7, 11]],
    ['every2', [3, 5, 7, 9, 11]],
    ['beats', [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]],
  ] as const)('%s keeps the beats %j', (mode, want) => {
    const chosen = chooseBeats(beats, { mode, offsetMs: 0, minConfidence: 50 });
    expect(chosen.map((beat) => beats.indexOf(beat))).toEqual(want);
  });

  it('counts every N beats among the beats sure enough', () => {
    const unsure = beats.map((beat, index) => (index === 5 ? { ...beat, confidence: 0.3 } : beat));
    expect(chooseBeats(unsure, { mode: 'every4', offsetMs: 0, minConfidence: 50 }).map((beat) => unsure.indexOf(beat))).toEqual([3, 8]);
  });
});

describe('placeBeatMarkers', () => {
  it('places the beats with the offset and replaces only the clip’s earlier beat markers', () => {
    const others = [
      { id: 'm1', frame: 10, note: '' },
      { id: 'old', frame: 20, note: '節拍:song' },
    ];
    const placed = placeBeatMarkers(others, clip, [beats[3]!, beats[4]!], { mode: 'beats', offsetMs: 100, minConfidence: 50 }, 30, new Date(0), () => 0);
    expect(placed.markers).toEqual([
      { id: 'm1', frame: 10, note: '' },
      { id: 'marker_beat_000000000', frame: 48, label: '小節', color: 'red', note: '節拍:song', source: 'ai', createdAt: '1970-01-01T00:00:00.000Z' },
      { id: 'marker_beat_000000000', frame: 63, label: '拍', color: 'blue', note: '節拍:song', source: 'ai', createdAt: '1970-01-01T00:00:00.000Z' },
    ]);
    expect([placed.added, placed.downbeats, placed.truncated]).toEqual([2, 1, false]);
  });

  it('leaves out beats outside the clip and stops at 2000 markers', () => {
    const trimmed = { ...clip, sourceInFrame: 30, sourceOutFrame: 60, timelineStartFrame: 100 };
    expect(
      placeBeatMarkers([], trimmed, beats, { mode: 'beats', offsetMs: 0, minConfidence: 50 }, 30).markers.map((marker) => (marker as { frame: number }).frame),
    ).toEqual([100, 115]);
    const many = Array.from({ length: 2100 }, (_, index) => ({ time: index / 30, confidence: 1, downbeat: false }));
    const long = { ...clip, sourceOutFrame: 3000 };
    expect(placeBeatMarkers([], long, many, { mode: 'beats', offsetMs: 0, minConfidence: 50 }, 30)).toMatchObject({ added: 2000, truncated: true });
  });
});
