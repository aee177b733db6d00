import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { clampSourceFrame, defaultSourceFrame, normalizeSourceRange, sourceEditKey } from './sourceRange.ts';

const video: Asset = { id: 'cam', type: 'video', name: 'cam.mp4', path: '/m/cam.mp4', fps: 30, durationFrames: 300, audioStreams: 1 };
const song: Asset = { id: 'song', type: 'audio', name: 'song.wav', path: '/m/song.wav', fps: 30, durationFrames: 600 };

describe('source ranges', () => {
  it.each([
    ['inside', 10, 40, 100, { inFrame: 10, outFrame: 40 }],
    ['rounded', 10.5, 39.4, 100, { inFrame: 11, outFrame: 39 }],
    ['out before in', 50, 20, 100, { inFrame: 50, outFrame: 51 }],
    ['past the end', 120, 300, 100, { inFrame: 99, outFrame: 100 }],
    ['missing ends', undefined, undefined, 100, { inFrame: 0, outFrame: 100 }],
    ['not numbers', Number.NaN, Number.POSITIVE_INFINITY, 100, { inFrame: 0, outFrame: 100 }],
  ])('normalizes %s', (_name, inFrame, outFrame, length, want) => {
    expect(normalizeSourceRange(inFrame, outFrame, length)).toEqual(want);
  });

  it.each([
    [Number.NaN, 100, 0],
    [-5, 100, 0],
    [100, 100, 100],
    [140.6, 100, 100],
    [3, 0, 1],
  ])('clamps frame %s in a length of %s to %s', (frame, length, want) => {
    expect(clampSourceFrame(frame, length)).toBe(want);
  });

  it('opens a video from its start on frame 1, anything else on its In', () => {
    expect(defaultSourceFrame(video, 0, 300)).toBe(1);
    expect(defaultSourceFrame(video, 0, 1)).toBe(0);
    expect(defaultSourceFrame(video, 30, 90)).toBe(30);
    expect(defaultSourceFrame(song, 0, 90)).toBe(0);
  });

  it.each([
    [{ code: 'Comma', key: ',' }, 'insert'],
    [{ key: '，' }, 'insert'],
    [{ code: 'Period' }, 'overwrite'],
    [{ key: '。' }, 'overwrite'],
    [{ code: 'KeyA', key: 'a' }, undefined],
  ])('reads %o as %s', (event, want) => {
    expect(sourceEditKey(event)).toBe(want);
  });
});
