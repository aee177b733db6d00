// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { mount } from '../../../app/ui/root/testing/mount';
import type { NativePreview } from '../nativePreview/useNativePreview';
import type { PlaybackRequest } from './monitorModel';
import { describeMonitorMedia } from './PreviewMonitor';
import { useMonitorPlayback, type MonitorPlaybackState } from './useMonitorPlayback';

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

// A native player that records what it is told.
function fakeNative() {
  const calls: string[] = [];
  const pushed = { current: null as number | null };
  const native: NativePreview = {
    ready: true,
    error: '',
    clockFrame: () => null,
    lastClockFrameRef: { current: null },
    pushedFrameRef: pushed,
    notePushed: (frame) => {
      pushed.current = frame;
    },
    wasRecentlyPushed: () => false,
    play: (frame, rate) => calls.push(`play ${frame} ${rate}`),
    pause: () => calls.push('pause'),
    seek: (frame) => {
      pushed.current = frame;
      calls.push(`seek ${frame}`);
    },
    lastState: () => null,
  };
  return { native, calls };
}

it('plays backwards on the native player as one seek per frame stepped to, never as forward play', async () => {
  vi.useFakeTimers();
  const { native, calls } = fakeNative();
  const state = { frame: 40 };
  function Harness({ request }: { readonly request?: PlaybackRequest }) {
    useMonitorPlayback({
      mode: 'timeline',
      frame: state.frame,
      duration: 90,
      fps: 30,
      canPlay: true,
      playbackRequest: request,
      native,
      onFrameChange: (frame) => {
        state.frame = frame;
      },
    });
    return null;
  }
  const view = await mount(<Harness />);
  await view.rerender(<Harness request={{ id: 1, action: 'reverse', playbackRate: 1 }} />);
  for (let tick = 0; tick < 20; tick += 1) {
    await act(async () => void vi.advanceTimersByTime(33));
    await view.rerender(<Harness request={{ id: 1, action: 'reverse', playbackRate: 1 }} />);
  }
  expect(state.frame).toBeLessThan(30);
  const seeks = calls.filter((call) => call.startsWith('seek')).map((call) => Number(call.split(' ')[1]));
  expect(seeks.length).toBeGreaterThanOrEqual(10);
  expect(seeks.at(-1)).toBe(state.frame);
  expect(calls.filter((call) => call.startsWith('play'))).toEqual([]);
  await view.unmount();
});

it('pauses and says why when the native item fails while playing', async () => {
  vi.useFakeTimers();
  const { native, calls } = fakeNative();
  let failed = false;
  const player: NativePreview = { ...native, clockFrame: () => 12, failure: () => (failed ? '預覽無法畫出這一段畫面，已暫停播放。' : null) };
  const seen: { playing: boolean; error: string }[] = [];
  function Harness({ request }: { readonly request?: PlaybackRequest }) {
    const playback = useMonitorPlayback({
      mode: 'timeline',
      frame: 10,
      duration: 90,
      fps: 30,
      canPlay: true,
      playbackRequest: request,
      native: player,
      onFrameChange: () => undefined,
    });
    seen.push({ playing: playback.playing, error: playback.error });
    return null;
  }
  const view = await mount(<Harness />);
  await view.rerender(<Harness request={{ id: 1, action: 'toggle' }} />);
  await act(async () => void vi.advanceTimersByTime(100));
  expect(seen.at(-1)).toEqual({ playing: true, error: '' });
  failed = true;
  await act(async () => void vi.advanceTimersByTime(100));
  expect(seen.at(-1)).toEqual({ playing: false, error: '預覽無法畫出這一段畫面，已暫停播放。' });
  expect(calls.at(-2)).toBe('pause');
  await view.unmount();
});

it('reports the eighteen keys of its playback state, with what the media shows', async () => {
  const reports: MonitorPlaybackState[] = [];
  const video = { volume: 0.5, muted: false, paused: true, readyState: 4, currentTime: 1.25 } as HTMLVideoElement;
  const stage = { videoElement: () => video, shownMedia: () => ({ clipId: 'clip_a', assetId: 'asset_a' }) };
  function Harness() {
    useMonitorPlayback({
      mode: 'timeline',
      frame: 37,
      duration: 90,
      fps: 30,
      canPlay: true,
      playbackRequest: undefined,
      native: null,
      describeMedia: () => describeMonitorMedia(stage, { volume: 0.8, muted: false }, false),
      onFrameChange: () => undefined,
      onPlaybackStateChange: (state) => reports.push(state),
    });
    return null;
  }
  const view = await mount(<Harness />);
  const last = reports.at(-1)!;
  expect(Object.keys(last).sort()).toEqual(
    [
      'isPlaying',
      'canPlayMedia',
      'activeFrame',
      'activeDurationFrames',
      'playbackRate',
      'previewClipId',
      'previewAssetId',
      'playbackError',
      'mediaVolume',
      'mediaMuted',
      'mediaPaused',
      'mediaReadyState',
      'mediaCurrentTime',
      'effectiveMediaVolume',
      'outputDeviceId',
      'visualMediaTime',
      'visualMediaPaused',
      'clockSync',
    ].sort(),
  );
  expect(last).toMatchObject({
    activeFrame: 37,
    previewClipId: 'clip_a',
    previewAssetId: 'asset_a',
    mediaVolume: 0.5,
    mediaReadyState: 4,
    mediaCurrentTime: 1.25,
    effectiveMediaVolume: 0.8,
    clockSync: 'media',
  });
  await view.unmount();
});
