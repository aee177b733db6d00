import { useEffect, useState } from 'react';

export interface AudioOutputs {
  readonly devices: readonly MediaDeviceInfo[];
  // Whether media elements can choose the device they play through.
  readonly selectionSupported: boolean;
}

function outputSelectionSupported(): boolean {
  return typeof HTMLMediaElement !== 'undefined' && 'setSinkId' in HTMLMediaElement.prototype;
}

// The system's audio outputs, listed once the page has drawn its first frame and again whenever the
// devices change. Reaching the media devices first starts the web view's device support, a moment's
// work the first frame does not wait for; the list is empty until then either way.
export function useAudioOutputs(): AudioOutputs {
  const [devices, setDevices] = useState<readonly MediaDeviceInfo[]>([]);
  useEffect(() => {
    let live = true;
    let media: MediaDevices | undefined;
    const list = () =>
      media?.enumerateDevices().then(
        (all) => live && setDevices(all.filter((device) => device.kind === 'audiooutput')),
        () => live && setDevices([]),
      );
    const start = () => {
      media = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
      if (!media?.enumerateDevices) return;
      void list();
      media.addEventListener?.('devicechange', list);
    };
    // The frame callback runs just before the first frame is drawn, the task it queues after it.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => live && start(), 0);
    });
    return () => {
      live = false;
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
      media?.removeEventListener?.('devicechange', list);
    };
  }, []);
  return { devices, selectionSupported: outputSelectionSupported() };
}
