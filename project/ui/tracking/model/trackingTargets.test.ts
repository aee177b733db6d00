import { describe, expect, it } from 'vitest';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import { newTrack } from '../../model/tracks.ts';
import { lowConfidenceSpans, nextLowConfidenceSpan, previousLowConfidenceSpan, trackingTargetsFor } from './trackingTargets.ts';

const point = (frameOffset: number, confidence: number) => ({ frameOffset, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence });

describe('low-confidence spans', () => {
  it('finds two spans in 0.9, 0.1, 0.2, 0.9, 0.05, the first with minimum 0.1', () => {
    const spans = lowConfidenceSpans([0.9, 0.1, 0.2, 0.9, 0.05].map((confidence, index) => point(index, confidence)));
    expect(spans).toEqual([
      { startFrame: 1, endFrame: 2, minimumConfidence: 0.1 },
      { startFrame: 4, endFrame: 4, minimumConfidence: 0.05 },
    ]);
  });

  it('walks the points in frame order and honours the threshold', () => {
    expect(lowConfidenceSpans([point(9, 0.2), point(3, 0.2), point(5, 0.6)], 0.5)).toEqual([
      { startFrame: 3, endFrame: 3, minimumConfidence: 0.2 },
      { startFrame: 9, endFrame: 9, minimumConfidence: 0.2 },
    ]);
  });

  const spans = [
    { startFrame: 10, endFrame: 12, minimumConfidence: 0.1 },
    { startFrame: 40, endFrame: 44, minimumConfidence: 0.2 },
  ];
  it.each([
    [20, 10, 40],
    [40, 10, 10],
    [5, 40, 10],
    [50, 40, 10],
  ])('from frame %i: previous starts at %i, next at %i', (frame, previous, next) => {
    expect(previousLowConfidenceSpan(spans, frame)?.startFrame).toBe(previous);
    expect(nextLowConfidenceSpan(spans, frame)?.startFrame).toBe(next);
  });

  it('has no previous or next without spans', () => {
    expect(previousLowConfidenceSpan([], 3)).toBeUndefined();
    expect(nextLowConfidenceSpan([], 3)).toBeUndefined();
  });
});

describe('trackingTargetsFor', () => {
  const asset = (id: string, type: string, extra: Partial<Asset> = {}): Asset => ({
    id,
    type,
    name: `${id} name`,
    path: `/media/${id}`,
    fps: 30,
    durationFrames: 300,
    ...extra,
  });
  const clip = (id: string, assetId: string, trackId: string, extra: Partial<Clip> = {}): Clip => ({
    id,
    assetId,
    trackId,
    timelineStartFrame: 5,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label: '',
    source: 'user',
    ...extra,
  });
  const document = {
    fps: 25,
    projectRootPath: '/projects/p',
    tracks: ['v2', 'v1', 'a1'].map(newTrack),
    assets: [
      asset('video', 'video', { thumbnailPath: '/thumbs/video.jpg' }),
      asset('relative', 'video', { path: 'media/clip.mp4' }),
      asset('picture', 'image'),
      asset('music', 'audio'),
      asset('subs', 'subtitle'),
      asset('words', 'generated', { generatedKind: 'text' }),
    ],
    clips: [
      clip('self', 'video', 'v2'),
      clip('main', 'video', 'v1', { speed: 2 }),
      clip('rel', 'relative', 'v2', { label: '相對' }),
      clip('pic', 'picture', 'v2', { timelineDurationFrames: 40 }),
      clip('song', 'music', 'a1'),
      clip('sub', 'subs', 'v2'),
      clip('gen', 'words', 'v2'),
      clip('titled', 'picture', 'v2', { text: '字' }),
      clip('onAudio', 'video', 'a1'),
    ],
  };

  it('lists other picture clips without text, with what the chooser shows', () => {
    const candidates = trackingTargetsFor(document, 'self');
    expect(candidates.map((candidate) => candidate.id)).toEqual(['main', 'rel', 'pic']);
    expect(candidates[0]).toEqual({
      id: 'main',
      assetId: 'video',
      label: 'video name',
      trackId: 'V1',
      sourcePath: '/media/video',
      sourceInFrame: 0,
      sourceOutFrame: 90,
      sourceFps: 25,
      timelineDurationFrames: 45,
      timelineStartFrame: 5,
      supportsPixelTracking: true,
      previewPath: '/thumbs/video.jpg',
      projectRootPath: '/projects/p',
    });
    expect(candidates[1]).toMatchObject({ label: '相對', supportsPixelTracking: false });
    expect(candidates[2]).toMatchObject({ timelineDurationFrames: 40, supportsPixelTracking: false });
  });
});
