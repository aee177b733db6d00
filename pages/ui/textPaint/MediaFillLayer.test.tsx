// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount } from '../../../app/ui/root/testing/mount';
import { defaultTextMatte, normalizeMediaFill, type TextMatteSource } from '../../../project/ui/model/text/mediaFill.ts';
import { MediaFillLayer } from './MediaFillLayer.tsx';
import { mediaFillSeconds } from './mediaFillFrame.ts';

afterEach(() => {
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

describe('the media time of a fill', () => {
  it.each([
    ['inside a 3 s video', { durationSeconds: 3 }, 36, true, 1.2],
    ['looping a 3 s video', { durationSeconds: 3 }, 126, true, 1.2],
    ['held at the end without loop', { durationSeconds: 3 }, 126, false, 2.9],
    ['of a video known by frames at its own rate', { durationFrames: 50, fps: 25 }, 75, true, 0.5],
    ['of unknown length', {}, 126, true, 4.2],
    ['before the clip starts', { durationSeconds: 3 }, -10, true, 0],
  ])('%s', (_name, asset, frame, loop, seconds) => {
    expect(mediaFillSeconds(asset, 0, frame, 30, loop)).toBeCloseTo(seconds, 6);
  });
});

describe('the media fill layer', () => {
  const layer = async (matte: TextMatteSource) => {
    // The layer measures its own box: 200 × 100 here.
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ width: 200, height: 100 } as DOMRect);
    const fill = { ...normalizeMediaFill({ enabled: true, assetId: 'a', offsetXPercent: 20, fit: 'contain' })!, matte };
    const mounted = await mount(
      <MediaFillLayer breakOffsets={[]} matte={matte} mediaFill={fill} mediaUrl="file:///m/sea.png" opacity={0.8} previewScale={1} style={{ fontSize: 40 }} text="海" />,
    );
    return mounted.container.querySelector<HTMLElement>('.text-media-matte-layer')!;
  };

  it('shows the media through a usable matte, placed and fitted as the fill says', async () => {
    const shown = await layer({ ...(defaultTextMatte('shape') as Extract<TextMatteSource, { kind: 'shape' }>), inverted: true });
    expect(shown.dataset.mediaMatte).toBe('alpha-rectangle-inverted');
    expect(shown.style.backgroundImage).toContain('file:///m/sea.png');
    expect(shown.style.backgroundPosition).toBe('60% 50%');
    expect(shown.style.backgroundSize).toBe('contain');
    expect(shown.style.opacity).toBe('0.8');
    expect(shown.getAttribute('style')).toContain('mask-image: url("data:image/svg+xml,');
  });

  it('stays invisible while its pen path is open or has too few points', async () => {
    const pen = defaultTextMatte('pen') as Extract<TextMatteSource, { kind: 'pen' }>;
    for (const matte of [
      { ...pen, closed: false },
      { ...pen, points: pen.points.slice(0, 2) },
    ]) {
      expect((await layer(matte)).style.opacity).toBe('0');
    }
  });
});
