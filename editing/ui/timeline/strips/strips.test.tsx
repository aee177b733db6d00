// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import type { Asset } from '../../../../project/ui/model/assets';
import { makeClip } from '../ops/fixtures';
import type { Clip } from '../ops/types';
import { AudioClipEnvelope } from './AudioClipEnvelope';
import { AudioClipFadeBars } from './AudioClipFadeBars';
import { ClipStripProvider } from './ClipStripContext';
import { PluginPreviewStatusMark, TextCardStatusMark } from './ClipMarks';
import { ClipStrip } from './ClipStrip';
import { STRIP_SCROLL_REST_MS, stripScrollRest } from './stripRequests';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const sound = (extra: Partial<Clip> = {}) => makeClip('s', 'a1', 0, 0, 90, { label: '旁白', audio: { volume: 1, fadeInFrames: 30 }, ...extra });

function press(target: Element, type: string, init: MouseEventInit) {
  act(() => {
    target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, ...init }));
  });
}

describe('volume envelope', () => {
  it('ignores drags while volume keyframes lock it', async () => {
    const commit = vi.fn();
    const keyed = sound({ motion: [{ id: 'k', frameOffset: 10, easing: 'linear', audio: { volume: 0.3 } }] });
    mounted = await mount(<AudioClipEnvelope clip={keyed} onVolume={commit} />);
    const grip = mounted.container.querySelector('.clip-envelope-grip')!;
    expect(grip.getAttribute('title')).toBe('音量有關鍵點：請到檢查器調整');
    press(grip, 'mousedown', { clientY: 100 });
    press(window as unknown as Element, 'mousemove', { clientY: 60 });
    press(window as unknown as Element, 'mouseup', { clientY: 60 });
    expect(commit).not.toHaveBeenCalled();
  });

  it('commits the last value once on release, not on every move', async () => {
    const commit = vi.fn();
    mounted = await mount(<AudioClipEnvelope clip={sound()} onVolume={commit} />);
    const grip = mounted.container.querySelector('.clip-envelope-grip')!;
    press(grip, 'mousedown', { clientY: 100 });
    press(window as unknown as Element, 'mousemove', { clientY: 90 });
    press(window as unknown as Element, 'mousemove', { clientY: 120 });
    expect(commit).not.toHaveBeenCalled();
    expect(mounted.container.querySelector('.clip-envelope-readout')!.textContent).toBe('\u22126.0 dB');
    press(window as unknown as Element, 'mouseup', { clientY: 120 });
    expect(commit).toHaveBeenCalledTimes(1);
    expect(commit).toHaveBeenCalledWith('s', 0.5);
  });
});

describe('fade bars', () => {
  it('a locked track hides an empty bar and refuses to drag or delete a fade', async () => {
    const commit = vi.fn();
    mounted = await mount(<AudioClipFadeBars clip={sound()} fps={30} left="0%" width="50%" locked onFade={commit} />);
    const bars = [...mounted.container.querySelectorAll('button[data-audio-fade-bar]')];
    expect(bars.map((bar) => bar.getAttribute('data-audio-fade-bar'))).toEqual(['in']);
    expect(bars[0]!.getAttribute('title')).toBe('淡入 1秒（軌道已鎖定）');
    expect(mounted.container.querySelector('.clip-fade-bar-grip')).toBeNull();
    act(() => {
      bars[0]!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Delete', bubbles: true }));
    });
    expect(commit).not.toHaveBeenCalled();
  });

  it('a drag abandoned when the window loses focus commits nothing', async () => {
    const commit = vi.fn();
    mounted = await mount(<AudioClipFadeBars clip={sound({ audio: {} })} fps={30} left="0%" width="50%" locked={false} onFade={commit} />);
    const box = mounted.container.querySelector('.clip-fade-bars') as HTMLElement;
    box.getBoundingClientRect = () => ({ width: 300, height: 14, x: 0, y: 0, top: 0, left: 0, right: 300, bottom: 14, toJSON: () => ({}) }) as DOMRect;
    const bar = mounted.container.querySelector('[data-audio-fade-bar="out"]')!;
    press(bar, 'mousedown', { clientX: 300 });
    press(window as unknown as Element, 'mousemove', { clientX: 200 });
    expect(bar.getAttribute('data-fade-frames')).toBe('30');
    act(() => {
      window.dispatchEvent(new Event('blur'));
    });
    press(window as unknown as Element, 'mouseup', { clientX: 200 });
    expect(commit).not.toHaveBeenCalled();
    expect(bar.getAttribute('data-fade-frames')).toBe('0');
  });

  it('a focused bar lets go of the focus at a press elsewhere, and only the pressed bar drags', async () => {
    const commit = vi.fn();
    mounted = await mount(<AudioClipFadeBars clip={sound({ audio: {} })} fps={30} left="0%" width="50%" locked={false} onFade={commit} />);
    const box = mounted.container.querySelector('.clip-fade-bars') as HTMLElement;
    box.getBoundingClientRect = () => ({ width: 300, height: 14, x: 0, y: 0, top: 0, left: 0, right: 300, bottom: 14, toJSON: () => ({}) }) as DOMRect;
    const [fadeIn, fadeOut] = ['in', 'out'].map((edge) => mounted!.container.querySelector<HTMLElement>(`[data-audio-fade-bar="${edge}"]`)!);
    press(fadeIn!, 'mousedown', { clientX: 0 });
    expect(document.activeElement).toBe(fadeIn);
    press(window as unknown as Element, 'mousemove', { clientX: 100 });
    expect([fadeIn!.getAttribute('data-fade-frames'), fadeOut!.getAttribute('data-fade-frames')]).toEqual(['30', '0']);
    press(window as unknown as Element, 'mouseup', { clientX: 100 });
    expect(commit).toHaveBeenCalledWith('s', 'in', 30);
    press(document.body, 'mousedown', { clientX: 500 });
    expect(document.activeElement).not.toBe(fadeIn);
  });
});

describe('render status marks', () => {
  it('fills a running render and names it in the tooltip', async () => {
    mounted = await mount(
      <>
        <TextCardStatusMark entry={{ status: 'rendering', progress: 0.25 }} />
        <PluginPreviewStatusMark entry={{ status: 'queued', progress: 0.4 }} />
        <PluginPreviewStatusMark entry={{ status: 'cancelled' }} />
      </>,
    );
    const marks = [...mounted.container.querySelectorAll('.clip-render-status')];
    expect(marks.map((mark) => mark.getAttribute('title'))).toEqual(['字卡算圖中 25%', '外掛效果排隊算圖中']);
    expect(marks.map((mark) => (mark.querySelector('.clip-render-status-fill') as HTMLElement).style.width)).toEqual(['25%', '40%']);
  });
});

describe('clip strip', () => {
  const video: Asset = { id: 'asset_v', type: 'video', name: 'v', path: '/m/v.mp4', fps: 30, durationFrames: 300, thumbnailPath: '/p/thumbs/v.jpg' };

  const measuredBlocks = () =>
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(private readonly report: ResizeObserverCallback) {}
        observe(target: Element) {
          this.report([{ target, contentRect: { width: 200, height: 40 } } as ResizeObserverEntry], this as unknown as ResizeObserver);
        }
        unobserve() {}
        disconnect() {}
      },
    );
  const wait = (ms: number) =>
    act(async () => {
      await new Promise((done) => setTimeout(done, ms));
    });

  it('keeps the still picture when the filmstrip command fails', async () => {
    // The strip asks once it has measured itself: a 200 × 40 px block.
    measuredBlocks();
    const invoke = vi.fn((command: string) => Promise.reject(`${command} failed`));
    (window as unknown as { __KORVEL_INTERNALS__: unknown }).__KORVEL_INTERNALS__ = { invoke, mediaBaseUrl: 'http://media.test/media' };
    try {
      mounted = await mount(
        <ClipStripProvider project={{ id: 'p', projectRootPath: '/p' }} onClipVolume={() => undefined} onClipFade={() => undefined} onPlayheadChange={() => undefined}>
          <ClipStrip asset={video} trackType="video" clip={makeClip('c', 'v1', 0, 0, 60, { assetId: 'asset_v' })} clipFrames={60} hideEmbeddedWaveform={false} />
        </ClipStripProvider>,
      );
      await act(async () => {
        await new Promise((done) => setTimeout(done, 0));
      });
      expect(invoke).toHaveBeenCalledWith('generate_filmstrip', expect.objectContaining({ assetId: 'asset_v', clipInFrame: 0, clipOutFrame: 60 }), undefined);
      const tiles = [...mounted.container.querySelectorAll<HTMLElement>('.clip-filmstrip-tile')];
      expect(tiles.length).toBeGreaterThan(0);
      expect(tiles.every((tile) => tile.style.backgroundImage.includes(encodeURIComponent('/p/thumbs/v.jpg').replace(/%2F/g, '/')))).toBe(true);
      expect(mounted.container.querySelector('.clip-filmstrip.is-loaded')).toBeNull();
    } finally {
      delete (window as unknown as { __KORVEL_INTERNALS__?: unknown }).__KORVEL_INTERNALS__;
      vi.unstubAllGlobals();
    }
  });

  it('asks for no filmstrip while the timeline moves, and only once it rests for a block still shown', async () => {
    measuredBlocks();
    const invoke = vi.fn(() => Promise.resolve({ frames: ['/p/cache/f1.jpg', '/p/cache/f2.jpg', '/p/cache/f3.jpg'] }));
    (window as unknown as { __KORVEL_INTERNALS__: unknown }).__KORVEL_INTERNALS__ = { invoke, mediaBaseUrl: 'http://media.test/media' };
    const strip = (key: string, inFrame: number) => (
      <ClipStripProvider
        key={key}
        project={{ id: 'p', projectRootPath: '/p' }}
        onClipVolume={() => undefined}
        onClipFade={() => undefined}
        onPlayheadChange={() => undefined}
      >
        <ClipStrip
          asset={video}
          trackType="video"
          clip={makeClip('c', 'v1', 0, inFrame, inFrame + 60, { assetId: 'asset_v' })}
          clipFrames={60}
          hideEmbeddedWaveform={false}
        />
      </ClipStripProvider>
    );
    try {
      // A block scrolled past: shown during the gesture and gone before it rests.
      stripScrollRest.note();
      mounted = await mount(strip('passed', 10));
      await wait(STRIP_SCROLL_REST_MS / 2);
      await mounted.unmount();
      // A block that stays: asks only once the view has rested.
      stripScrollRest.note();
      mounted = await mount(strip('kept', 20));
      await wait(STRIP_SCROLL_REST_MS / 2);
      expect(invoke).not.toHaveBeenCalled();
      await wait(STRIP_SCROLL_REST_MS);
      expect(invoke).toHaveBeenCalledTimes(1);
      expect(invoke).toHaveBeenCalledWith('generate_filmstrip', expect.objectContaining({ clipInFrame: 20, clipOutFrame: 80 }), undefined);
      expect(mounted.container.querySelector('.clip-filmstrip.is-loaded')).not.toBeNull();
    } finally {
      delete (window as unknown as { __KORVEL_INTERNALS__?: unknown }).__KORVEL_INTERNALS__;
      vi.unstubAllGlobals();
    }
  });
});
