// The frame runner of the in-page effect chain over the core's raw frame commands: native effects
// through `run_native_effect_frame`, exec plug-ins through `run_effect_plugin_frame`, both through
// the pages' one frame client.
import { runEffectPluginFrame } from '../plugins/execPluginFrames.ts';
import type { PluginFrameRunner } from './model/effectStages.ts';

export const bridgeFrameRunner: PluginFrameRunner = async (request) => {
  const reply = await runEffectPluginFrame({
    pluginId: request.pluginId,
    width: request.width,
    height: request.height,
    frameIndex: request.frameIndex,
    pixelOrder: request.pixelOrder,
    frames: request.frames,
    time: request.time,
    params: request.params,
  });
  return reply.pixels;
};
