import { useEffect, useState } from 'react';

export interface AudioOutputs {
  readonly devices: readonly MediaDeviceInfo[];
  // Whether media elements can choose the device they play through.
  readonly selectionSupported: boolean;
}

function outputSelectionSupported(): boolean {
  return typeof HTMLMediaElement !== 'undefined' && 'setSinkId' in HTMLMediaElement.prototype;
}

// The system's audio outputs, listed at mount and again whenever the devices change.
export function useAudioOutputs(): AudioOutputs {
  const [devices, setDevices] = useState<readonly MediaDeviceInfo[]>([]);
  useEffect(() => {
    const media = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
    if (!media?.enumerateDevices) return undefined;
    let live = true;
    const list = () =>
      media.enumerateDevices().then(
        (all) => live && setDevices(all.filter((device) => device.kind === 'audiooutput')),
        () => live && setDevices([]),
      );
    void list();
    media.addEventListener?.('devicechange', list);
    return () => {
      live = false;
      media.removeEventListener?.('devicechange', list);
    };
  }, []);
  return { devices, selectionSupported: outputSelectionSupported() };
}
