// Wrappers of the preview, effect and analysis commands. The two frame commands send raw RGBA bytes
// with their parameters in `x-` headers and answer a plug-in frame reply.
import type { JsonRecord } from '../../../../project/ui/model/records.ts';
import { invokeCommand, invokeCommandForEffect } from '../invokeCommand';
import { listenEvent } from '../desktopEvents';
import type { DesktopEventName } from '../eventContract';

// Native preview

/** Attaches the native preview below the calling window's page; `background` is an RGB triple. */
export function nativePreviewAttach(background?: readonly [number, number, number] | null): Promise<boolean> {
  return invokeCommand('native_preview_attach', { background });
}

export function nativePreviewDetach(): Promise<void> {
  return invokeCommandForEffect('native_preview_detach');
}

export function nativePreviewAvailable(): Promise<boolean> {
  return invokeCommand('native_preview_available');
}

/** `plan` is the composition plan, sent as it is. */
export function nativePreviewSetTimeline(plan: unknown): Promise<void> {
  return invokeCommandForEffect('native_preview_set_timeline', { plan });
}

export function nativePreviewSetFrame(args: {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  readonly clipX?: number | null;
  readonly clipY?: number | null;
  readonly clipWidth?: number | null;
  readonly clipHeight?: number | null;
  readonly visible: boolean;
}): Promise<void> {
  return invokeCommandForEffect('native_preview_set_frame', args);
}

export function nativePreviewPlay(args: { readonly fromSeconds: number; readonly rate: number }): Promise<void> {
  return invokeCommandForEffect('native_preview_play', args);
}

export function nativePreviewPause(): Promise<void> {
  return invokeCommandForEffect('native_preview_pause');
}

export function nativePreviewSeek(args: { readonly seconds: number; readonly exact: boolean }): Promise<void> {
  return invokeCommandForEffect('native_preview_seek', args);
}

export function nativePreviewRefresh(): Promise<void> {
  return invokeCommandForEffect('native_preview_refresh');
}

export function nativePreviewSetVolume(args: { readonly volume: number; readonly muted: boolean }): Promise<void> {
  return invokeCommandForEffect('native_preview_set_volume', args);
}

export function nativePreviewState(): Promise<JsonRecord> {
  return invokeCommand('native_preview_state');
}

// Answers of the bridge itself

/** The keyboard modifiers held right now (meta is the Super key here). */
export interface NativeModifierKeys {
  readonly meta: boolean;
  readonly shift: boolean;
  readonly alt: boolean;
  readonly ctrl: boolean;
}

export function nativeModifierKeys(): Promise<NativeModifierKeys> {
  return invokeCommand('native_modifier_keys');
}

export interface NativeVideoDecoderCapabilities {
  readonly available: boolean;
  readonly platform: string;
  readonly decoder: string;
  readonly hardwareDecodePreferred: boolean;
  readonly metalCompatibleOutput: boolean;
  readonly directGpuPresentation: boolean;
  readonly note: string;
}

export function nativeVideoDecoderCapabilities(): Promise<NativeVideoDecoderCapabilities> {
  return invokeCommand('native_video_decoder_capabilities');
}

// Frames and images

/** One decoded frame as a cached JPEG, and how it was made. */
export interface NativeVideoFrameResult {
  readonly outputPath: string;
  readonly width: number;
  readonly height: number;
  readonly ptsSeconds: number;
  readonly rotationDegrees: number;
  readonly decoder: string;
  readonly decodeMs: number;
  readonly reused: boolean;
}

export function prepareNativeVideoFrame(args: {
  readonly sourcePath: string;
  readonly projectRootPath?: string | null;
  readonly assetId: string;
  readonly sourceSeconds: number;
  readonly maxEdge?: number | null;
}): Promise<NativeVideoFrameResult> {
  return invokeCommand('prepare_native_video_frame', args);
}

export function nativeImageColorStats(args: { readonly path: string; readonly maxEdge?: number | null }): Promise<JsonRecord> {
  return invokeCommand('native_image_color_stats', args);
}

// Native shader effects and transitions

export function listNativeEffectPlugins(reload?: boolean | null): Promise<JsonRecord> {
  return invokeCommand('list_native_effect_plugins', { reload });
}

export function validateNativeEffectPlugin(folder: string): Promise<JsonRecord> {
  return invokeCommand('validate_native_effect_plugin', { folder });
}

export function listTransitionPlugins(reload?: boolean | null): Promise<JsonRecord> {
  return invokeCommand('list_transition_plugins', { reload });
}

export function validateTransitionPlugin(folder: string): Promise<JsonRecord> {
  return invokeCommand('validate_transition_plugin', { folder });
}

export function transitionThumbnail(args: {
  readonly pluginId: string;
  readonly frames?: number | null;
  readonly width?: number | null;
  readonly height?: number | null;
}): Promise<JsonRecord> {
  return invokeCommand('transition_thumbnail', args);
}

/** The answer of both frame commands: the plug-in's remark and the processed frame. */
export interface PluginFrameReply {
  readonly info: string;
  readonly pixels: Uint8Array;
}

/** The longest remark a plug-in may send with a frame. */
export const MAX_PLUGIN_INFO_BYTES = 1_048_576;

/**
 * Reads a frame reply: a 32-bit little-endian info length N, N bytes of UTF-8 info text, then the
 * frame's bytes — exactly width × height × 4 of them when the frame's size is given.
 */
export function parsePluginFrameReply(reply: ArrayBuffer, width?: number, height?: number): PluginFrameReply {
  if (reply.byteLength < 4) throw '外掛回應不完整：缺少資料標頭。';
  const infoLength = new DataView(reply).getUint32(0, true);
  if (infoLength > MAX_PLUGIN_INFO_BYTES) throw '外掛回應說明超出協定大小。';
  const frameBytes = width !== undefined && height !== undefined ? width * height * 4 : undefined;
  if (infoLength > reply.byteLength - 4 || (frameBytes !== undefined && reply.byteLength !== 4 + infoLength + frameBytes)) {
    throw '外掛回應畫面長度不符，無法顯示。';
  }
  const info = new TextDecoder('utf-8').decode(new Uint8Array(reply, 4, infoLength));
  return { info, pixels: new Uint8Array(reply, 4 + infoLength) };
}

/** Parameters travel in "x-params" as the URI-component encoding of their JSON text. */
function encodeParams(params: unknown): string {
  return encodeURIComponent(JSON.stringify(params ?? {}));
}

/** Header values the core reads: tab and visible ASCII only. */
const HEADER_TEXT = /^[\t\x20-\x7e]*$/;

/** What both frame commands carry: the frame size, the parameters and the frame bytes. */
interface FrameRequest {
  readonly width: number;
  readonly height: number;
  readonly params: unknown;
  readonly bytes: ArrayBuffer | ArrayBufferView;
}

async function frameCommand(
  command: 'run_native_effect_frame' | 'run_effect_plugin_frame',
  request: FrameRequest,
  ownHeaders: Record<string, string>,
): Promise<PluginFrameReply> {
  const headers = {
    ...ownHeaders,
    'x-width': String(request.width),
    'x-height': String(request.height),
    'x-params': encodeParams(request.params),
  };
  // A value the transport cannot carry gets the same answer the core gives it, not a transport error.
  for (const [name, value] of Object.entries(headers)) {
    if (!HEADER_TEXT.test(value)) throw `缺少標頭 ${name}`;
  }
  const reply = await invokeCommand(command, request.bytes, { headers });
  if (!(reply instanceof ArrayBuffer)) throw `${command} answered no frame bytes`;
  return parsePluginFrameReply(reply, request.width, request.height);
}

/** One RGBA frame through a native shader effect at `time` seconds. */
export function runNativeEffectFrame(args: {
  readonly effectId: string;
  readonly width: number;
  readonly height: number;
  readonly time?: number;
  readonly params: unknown;
  readonly frame: ArrayBuffer | ArrayBufferView;
}): Promise<PluginFrameReply> {
  return frameCommand('run_native_effect_frame', { ...args, bytes: args.frame }, { 'x-effect-id': args.effectId, 'x-time': String(args.time ?? 0) });
}

export function listEffectPlugins(): Promise<JsonRecord[]> {
  return invokeCommand('list_effect_plugins');
}

/**
 * One to five frames, one after another, through an exec effect plug-in; `params` may name the
 * pixel order of the frames in its "_pixelOrder" member.
 */
export function runEffectPluginFrame(args: {
  readonly pluginId: string;
  readonly width: number;
  readonly height: number;
  readonly frameCount: number;
  readonly frameIndex: number;
  readonly params: unknown;
  readonly frames: ArrayBuffer | ArrayBufferView;
}): Promise<PluginFrameReply> {
  return frameCommand(
    'run_effect_plugin_frame',
    { ...args, bytes: args.frames },
    { 'x-plugin-id': args.pluginId, 'x-frames': String(args.frameCount), 'x-frame-index': String(args.frameIndex) },
  );
}

// Analysis

export function analyzeAudioPlugin(args: { readonly path: string; readonly startSeconds: number; readonly durationSeconds: number }): Promise<JsonRecord> {
  return invokeCommand('analyze_audio_plugin', args);
}

/** A progress report of an analysis job, as its worker sends it. */
export type AnalysisProgress = JsonRecord & { readonly requestId: string };

/**
 * Runs an analysis command while listening to its progress event: the reports whose `requestId` is
 * the request's reach `onProgress` until the command answers.
 */
async function withProgress(
  event: DesktopEventName,
  request: JsonRecord,
  onProgress: ((report: AnalysisProgress) => void) | undefined,
  run: () => Promise<JsonRecord>,
): Promise<JsonRecord> {
  const requestId = request.requestId;
  if (!onProgress || typeof requestId !== 'string') return run();
  const stop = await listenEvent<unknown>(event, (payload) => {
    if (typeof payload === 'object' && payload !== null && (payload as { requestId?: unknown }).requestId === requestId) onProgress(payload as AnalysisProgress);
  });
  try {
    return await run();
  } finally {
    await stop();
  }
}

export function analyzePixelTracking(request: JsonRecord, onProgress?: (report: AnalysisProgress) => void): Promise<JsonRecord> {
  return withProgress('pixel-tracking-progress', request, onProgress, () => invokeCommand('analyze_pixel_tracking', { request }));
}

export function cancelPixelTracking(requestId: string): Promise<boolean> {
  return invokeCommand('cancel_pixel_tracking', { requestId });
}

export function analyzeReframeSubjects(request: JsonRecord, onProgress?: (report: AnalysisProgress) => void): Promise<JsonRecord> {
  return withProgress('reframe-analysis-progress', request, onProgress, () => invokeCommand('analyze_reframe_subjects', { request }));
}

export function cancelReframeAnalysis(requestId: string): Promise<boolean> {
  return invokeCommand('cancel_reframe_analysis', { requestId });
}

export function analyzeShotBoundaries(request: JsonRecord): Promise<JsonRecord> {
  return invokeCommand('analyze_shot_boundaries', { request });
}
