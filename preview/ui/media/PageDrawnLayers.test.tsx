// @vitest-environment happy-dom
import { afterEach, expect, it } from 'vitest';
import { mount } from '../../../app/ui/root/testing/mount';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { LIVE_DRAG_ATTRIBUTE } from '../overlays/components/previewOverlayTypes.ts';
import { PageDrawnLayers } from './PageDrawnLayers.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const title = (id: string): Clip =>
  ({ id, assetId: 'none', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: id, text: `字${id}`, source: 'user' }) as Clip;

it('plays a title from its card movie when the cache has one, with the live title standing in until a frame is drawn', async () => {
  const document = { fps: 30, tracks: [newTrack('v1')], clips: [title('a'), title('b')], assets: [] };
  const mounted = await mount(
    <PageDrawnLayers
      document={document}
      frame={10}
      playing={false}
      canvas={{ width: 1920, height: 1080 }}
      environment={{ desktop: false } as never}
      cardMovieOf={(clip) => (clip.id === 'a' ? 'http://127.0.0.1:5174/card-a.mov' : undefined)}
    />,
  );
  const layers = [...mounted.container.querySelectorAll('.page-title-layer')];
  expect(layers.map((layer) => layer.querySelector('video')?.getAttribute('src') ?? null)).toEqual(['http://127.0.0.1:5174/card-a.mov', null]);
  expect(layers.map((layer) => layer.querySelector('.page-title-card .subtitle-text-fill')?.textContent)).toEqual(['字a', '字b']);
  // Each title's layer carries the tag the monitor's transform box moves live while it is dragged.
  expect(layers.map((layer) => layer.getAttribute(LIVE_DRAG_ATTRIBUTE))).toEqual(['a', 'b']);
});

it('draws a title through its transition: half faded midway into its dissolve, untouched after it', async () => {
  const fading = { ...title('a'), transition: { type: 'dissolve', durationFrames: 10 } } as Clip;
  const document = { fps: 30, tracks: [newTrack('v1')], clips: [fading], assets: [] };
  const opacityAt = async (frame: number) => {
    const mounted = await mount(
      <PageDrawnLayers document={document} frame={frame} playing={false} canvas={{ width: 1920, height: 1080 }} environment={{ desktop: false } as never} />,
    );
    const wrapper = mounted.container.querySelector<HTMLElement>('.page-title-layer > .text-transition-wrapper');
    expect(wrapper?.querySelector('.subtitle-text-fill')?.textContent).toBe('字a');
    const opacity = wrapper?.style.opacity ?? 'missing';
    await mounted.unmount();
    return opacity;
  };
  expect(Number(await opacityAt(5))).toBeCloseTo(0.5, 2);
  expect(await opacityAt(30)).toBe('1');
});
