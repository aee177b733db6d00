import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { textClipsDrawnLive } from './cachedTextCards.ts';

const clip = (id: string, trackId: string, assetId: string, start: number, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId,
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: id,
  source: 'user',
  ...extra,
});
const asset = (id: string, type: string, extra: Record<string, unknown> = {}) => ({ id, type, name: id, path: `/${id}`, fps: 30, durationFrames: 300, ...extra });

describe('text clips drawn live instead of from their cached card', () => {
  const assets = [
    asset('img', 'image'),
    asset('vid', 'video'),
    asset('music', 'generated', { generatedKind: 'music' }),
    asset('gen', 'generated', { generatedKind: 'image' }),
  ];
  const tracks = ['v2', 'v1', 'a1'].map(newTrack);

  it.each([
    ['a text overlapping an image clip is drawn live', [clip('pic', 'v1', 'img', 10)], true],
    ['a text overlapping a generated picture is drawn live', [clip('pic', 'v1', 'gen', 10)], true],
    ['a text over video keeps its card', [clip('pic', 'v1', 'vid', 10)], false],
    ['an image clip that ends before the text does not count', [clip('pic', 'v1', 'img', -30)], false],
    ['generated music does not count', [clip('pic', 'a1', 'music', 0)], false],
  ])('%s', (_name, others, live) => {
    const document = { assets, tracks, clips: [clip('t', 'v2', 'img', 0, { text: '字' }), ...others] };
    expect(textClipsDrawnLive(document).has('t')).toBe(live);
  });

  it('ignores an image on a hidden track', () => {
    const hidden = tracks.map((track) => (track.id === 'v1' ? { ...track, muted: true } : track));
    const document = { assets, tracks: hidden, clips: [clip('t', 'v2', 'img', 0, { text: '字' }), clip('pic', 'v1', 'img', 0)] };
    expect(textClipsDrawnLive(document).size).toBe(0);
  });
});
