// The pages' client of the two raw frame commands: frames through an exec plug-in, or one RGBA frame
// through a native shader effect (ids beginning "native-effect:"), with the client's own checks first.
import { runEffectPluginFrame as runExecFrame, runNativeEffectFrame, type PluginFrameReply } from '../../../pages/ground/bridge/commands/previewCommands.ts';
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { NATIVE_EFFECT_PREFIX } from '../renderers/model/effectStages.ts';

export interface EffectPluginFrameRequest {
  readonly pluginId: string;
  readonly width: number;
  readonly height: number;
  readonly frameIndex: number;
  readonly pixelOrder?: 'rgba' | 'bgra';
  /** The frame to process first, then its neighbours. */
  readonly frames: readonly Uint8Array[];
  readonly time?: number;
  readonly params: { readonly [key: string]: unknown };
}

const sideValid = (side: number) => Number.isInteger(side) && side >= 16 && side <= 16384;

function packed(frames: readonly Uint8Array[]): Uint8Array {
  if (frames.length === 1) return frames[0];
  const all = new Uint8Array(frames.reduce((sum, frame) => sum + frame.byteLength, 0));
  let at = 0;
  for (const frame of frames) {
    all.set(frame, at);
    at += frame.byteLength;
  }
  return all;
}

/** One processed frame and the plug-in's remark, or a thrown message. */
export async function runEffectPluginFrame(request: EffectPluginFrameRequest): Promise<PluginFrameReply> {
  if (!isDesktopRuntime()) throw '目前不是桌面版，無法使用效果外掛。';
  const { pluginId, width, height, frames, params } = request;
  if (pluginId.startsWith(NATIVE_EFFECT_PREFIX)) {
    if (request.pixelOrder === 'bgra') throw '畫面效果外掛的網頁預覽只收 RGBA。';
    const time = typeof request.time === 'number' && Number.isFinite(request.time) ? Math.max(0, request.time) : 0;
    return runNativeEffectFrame({ effectId: pluginId.slice(NATIVE_EFFECT_PREFIX.length), width, height, time, params, frame: frames[0] });
  }
  if (!sideValid(width) || !sideValid(height)) throw '外掛畫面尺寸必須是 16–16384 的整數。';
  if (frames.length < 1 || frames.length > 5) throw '外掛需要 1–5 張畫面。';
  const expected = width * height * 4;
  for (const frame of frames) {
    if (frame.byteLength !== expected) throw `外掛畫面資料長度不符：收到 ${frame.byteLength}，預期 ${expected}。`;
  }
  if (!Number.isInteger(request.frameIndex) || request.frameIndex < 0 || request.frameIndex > 4_294_967_295) throw '外掛影格編號不合理。';
  return runExecFrame({
    pluginId,
    width,
    height,
    frameCount: frames.length,
    frameIndex: Math.max(0, Math.round(request.frameIndex)),
    params: request.pixelOrder ? { ...params, _pixelOrder: request.pixelOrder } : params,
    frames: packed(frames),
  });
}
