// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../app/ui/root/testing/mount';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { normalizeTextTracking } from '../../../project/ui/model/textTracking.ts';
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

it('draws a sticker that follows another clip along the path tracked in it', async () => {
  const star = { id: 'st', type: 'image', name: 'star', path: '/m/star.png', width: 200, height: 200, objectLibrary: { type: 'sticker' } };
  const points = [0, 20].map((frameOffset) => ({ frameOffset, xPercent: frameOffset / 2, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 }));
  const sticker = {
    ...title('s'),
    text: undefined,
    assetId: 'st',
    trackId: 'v2',
    transform: { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 },
    textTracking: normalizeTextTracking({ targetClipId: 'v', enabled: true, mode: 'pixel', points }),
  } as unknown as Clip;
  const document = {
    fps: 30,
    tracks: [newTrack('v2'), newTrack('v1')],
    clips: [{ ...title('v'), text: undefined, assetId: 'none' } as Clip, sticker],
    assets: [star] as never,
  };
  const leftAt = async (frame: number) => {
    const mounted = await mount(
      <PageDrawnLayers
        document={document}
        frame={frame}
        playing={false}
        canvas={{ width: 1000, height: 500 }}
        environment={{ desktop: false, localFileUrl: (path: string) => `file://${path}` } as never}
      />,
    );
    const left = mounted.container.querySelector<HTMLElement>('img.sticker-overlay[data-clip-id="s"]')?.style.left;
    await mounted.unmount();
    return left;
  };
  // 200 px wide on a 1000 px canvas, centred: 40 %; ten frames in, the tracked path has moved it 5 %.
  expect(await leftAt(0)).toBe('40%');
  expect(await leftAt(10)).toBe('45%');
});

it('fills a graphic layer with its media through its letters, the layer letters left clear and the title below it untouched', async () => {
  const layered = {
    ...title('a'),
    textGraphicLayers: [{ id: 'l1', name: '層', enabled: true, contentSource: 'custom', text: '森林', style: { mediaFill: { enabled: true, assetId: 'pic' } } }],
  } as unknown as Clip;
  const document = { fps: 30, tracks: [newTrack('v1')], clips: [layered], assets: [{ id: 'pic', type: 'image', path: '/m/pic.png', name: 'pic' }] } as never;
  const mounted = await mount(
    <PageDrawnLayers document={document} frame={10} playing={false} canvas={{ width: 1920, height: 1080 }} environment={{ desktop: false } as never} />,
  );
  const layerId = 'a::text-layer::l1';
  expect([...mounted.container.querySelectorAll<HTMLElement>('.page-title-media-fill')].map((fill) => fill.dataset.clipId)).toEqual([layerId]);
  const fillOf = (id: string) => mounted.container.querySelector<HTMLElement>(`[data-text-clip-id="${id}"] .subtitle-text-fill`);
  expect(fillOf(layerId)?.textContent).toBe('森林');
  expect(fillOf(layerId)?.style.color).toBe('transparent');
  expect(fillOf('a')?.style.color).not.toBe('transparent');
});
