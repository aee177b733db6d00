// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../app/ui/root/testing/mount';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { LIVE_DRAG_ATTRIBUTE } from '../overlays/components/previewOverlayTypes.ts';
import { PageDrawnLayers } from './PageDrawnLayers.tsx';
import { planCardFiles, titleCardHandOver, TitleCardsContext } from './titleCardHandOver.ts';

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

describe('ready title cards handed over', () => {
  const a = title('a');
  const b = title('b');
  const states = new Map([
    ['a', { key: 'ka', status: 'ready', progress: 100, path: '/r/ka.mov', src: 'http://127.0.0.1:5174/media?path=ka', exportReady: true }],
    ['b', { key: 'kb', status: 'rendering', progress: 40, exportReady: false }],
  ]);
  const layersWith = async (clips: readonly Clip[], nativeDrawsCards: boolean) => {
    const document = { fps: 30, tracks: [newTrack('v1')], clips, assets: [] };
    const handOver = titleCardHandOver({ ...document, clips: [a, b] }, states);
    const mounted = await mount(
      <TitleCardsContext.Provider value={handOver}>
        <PageDrawnLayers
          document={document}
          frame={10}
          playing={false}
          canvas={{ width: 1920, height: 1080 }}
          environment={{ desktop: false } as never}
          nativeDrawsCards={nativeDrawsCards}
        />
      </TitleCardsContext.Provider>,
    );
    return [...mounted.container.querySelectorAll('.page-title-layer')].map((layer) => ({
      movie: layer.querySelector('video')?.getAttribute('src') ?? null,
      live: layer.querySelector('.page-title-card') !== null,
    }));
  };

  it('plays a ready card in the page, and leaves it to the native player when that shows the program', async () => {
    expect(await layersWith([a, b], false)).toEqual([
      { movie: 'http://127.0.0.1:5174/media?path=ka', live: true },
      { movie: null, live: true },
    ]);
    // The native player draws "a" from its card: the page draws no second copy of it.
    expect(await layersWith([a, b], true)).toEqual([
      { movie: null, live: false },
      { movie: null, live: true },
    ]);
    expect(planCardFiles(titleCardHandOver({ tracks: [newTrack('v1')], clips: [a, b], assets: [] }, states), [a, b])).toEqual({ a: '/r/ka.mov' });
  });

  it('draws a title live again once it is no longer the record its card was made for', async () => {
    const moved = { ...a, textStyle: { xPercent: 20 } } as Clip;
    expect(await layersWith([moved, b], true)).toEqual([
      { movie: null, live: true },
      { movie: null, live: true },
    ]);
    expect(planCardFiles(titleCardHandOver({ tracks: [newTrack('v1')], clips: [a, b], assets: [] }, states), [moved, b])).toBeUndefined();
  });

  it('keeps a title over a still picture live: its card cannot sit between the picture and the text', () => {
    const picture = { id: 'p', assetId: 'img', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30, label: 'p', source: 'user' } as Clip;
    const document = { fps: 30, tracks: [newTrack('v1')], clips: [picture, a], assets: [{ id: 'img', type: 'image', name: 'p.png', path: '/p.png' }] } as never;
    expect(titleCardHandOver(document, states).cards.size).toBe(0);
  });
});
