// The picture a title's media fill shows at the playhead: a still image as it is; for a video, the
// frame at the clip's time, decoded by the desktop shell's native decoder where it can (an older
// answer never replaces a newer request), else drawn from a hidden video element into a small WebP.
// Until a frame is there, and after a failure, the asset's thumbnail stands in.
import { useEffect, useRef, useState } from 'react';
import { fileUrlForPath, isDesktopRuntime } from '../../ground/bridge/index.ts';
import { prepareNativeVideoFrame } from '../../ground/bridge/commands/previewCommands.ts';
import type { Asset } from '../../../project/ui/model/assets.ts';
import { mediaUrl } from '../playback/mediaDisplay.ts';
import { mediaFillSeconds } from './mediaFillFrame.ts';

export interface MediaFillFrameInputs {
  readonly asset: Asset | undefined;
  readonly clipStartFrame: number;
  readonly enabled: boolean;
  readonly fps: number;
  readonly loop?: boolean;
  readonly playheadFrame: number;
  readonly projectRootPath?: string;
}

/** Frames drawn in the page are at most this many pixels on their longer side. */
const MAX_EDGE = 720;
/** A playing fill seeks its video only when the time moved at least this far. */
const SEEK_STEP = 0.02;

const environment = { localFileUrl: (path: string) => fileUrlForPath(path) };

function assetPath(asset: Asset): string {
  const proxy = typeof asset.videoProxyPath === 'string' ? asset.videoProxyPath : '';
  return proxy || asset.path || (typeof asset.sourcePath === 'string' ? asset.sourcePath : '');
}

export function useMediaFillFrame({ asset, clipStartFrame, enabled, fps, loop = true, playheadFrame, projectRootPath }: MediaFillFrameInputs): string | undefined {
  const on = enabled && asset !== undefined;
  const path = on ? assetPath(asset) : '';
  const url = on ? mediaUrl(path, projectRootPath, environment) : undefined;
  const thumbnail = on && typeof asset.thumbnailPath === 'string' ? mediaUrl(asset.thumbnailPath, projectRootPath, environment) : undefined;
  const video = on && asset.type === 'video';
  const seconds = on ? mediaFillSeconds(asset, clipStartFrame, playheadFrame, fps, loop) : 0;
  const [frame, setFrame] = useState<string | undefined>(undefined);
  const request = useRef(0);
  const element = useRef<HTMLVideoElement | null>(null);

  // A new source starts without a frame.
  useEffect(() => setFrame(undefined), [url]);

  useEffect(() => {
    if (!video || !url) return undefined;
    const asked = ++request.current;
    if (isDesktopRuntime() && path.startsWith('/')) {
      prepareNativeVideoFrame({
        sourcePath: path,
        projectRootPath: projectRootPath ?? null,
        assetId: `text-media-fill-${asset!.id}`,
        sourceSeconds: seconds,
        maxEdge: MAX_EDGE,
      })
        .then((result) => {
          if (asked === request.current) setFrame(fileUrlForPath(result.outputPath));
        })
        .catch(() => {
          if (asked === request.current) setFrame(undefined);
        });
      return undefined;
    }
    // Any other shell: a hidden muted video seeks to the time and its frame is drawn small.
    let decoder = element.current;
    if (!decoder) {
      decoder = document.createElement('video');
      decoder.muted = true;
      decoder.playsInline = true;
      decoder.preload = 'auto';
      decoder.crossOrigin = 'anonymous';
      Object.assign(decoder.style, { position: 'fixed', left: '-10px', top: '-10px', width: '1px', height: '1px', opacity: '0', pointerEvents: 'none' });
      document.body.appendChild(decoder);
      element.current = decoder;
    }
    const target = decoder;
    const draw = () => {
      if (asked !== request.current || target.videoWidth === 0) return;
      const scale = Math.min(1, MAX_EDGE / Math.max(target.videoWidth, target.videoHeight));
      const canvas = document.createElement('canvas');
      canvas.width = Math.max(1, Math.round(target.videoWidth * scale));
      canvas.height = Math.max(1, Math.round(target.videoHeight * scale));
      try {
        canvas.getContext('2d')?.drawImage(target, 0, 0, canvas.width, canvas.height);
        setFrame(canvas.toDataURL('image/webp', 0.82));
      } catch {
        setFrame(undefined);
      }
    };
    const failed = () => {
      if (asked === request.current) setFrame(undefined);
    };
    target.addEventListener('seeked', draw);
    target.addEventListener('loadeddata', draw);
    target.addEventListener('error', failed);
    if (target.getAttribute('src') !== url) target.src = url;
    if (target.readyState >= 1 && Math.abs(target.currentTime - seconds) >= SEEK_STEP) target.currentTime = seconds;
    else if (target.readyState < 1) target.addEventListener('loadedmetadata', () => (target.currentTime = seconds), { once: true });
    else draw();
    return () => {
      target.removeEventListener('seeked', draw);
      target.removeEventListener('loadeddata', draw);
      target.removeEventListener('error', failed);
    };
  }, [video, url, path, seconds, projectRootPath, asset]);

  // The hidden element goes with the layer.
  useEffect(
    () => () => {
      element.current?.remove();
      element.current = null;
    },
    [],
  );

  if (!on) return undefined;
  if (!video) return url;
  return frame ?? thumbnail;
}
