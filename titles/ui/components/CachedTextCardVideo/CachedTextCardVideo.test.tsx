// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount';
import { cardLayerSeconds, cardNeedsSeek, cardPlaybackRate } from '../../model/cachedCardTiming.ts';
import { CachedTextCardVideo, type CachedTextCardVideoProps } from './CachedTextCardVideo.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('card movie timing', () => {
  it.each([
    ['the time since the clip start', 90, 30, 30, 2],
    ['never before the clip start', 10, 30, 30, 0],
    ['an fps below 1 counts as 1', 5, 0, 0, 5],
  ])('layer time: %s', (_name, playhead, start, fps, want) => {
    expect(cardLayerSeconds(playhead, start, fps)).toBeCloseTo(want, 9);
  });

  it.each([
    [1, 1.05, true, false],
    [1, 1.2, true, true],
    [1, 1.01, false, false],
    [1, 1.02, false, true],
  ])('a movie at %s for %s (playing %s) seeks: %s', (video, layer, playing, want) => {
    expect(cardNeedsSeek(video, layer, playing)).toBe(want);
  });

  it.each([
    [0, 1],
    [-2, 2],
    [10, 4],
    [0.1, 0.25],
    [Number.NaN, 1],
  ])('rate %s plays the movie at %s', (rate, want) => {
    expect(cardPlaybackRate(rate)).toBe(want);
  });
});

describe('CachedTextCardVideo', () => {
  const props = (overrides: Partial<CachedTextCardVideoProps> = {}): CachedTextCardVideoProps => ({
    src: 'http://127.0.0.1:5174/card.mov',
    clipStartFrame: 30,
    playheadFrame: 60,
    fps: 30,
    playing: false,
    playbackRate: 1,
    fallback: <div className="live-title">文字</div>,
    ...overrides,
  });

  it('shows the live title until a frame is copied, and again after a load error', async () => {
    const mounted = await mount(<CachedTextCardVideo {...props()} />);
    const layer = mounted.container.querySelector('.cached-text-card-layer')!;
    expect(layer.getAttribute('data-card-ready')).toBe('false');
    expect(mounted.container.querySelector('.live-title')).not.toBeNull();
    expect((mounted.container.querySelector('canvas') as HTMLCanvasElement).style.opacity).toBe('0');
    await act(async () => void mounted.container.querySelector('video')!.dispatchEvent(new Event('error')));
    expect(mounted.container.querySelector('.live-title')).not.toBeNull();
  });

  it('reports metadata and readiness to the trace, seeking the movie to the layer time', async () => {
    const events: string[] = [];
    const mounted = await mount(<CachedTextCardVideo {...props({ onTrace: (event) => events.push(event) })} />);
    const movie = mounted.container.querySelector('video')!;
    await act(async () => {
      movie.dispatchEvent(new Event('loadedmetadata'));
      movie.dispatchEvent(new Event('canplay'));
    });
    expect(events).toEqual(['textCardMeta', 'textCardReady']);
    expect(movie.currentTime).toBeCloseTo(1, 9);
  });
});
