import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { transitionLayerLook, transitionPreviewAt } from './transitionPreview.ts';

const clip = (id: string, start: number, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId: 'asset_v',
  trackId: 'v1',
  timelineStartFrame: start,
  sourceInFrame: 100,
  sourceOutFrame: 160,
  label: id,
  source: 'user',
  ...extra,
});

describe('the page-drawn transition into the next clip', () => {
  const outgoing = clip('a', 0);
  const incoming = clip('b', 60, { transition: { type: 'dipToBlack', durationFrames: 20, alignment: 'center' } });
  const clips = [outgoing, incoming];

  it('runs over the frames before the cut with progress from the window start', () => {
    expect(transitionPreviewAt(clips, outgoing, 49, 30).active).toBe(false);
    const state = transitionPreviewAt(clips, outgoing, 55, 30);
    expect(state).toMatchObject({ active: true, progress: 0.5, type: 'dipToBlack', startFrame: 50, durationFrames: 10 });
    expect(state.incomingClip?.id).toBe('b');
    expect(transitionPreviewAt(clips, outgoing, 60, 30).active).toBe(false);
  });

  it('is inactive without a transition on the next clip or with a gap before it', () => {
    expect(transitionPreviewAt([outgoing, clip('b', 60)], outgoing, 55, 30).active).toBe(false);
    expect(transitionPreviewAt([outgoing, { ...incoming, timelineStartFrame: 61 }], outgoing, 55, 30).active).toBe(false);
    expect(transitionPreviewAt(clips, undefined, 55, 30).active).toBe(false);
  });

  it.each([
    [
      'dipToBlack at 0.5: incoming at half, a black dip at half over it, own picture at half',
      'dipToBlack',
      0.5,
      { incomingOpacity: 0.5, dip: { color: '#000000', opacity: 0.5 }, outgoingOpacity: 0.5 },
    ],
    ['dipToWhite at 0.25', 'dipToWhite', 0.25, { incomingOpacity: 0.25, dip: { color: '#ffffff', opacity: 0.75 }, outgoingOpacity: 0.75 }],
    ['a dissolve keeps the own picture', 'dissolve', 0.3, { incomingOpacity: 0.3, outgoingOpacity: 1 }],
    ['a push dims the own picture, no dip', 'push', 0.3, { incomingOpacity: 0.3, outgoingOpacity: 0.7 }],
  ])('%s', (_name, type, progress, want) => {
    expect(transitionLayerLook({ active: true, progress, type, startFrame: 0, durationFrames: 10 })).toEqual(want);
  });
});
