// Which pipeline decodes a video for the page's preview: WebCodecs in a worker when the web view
// offers both and the codec has a known WebCodecs name, else the media element (with the worker still
// encoding stills when off-screen canvases exist). WebKitGTK may lack WebCodecs; then the element plays.
import { onTraceArmed, traceEvent } from '../operationLog/playbackTrace.ts';

export interface DecodePlan {
  readonly engine: 'native_media_element' | 'webcodecs_worker';
  readonly workerEnabled: boolean;
  readonly webCodecsEnabled: boolean;
  readonly codecString?: string;
  readonly reason: string;
}

export interface DecoderCapabilities {
  readonly webCodecsAvailable: boolean;
  readonly workerAvailable: boolean;
  readonly offscreenCanvasAvailable: boolean;
}

const CODEC_STRINGS: Readonly<Record<string, string>> = {
  h264: 'avc1.42E01E',
  avc: 'avc1.42E01E',
  hevc: 'hvc1.1.6.L93.B0',
  h265: 'hvc1.1.6.L93.B0',
  vp9: 'vp09.00.10.08',
  vp8: 'vp8',
  av1: 'av01.0.08M.08',
};

/** The WebCodecs codec string of a codec name (compared trimmed and lower-cased). */
export function webCodecsString(codec: unknown): string | undefined {
  return typeof codec === 'string' ? CODEC_STRINGS[codec.trim().toLowerCase()] : undefined;
}

export function decoderCapabilities(
  scope: { readonly VideoDecoder?: unknown; readonly Worker?: unknown; readonly OffscreenCanvas?: unknown } = globalThis,
): DecoderCapabilities {
  return {
    webCodecsAvailable: typeof scope.VideoDecoder === 'function',
    workerAvailable: typeof scope.Worker === 'function',
    offscreenCanvasAvailable: typeof scope.OffscreenCanvas === 'function',
  };
}

export function chooseDecodePlan(
  asset: { readonly type?: unknown; readonly videoCodec?: unknown } | undefined,
  settings: { readonly videoDecodeStrategy?: unknown },
  capabilities: DecoderCapabilities,
): DecodePlan {
  const native = (reason: string, workerEnabled = false): DecodePlan => ({ engine: 'native_media_element', workerEnabled, webCodecsEnabled: false, reason });
  if (asset?.type !== 'video') return native('沒有可解碼的影片素材。');
  if (settings.videoDecodeStrategy === 'native_media_element') return native('播放設定指定使用 native media element。');
  if (!capabilities.workerAvailable) return native('此 WebView 不支援 Worker，已退回 native media element。');
  if (!capabilities.webCodecsAvailable) return native('此 WebView 不支援 WebCodecs，仍使用 Worker 處理預覽 frame。', capabilities.offscreenCanvasAvailable);
  const codecString = webCodecsString(asset.videoCodec);
  if (codecString) {
    return {
      engine: 'webcodecs_worker',
      workerEnabled: true,
      webCodecsEnabled: true,
      codecString,
      reason: '使用 WebCodecs/Worker 預覽管線；不支援的 container 會在 runtime 退回 native media element。',
    };
  }
  const named = typeof asset.videoCodec === 'string' && asset.videoCodec.trim() ? asset.videoCodec : 'unknown';
  return native(`尚未對 ${named} 建立 WebCodecs codec mapping。`, capabilities.offscreenCanvasAvailable);
}

/** The trace line of a plan: its engine, whether the worker runs, and why. */
export function decodePlanDetail(plan: DecodePlan): string {
  return `${plan.engine}${plan.workerEnabled ? ' + worker' : ''}${plan.codecString ? ` ${plan.codecString}` : ''}：${plan.reason}`;
}

/**
 * Puts the plan of the video on show into the playback trace: now, and again whenever a trace is
 * armed (arming clears the earlier events). Answers the stop.
 */
export function traceDecodePlan(current: () => DecodePlan | undefined): () => void {
  const note = () => {
    const plan = current();
    if (plan) traceEvent('decodePlan', decodePlanDetail(plan));
  };
  note();
  return onTraceArmed(note);
}
