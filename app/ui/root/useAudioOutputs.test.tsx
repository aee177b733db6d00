// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount } from './testing/mount';
import { useAudioOutputs, type AudioOutputs } from './useAudioOutputs';

// A stand-in for the web view's media devices: counts each reach for it and answers the given list.
function fakeMediaDevices(devices: Partial<MediaDeviceInfo>[]) {
  const listeners = new Set<() => void>();
  const media = {
    enumerateDevices: vi.fn(async () => devices as MediaDeviceInfo[]),
    addEventListener: vi.fn((_: string, listener: () => void) => listeners.add(listener)),
    removeEventListener: vi.fn((_: string, listener: () => void) => listeners.delete(listener)),
  };
  const reached = vi.fn(() => media);
  Object.defineProperty(navigator, 'mediaDevices', { configurable: true, get: reached });
  return { media, reached, listeners, change: () => listeners.forEach((listener) => listener()) };
}

function Probe({ seen }: { readonly seen: AudioOutputs[] }) {
  seen.push(useAudioOutputs());
  return null;
}

describe('useAudioOutputs', () => {
  afterEach(() => {
    vi.useRealTimers();
    Reflect.deleteProperty(navigator, 'mediaDevices');
  });

  it('reaches the media devices only after the first frame, then lists the outputs and follows changes', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    const fake = fakeMediaDevices([
      { kind: 'audiooutput', deviceId: 'speakers' },
      { kind: 'audioinput', deviceId: 'microphone' },
    ]);
    const seen: AudioOutputs[] = [];
    const mounted = await mount(<Probe seen={seen} />);
    expect(fake.reached).not.toHaveBeenCalled();
    await act(async () => {
      vi.advanceTimersToNextFrame();
    });
    expect(fake.media.enumerateDevices).not.toHaveBeenCalled();
    await act(async () => {
      await vi.runOnlyPendingTimersAsync();
    });
    expect(fake.media.enumerateDevices).toHaveBeenCalledTimes(1);
    expect(seen.at(-1)?.devices.map((device) => device.deviceId)).toEqual(['speakers']);
    await act(async () => fake.change());
    expect(fake.media.enumerateDevices).toHaveBeenCalledTimes(2);
    await mounted.unmount();
    expect(fake.listeners.size).toBe(0);
  });

  it('never reaches the media devices when it is gone before the first frame', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    const fake = fakeMediaDevices([]);
    const mounted = await mount(<Probe seen={[]} />);
    await mounted.unmount();
    await vi.runAllTimersAsync();
    expect(fake.reached).not.toHaveBeenCalled();
  });
});
