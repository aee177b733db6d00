// The frame runner of the in-page effect chain over the core's raw frame commands: native effects
// through `run_native_effect_frame`, exec plug-ins through `run_effect_plugin_frame`.
import { runEffectPluginFrame, runNativeEffectFrame } from '../../../pages/ground/bridge/commands/previewCommands.ts';
import { NATIVE_EFFECT_PREFIX, type PluginFrameRunner } from './model/effectStages.ts';

function joined(frames: readonly Uint8Array[]): Uint8Array {
  if (frames.length === 1) return frames[0];
  const all = new Uint8Array(frames.reduce((sum, frame) => sum + frame.byteLength, 0));
  let at = 0;
  for (const frame of frames) {
    all.set(frame, at);
    at += frame.byteLength;
  }
  return all;
}

export const bridgeFrameRunner: PluginFrameRunner = async (request) => {
  if (request.pluginId.startsWith(NATIVE_EFFECT_PREFIX)) {
    const reply = await runNativeEffectFrame({
      effectId: request.pluginId.slice(NATIVE_EFFECT_PREFIX.length),
      width: request.width,
      height: request.height,
      time: request.time,
      params: request.params,
      frame: request.frames[0],
    });
    return reply.pixels;
  }
  const reply = await runEffectPluginFrame({
    pluginId: request.pluginId,
    width: request.width,
    height: request.height,
    frameCount: request.frames.length,
    frameIndex: request.frameIndex,
    params: { ...request.params, _pixelOrder: request.pixelOrder },
    frames: joined(request.frames),
  });
  return reply.pixels;
};
