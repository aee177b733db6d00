// The page's side of the native frame decoder: what it can do here, one frame of a video as a
// cached JPEG, and when a monitor may use such frames instead of drawing from its media element.
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime';
import {
  nativeVideoDecoderCapabilities as askCapabilities,
  prepareNativeVideoFrame as askFrame,
  type NativeVideoDecoderCapabilities,
  type NativeVideoFrameResult,
} from '../../../pages/ground/bridge/commands/previewCommands';

export type { NativeVideoDecoderCapabilities, NativeVideoFrameResult };

/** What the page assumes outside the desktop shell, or when the core cannot be asked. */
export const UNSUPPORTED_DECODER_CAPABILITIES: NativeVideoDecoderCapabilities = Object.freeze({
  available: false,
  platform: 'unsupported',
  decoder: 'unavailable',
  hardwareDecodePreferred: false,
  metalCompatibleOutput: false,
  directGpuPresentation: false,
  note: '桌面執行環境尚未提供原生影片解碼。',
});

export const NATIVE_FRAME_REFUSAL = '目前不是可使用原生解碼的桌面環境。';

/** The longest edge asked for when the caller names none. */
export const DEFAULT_NATIVE_FRAME_EDGE = 1280;

/** The decoder's capabilities; never rejects. */
export async function nativeDecoderCapabilities(): Promise<NativeVideoDecoderCapabilities> {
  if (!isDesktopRuntime()) return UNSUPPORTED_DECODER_CAPABILITIES;
  try {
    return await askCapabilities();
  } catch {
    return UNSUPPORTED_DECODER_CAPABILITIES;
  }
}

export interface NativeFrameRequest {
  readonly sourcePath: string;
  readonly projectRootPath?: string | null;
  readonly assetId: string;
  readonly sourceSeconds: number;
  readonly maxEdge?: number;
}

/**
 * One frame of a video at a source time, decoded by the core into its frame cache. Rejects with the
 * core's message, and outside the desktop shell with `NATIVE_FRAME_REFUSAL` without asking.
 */
export function prepareNativeFrame(request: NativeFrameRequest): Promise<NativeVideoFrameResult> {
  if (!isDesktopRuntime()) return Promise.reject(NATIVE_FRAME_REFUSAL);
  return askFrame({
    sourcePath: request.sourcePath,
    projectRootPath: request.projectRootPath ? request.projectRootPath : null,
    assetId: request.assetId,
    sourceSeconds: request.sourceSeconds,
    maxEdge: request.maxEdge ?? DEFAULT_NATIVE_FRAME_EDGE,
  });
}

/** The source time of a source frame: never negative, at least 1 frame per second assumed. */
export function sourceSecondsOfFrame(frame: number, fps: number): number {
  return Math.max(0, frame) / Math.max(1, fps);
}

function isAbsolutePath(path: string | undefined): path is string {
  return typeof path === 'string' && path.startsWith('/');
}

export interface NativeFrameUse {
  /** The playback setting that turns decoded stills on. */
  readonly enabled: boolean;
  readonly monitorMode: 'timeline' | 'source';
  readonly assetType: string | undefined;
  /** The asset's resolved source file. */
  readonly sourcePath: string | undefined;
  readonly projectRoot: string | undefined;
}

/** A monitor uses decoded frames only for a video shown in timeline mode with absolute paths. */
export function usesNativeFrames(use: NativeFrameUse): boolean {
  return use.enabled && use.monitorMode !== 'source' && use.assetType === 'video' && isAbsolutePath(use.sourcePath) && isAbsolutePath(use.projectRoot);
}
