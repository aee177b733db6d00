// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { normalizeTextTracking } from '../../../../project/ui/model/textTracking.ts';
import { PreviewOverlays } from './PreviewOverlays.tsx';
import { NO_TITLE_CARDS, useDraggedTitle, withoutCard } from '../../media/titleCardHandOver.ts';
import type { PreviewOverlaysProps } from './previewOverlayTypes.ts';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const clip = (id: string, trackId: string, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId: 'asset_pic',
  trackId,
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 60,
  label: id,
  source: 'user',
  ...extra,
});

const pic = clip('pic', 'v1');
const title = clip('title', 'v2', { text: '標題' });
const project: ProjectDocument = {
  ...createNewProject(new Date(0)),
  tracks: ['v2', 'v1', 'a1'].map(newTrack),
  assets: [{ id: 'asset_pic', type: 'image', name: 'pic', path: '/pic.png', fps: 30, durationFrames: 150, width: 1920, height: 1080 }],
  clips: [pic, title],
};
const region = {
  clipId: 'pic',
  effectId: 'fx',
  effectName: '馬賽克',
  paramLabel: '中心',
  region: { cx: 0, cy: 0, width: 40, height: 30 },
  limits: { minWidth: 1, maxWidth: 100, minHeight: 1, maxHeight: 100 },
  shape: 'rect',
};

function props(extra: Partial<PreviewOverlaysProps> = {}): PreviewOverlaysProps {
  return {
    mode: 'timeline',
    project,
    frame: 10,
    playing: false,
    selectedClip: pic,
    guides: { thirdGrid: true, crosshair: true, centerPoint: true },
    guidesHidden: false,
    magneticSnap: true,
    objectAdjustment: true,
    canvasWidth: 1920,
    canvasHeight: 1080,
    onSelectClip: vi.fn(),
    onUpdateClip: vi.fn(),
    ...extra,
  };
}

const shown = (container: HTMLElement) =>
  ['.preview-guides-overlay', '.preview-object-hit-layer', '.preview-transform-overlay', '.effect-region-overlay'].filter(
    (selector) => container.querySelector(selector) !== null,
  );

describe('which overlays the monitor shows', () => {
  it.each([
    ['everything but the region box when paused in program mode', {}, ['.preview-guides-overlay', '.preview-object-hit-layer', '.preview-transform-overlay']],
    ['nothing in source mode', { mode: 'source' as const }, []],
    ['only the guides while playing', { playing: true }, ['.preview-guides-overlay']],
    ['no box while annotating, nor picking', { annotating: true }, ['.preview-guides-overlay']],
    ['no box during an inline edit', { inlineEditing: true }, ['.preview-guides-overlay', '.preview-object-hit-layer']],
    ['no box with guides hidden and object adjustment off', { guidesHidden: true, objectAdjustment: false }, []],
    ['the box without guides while object adjustment is on', { guidesHidden: true }, ['.preview-object-hit-layer', '.preview-transform-overlay']],
    ['the region box instead of the transform box', { effectRegion: region }, ['.preview-guides-overlay', '.preview-object-hit-layer', '.effect-region-overlay']],
    [
      'no box for a title not shown at the playhead',
      { selectedClip: clip('late', 'v2', { text: '後', timelineStartFrame: 100 }) },
      ['.preview-guides-overlay', '.preview-object-hit-layer'],
    ],
    ['no box beside a tracking destination control', { trackingDestinationShown: true }, ['.preview-guides-overlay', '.preview-object-hit-layer']],
  ])('%s', async (_name, extra, want) => {
    mounted = await mount(<PreviewOverlays {...props(extra)} />);
    expect(shown(mounted.container)).toEqual(want);
  });

  it('offers the title, not the selected picture, for picking, and draws the guides asked for', async () => {
    mounted = await mount(<PreviewOverlays {...props({ guides: { thirdGrid: false, crosshair: true, centerPoint: false } })} />);
    const buttons = [...mounted.container.querySelectorAll('.preview-object-hit')];
    expect(buttons.map((button) => button.getAttribute('title'))).toEqual(['選取「title」']);
    expect(mounted.container.querySelectorAll('.preview-guides-third-v, .preview-guides-center-point')).toHaveLength(0);
    expect(mounted.container.querySelectorAll('.preview-guides-cross-x, .preview-guides-cross-y')).toHaveLength(2);
  });

  it('resets scale and rotation on a double press of a corner and of the rotate handle', async () => {
    const onUpdateClip = vi.fn();
    mounted = await mount(<PreviewOverlays {...props({ onUpdateClip })} />);
    mounted.container.querySelector('.preview-transform-handle-se')!.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    mounted.container.querySelector('.preview-transform-rotate')!.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(onUpdateClip.mock.calls).toEqual([
      ['pic', { scale: 1 }, 10],
      ['pic', { rotation: 0 }, 10],
    ]);
  });

  it('labels the region box with the effect and its centre parameter', async () => {
    mounted = await mount(<PreviewOverlays {...props({ effectRegion: region })} />);
    const box = mounted.container.querySelector('.effect-region-box')!;
    expect(box.getAttribute('title')).toBe('馬賽克：拖中間移動，拖邊或角改大小');
    expect(box.getAttribute('aria-label')).toBe('馬賽克的中心：拖中間移動，拖邊或角改大小');
    expect(mounted.container.querySelectorAll('.effect-region-handle')).toHaveLength(8);
  });

  it('ends a region drag where the pointer is released, even past its last move', async () => {
    const onUpdateEffectRegion = vi.fn();
    mounted = await mount(<PreviewOverlays {...props({ effectRegion: region, onUpdateEffectRegion })} />);
    const picture = mounted.container.querySelector<HTMLElement>('.effect-region-picture')!;
    Object.defineProperty(picture, 'offsetWidth', { value: 1000 });
    Object.defineProperty(picture, 'offsetHeight', { value: 500 });
    const box = mounted.container.querySelector('.effect-region-box')!;
    const pointer = (type: string, target: EventTarget, clientX: number) =>
      target.dispatchEvent(new PointerEvent(type, { bubbles: true, button: 0, pointerId: 1, clientX, clientY: 0 }));
    await act(async () => {
      pointer('pointerdown', box, 0);
      pointer('pointermove', window, 100);
      pointer('pointerup', window, 200);
    });
    // 200 px of 1000 is 20 % of the picture: the centre moves by 0.4 of its −1..1 range.
    expect(onUpdateEffectRegion).toHaveBeenLastCalledWith('pic', 'fx', { cx: 0.4, cy: 0, width: 40, height: 30 }, undefined);
  });
});

describe('clips that follow a tracked path', () => {
  const star = { id: 'star', type: 'image', name: 'star', path: '/star.png', width: 192, height: 108, objectLibrary: { type: 'sticker' } } as const;
  const points = [0, 20].map((frameOffset) => ({ frameOffset, xPercent: frameOffset / 2, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 }));
  const sticker = clip('sticker', 'v2', {
    assetId: 'star',
    transform: { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 },
    textTracking: normalizeTextTracking({ targetClipId: 'pic', enabled: true, mode: 'pixel', points }),
  } as Partial<Clip>);
  const tracked: ProjectDocument = { ...project, assets: [...project.assets, star as never], clips: [pic, sticker] };

  it('draws the transform box and the pick target where the picture shows the clip, not at its own place', async () => {
    mounted = await mount(<PreviewOverlays {...props({ project: tracked, selectedClip: sticker, frame: 10 })} />);
    // 192 px of a 1920 px canvas, centred at 50 % + the 5 % the path has moved it ten frames in.
    expect(mounted.container.querySelector<HTMLElement>('.preview-transform-box')?.style.left).toBe('50%');
    await mounted.unmount();
    mounted = await mount(<PreviewOverlays {...props({ project: tracked, selectedClip: pic, frame: 10 })} />);
    expect(mounted.container.querySelector<HTMLElement>('.preview-object-hit')?.style.left).toBe('50%');
  });
});

describe('a title dragged on the monitor', () => {
  function DraggedTitle() {
    return <output className="dragged-title">{useDraggedTitle() ?? ''}</output>;
  }

  it('takes its card back from the native player while the pointer moves it, and gives it back on release', async () => {
    mounted = await mount(
      <>
        <PreviewOverlays {...props({ selectedClip: title })} />
        <DraggedTitle />
      </>,
    );
    const surface = mounted.container.querySelector<HTMLElement>('.preview-overlays')!;
    surface.getBoundingClientRect = () => ({ left: 0, top: 0, width: 960, height: 540, right: 960, bottom: 540, x: 0, y: 0, toJSON: () => ({}) });
    const box = mounted.container.querySelector('.preview-transform-box')!;
    const dragged = () => mounted!.container.querySelector('.dragged-title')!.textContent;
    const pointer = (type: string, target: EventTarget, clientX: number) =>
      target.dispatchEvent(new PointerEvent(type, { bubbles: true, button: 0, pointerId: 1, clientX, clientY: 100 }));
    await act(async () => {
      pointer('pointerdown', box, 400);
      pointer('pointermove', window, 401);
    });
    // A press that has not travelled yet is no drag.
    expect(dragged()).toBe('');
    await act(async () => pointer('pointermove', window, 460));
    expect(dragged()).toBe('title');
    await act(async () => pointer('pointerup', window, 460));
    expect(dragged()).toBe('');
  });

  it('hands over every card but the dragged one', () => {
    const card = (id: string) => [id, { clip: clip(id, 'v2'), path: `/${id}.mov` }] as const;
    const handOver = { cards: new Map([card('a'), card('b')]) };
    expect([...withoutCard(handOver, 'a').cards.keys()]).toEqual(['b']);
    expect(withoutCard(handOver, undefined)).toBe(handOver);
    expect(withoutCard(handOver, 'other')).toBe(handOver);
    expect(withoutCard({ cards: new Map([card('a')]) }, 'a')).toBe(NO_TITLE_CARDS);
  });
});
