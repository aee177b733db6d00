// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../app/ui/root/testing/mount';
import { installFakeShell } from '../../../pages/ground/bridge/testing/fakeShell';
import { normalizeProjectDocument } from '../../../project/ui/model/document';
import type { PlaybackRequest, TransportAction } from './monitorModel';
import { monitorTraceSample, PreviewMonitor, type PreviewMonitorProps } from './PreviewMonitor';
import type { MonitorPlaybackState } from './useMonitorPlayback';
import { newTrack } from '../../../project/ui/model/tracks';
import { TextTransitionWrapper, textTransitionUnits } from '../overlays';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

type Props = PreviewMonitorProps<{ id: string; fps: number }>;

// A monitor over plain values: the callbacks write back into `state` and the monitor draws again.
async function monitor(overrides: Partial<Props> = {}) {
  const actions: TransportAction[] = [];
  const state = { playhead: 0, sourceFrame: 0, drags: [] as boolean[], drops: 0 };
  const props = (): Props => ({
    monitorMode: 'timeline',
    project: { id: 'p', fps: 30 },
    canvasWidth: 1920,
    canvasHeight: 1080,
    playheadFrame: state.playhead,
    durationFrames: 60,
    sourceFrame: state.sourceFrame,
    sourceInFrame: 10,
    sourceOutFrame: 50,
    onTransportAction: (action) => actions.push(action),
    onPlayheadChange: (frame) => {
      state.playhead = frame;
    },
    onSourceFrameChange: (frame) => {
      state.sourceFrame = frame;
    },
    onSourceRangeChange: () => undefined,
    onSourceDragStateChange: (active) => state.drags.push(active),
    onSourceMouseDrop: () => {
      state.drops += 1;
    },
    ...overrides,
  });
  const view = await mount(<PreviewMonitor {...props()} />);
  const redraw = (extra: Partial<Props> = {}) => view.rerender(<PreviewMonitor {...props()} {...extra} />);
  const section = () => view.container.querySelector<HTMLElement>('section.program-monitor')!;
  return { view, actions, state, redraw, section };
}

const pointer = (type: string, x: number, y: number, button = 0) =>
  new PointerEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, button, pointerId: 1 });

describe('preview monitor', () => {
  it('acts once for a press whose pointer-down and click both arrive, and once for a keyboard click', async () => {
    const { view, actions } = await monitor();
    const step = view.container.querySelector<HTMLButtonElement>('[data-transport-action="step-forward-1"]')!;
    await act(async () => {
      step.dispatchEvent(pointer('pointerdown', 5, 5));
      step.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    });
    expect(actions).toEqual(['step-forward-1']);
    await act(async () => void step.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    expect(actions).toEqual(['step-forward-1', 'step-forward-1']);
    await view.unmount();
  });

  it('takes each playback request once, plays from the end again at 0 on its clock, and stops at the end', async () => {
    vi.useFakeTimers();
    const { state, redraw, section, view } = await monitor();
    state.playhead = 60;
    const toggle: PlaybackRequest = { id: 1, action: 'toggle' };
    await redraw({ playbackRequest: toggle });
    expect(section().dataset.playing).toBe('true');
    expect(state.playhead).toBe(0);
    await act(async () => void vi.advanceTimersByTime(1000));
    await redraw({ playbackRequest: toggle });
    // The same request seen again does not toggle back.
    expect(section().dataset.playing).toBe('true');
    expect(state.playhead).toBeGreaterThanOrEqual(25);
    for (let n = 0; n < 10 && section().dataset.playing === 'true'; n += 1) {
      await act(async () => void vi.advanceTimersByTime(500));
      await redraw({ playbackRequest: toggle });
    }
    expect([section().dataset.playing, state.playhead]).toEqual(['false', 60]);
    await redraw({ playbackRequest: { id: 2, action: 'step', frameDelta: -5 } });
    expect(state.playhead).toBe(55);
    await view.unmount();
  });

  it('restyles the titles’ transitions on every clock tick while playing, before anything draws again', async () => {
    vi.useFakeTimers();
    // A title fading in over its first 10 frames; its layer is drawn once, at frame 0, and never again.
    const fading = {
      id: 'a',
      assetId: 'none',
      trackId: 'v1',
      timelineStartFrame: 0,
      sourceInFrame: 0,
      sourceOutFrame: 60,
      text: '字',
      transition: { type: 'dissolve', durationFrames: 10 },
    };
    const project = { id: 'p', fps: 30, tracks: [newTrack('v1')], clips: [fading], assets: [] };
    const layer = (
      <TextTransitionWrapper clipId="a" units={textTransitionUnits(project as never)} frame={0} canvasWidth={1920}>
        字
      </TextTransitionWrapper>
    );
    const { state, redraw, view } = await monitor({ project, viewerLayers: layer });
    const wrapper = view.container.querySelector<HTMLElement>('[data-text-fade-clip="a"]')!;
    expect(wrapper.style.opacity).toBe('0');
    await redraw({ playbackRequest: { id: 1, action: 'play' } });
    await act(async () => void vi.advanceTimersByTime(170));
    // The playhead reached by the clock is the frame the wrapper shows, though its layer was not drawn again.
    expect(state.playhead).toBeGreaterThan(0);
    expect(Number(wrapper.style.opacity)).toBeCloseTo(Math.min(1, state.playhead / 10), 5);
    await view.unmount();
  });

  it('plays a still picture in the source monitor through its length and stops at its end', async () => {
    vi.useFakeTimers();
    const still = { id: 'still', type: 'image', name: 'poster.png', path: '/m/poster.png', durationFrames: 60 };
    const { state, redraw, section, view } = await monitor({
      monitorMode: 'source',
      sourceAsset: { id: 'still', name: 'poster.png', durationFrames: 60 },
      pageMedia: { sourceAsset: still as never },
    });
    await redraw({ playbackRequest: { id: 1, action: 'toggle' } });
    expect(section().dataset.playing).toBe('true');
    for (let n = 0; n < 10 && section().dataset.playing === 'true'; n += 1) {
      await act(async () => void vi.advanceTimersByTime(500));
      await redraw();
    }
    expect(section().dataset.playing).toBe('false');
    expect(state.sourceFrame).toBe(60);
    await view.unmount();
  });

  it.each([
    { name: 'prepares the first frame of the next clip for the cut when the setting is on', enabled: true, prepared: ['/m/walk.mp4'] },
    { name: 'prepares none when it is off', enabled: false, prepared: [] },
  ])('next-clip still: $name', async ({ enabled, prepared }) => {
    const shell = installFakeShell(() => ({ outputPath: '/proj/cache/native-video-frames/0.jpg', width: 1280, height: 720 }));
    const program = normalizeProjectDocument({
      id: 'p',
      fps: 30,
      projectRootPath: '/proj',
      tracks: [{ id: 'v1' }],
      assets: [
        { id: 'cam', type: 'video', path: '/m/cam.mp4', durationFrames: 600 },
        { id: 'walk', type: 'video', path: '/m/walk.mp4', durationFrames: 600 },
      ],
      clips: [
        { id: 'cam_v', assetId: 'cam', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 },
        { id: 'walk_v', assetId: 'walk', trackId: 'v1', timelineStartFrame: 60, sourceInFrame: 0, sourceOutFrame: 60 },
      ],
    });
    const { view } = await monitor({
      project: program as never,
      durationFrames: 120,
      pageMedia: {},
      playbackSettings: { macosGpuDecodeEnabled: enabled, previewQuality: 'medium' },
    });
    await settle();
    expect(shell.calls.filter((call) => call.command === 'prepare_native_video_frame').map((call) => (call.args as { sourcePath: string }).sourcePath)).toEqual(prepared);
    await view.unmount();
  });

  it('routes the page sound to the output device chosen in the settings and reports that device', async () => {
    const routed: string[] = [];
    const proto = HTMLMediaElement.prototype as unknown as { setSinkId?: (id: string) => Promise<void> };
    const before = proto.setSinkId;
    proto.setSinkId = async (id: string) => void routed.push(id);
    const states: MonitorPlaybackState[] = [];
    const clip = { id: 'pier', type: 'video', name: 'pier.mp4', path: '/m/pier.mp4', durationFrames: 90 };
    try {
      const { view } = await monitor({
        monitorMode: 'source',
        sourceAsset: { id: 'pier', name: 'pier.mp4', durationFrames: 90 },
        pageMedia: { sourceAsset: clip as never },
        playbackSettings: { outputDeviceId: 'usb-headset', videoDecodeStrategy: 'webcodecs_worker', macosGpuDecodeEnabled: true },
        onPlaybackStateChange: (state) => states.push(state),
      });
      await act(async () => undefined);
      expect(routed.length).toBeGreaterThan(0);
      expect(new Set(routed)).toEqual(new Set(['usb-headset']));
      expect(states.at(-1)?.outputDeviceId).toBe('usb-headset');
      await view.unmount();
    } finally {
      proto.setSinkId = before;
    }
  });

  it.each([
    { name: '20 px down and 5 sideways drags the range to the timeline', dx: 5, dy: 20, drags: [true] },
    { name: '10 px down does not', dx: 0, dy: 10, drags: [] },
  ])('source range fill: $name', async ({ dx, dy, drags }) => {
    const { view, state } = await monitor({ monitorMode: 'source', sourceAsset: { id: 'a', name: 'pier', durationFrames: 100 } });
    const fill = view.container.querySelector<HTMLElement>('[data-testid="source-range-fill"]')!;
    await act(async () => {
      fill.dispatchEvent(pointer('pointerdown', 100, 100));
      fill.dispatchEvent(pointer('pointermove', 100 + dx, 100 + dy));
    });
    expect(state.drags).toEqual(drags);
    await act(async () => void window.dispatchEvent(pointer('pointerup', 100 + dx, 100 + dy)));
    expect(state.drops).toBe(drags.length);
    await view.unmount();
  });
});

describe('playback trace sample of the monitor', () => {
  it("lists the page's media elements with the native player's line after them", () => {
    const root = document.createElement('section');
    root.innerHTML = '<video class="timeline-video-active"></video><audio class="page-media-secondary"></audio>';
    const sample = monitorTraceSample(root, { seconds: 4.2, rate: 1, status: 2, control: 2 });
    expect(sample.media.map((entry) => entry.k)).toEqual(['main', 'page-media-secondary', 'native']);
    expect(sample.media[2]).toEqual({ k: 'native', p: false, t: 4.2, r: 2, v: true, s: '', a: true });
    // Brightness is only read when the trace asks for it.
    expect(sample.lum).toBe(-2);
  });

  it('keeps the native line when the page shows no media, and has none without the player', () => {
    expect(monitorTraceSample(null, { seconds: 1, rate: 0, status: 2, control: 0 }).media).toEqual([{ k: 'native', p: true, t: 1, r: 2, v: true, s: '', a: true }]);
    expect(monitorTraceSample(document.createElement('section'), null).media).toEqual([]);
  });
});
