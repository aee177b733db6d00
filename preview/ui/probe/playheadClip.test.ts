import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { newTrack, type Track } from '../../../project/ui/model/tracks.ts';
import { clipAtPlayhead, clipCoversFrame } from './playheadClip.ts';

const asset = (id: string, type: string, extra: Record<string, unknown> = {}): Asset => ({ id, type, name: id, path: '', fps: 30, durationFrames: 300, ...extra });
const clip = (id: string, trackId: string, assetId: string, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId,
  trackId,
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 60,
  label: id,
  source: 'user',
  ...extra,
});
const assets = [asset('movie', 'video'), asset('song', 'audio'), asset('card', 'generated', { generatedKind: 'text' })];
const tracks = (changes: Record<string, Partial<Track>> = {}): Track[] => ['v2', 'v1', 'a1'].map((id) => ({ ...newTrack(id), ...changes[id] }));

describe('clipCoversFrame', () => {
  it.each([
    ['inside', {}, 10, true],
    ['at the start', { timelineStartFrame: 10 }, 10, true],
    ['at the exclusive end', {}, 60, false],
    ['at double speed the clip is half as long', { speed: 2 }, 30, false],
    ['disabled', { disabled: true }, 10, false],
    ['an empty source range covers nothing', { sourceOutFrame: 0 }, 0, false],
  ])('%s', (_name, changes, frame, want) => {
    expect(clipCoversFrame(clip('c', 'v1', 'movie', changes), frame)).toBe(want);
  });
});

describe('clipAtPlayhead', () => {
  const video = clip('video', 'v1', 'movie');
  const sound = clip('sound', 'a1', 'song');

  it('skips a disabled title for the video clip below it', () => {
    const title = clip('title', 'v2', 'card', { text: '標題', disabled: true });
    expect(clipAtPlayhead({ tracks: tracks(), clips: [title, video, sound], assets }, 10)?.id).toBe('video');
  });

  it('does not choose a title on a muted track', () => {
    const title = clip('title', 'v2', 'card', { text: '標題' });
    expect(clipAtPlayhead({ tracks: tracks(), clips: [video, title], assets }, 10)?.id).toBe('title');
    expect(clipAtPlayhead({ tracks: tracks({ v2: { muted: true } }), clips: [video, title], assets }, 10)?.id).toBe('video');
  });

  it('prefers a title on a lower track over a video on a higher one', () => {
    const over = clip('over', 'v2', 'movie');
    const title = clip('title', 'v1', 'card', { text: '' });
    expect(clipAtPlayhead({ tracks: tracks(), clips: [over, title], assets }, 10)?.id).toBe('title');
  });

  it('falls back to the sound clip, then to none', () => {
    const later = clip('later', 'v1', 'movie', { timelineStartFrame: 100 });
    expect(clipAtPlayhead({ tracks: tracks(), clips: [later, sound], assets }, 10)?.id).toBe('sound');
    expect(clipAtPlayhead({ tracks: tracks({ a1: { muted: true } }), clips: [later, sound], assets }, 10)).toBeUndefined();
  });
});
