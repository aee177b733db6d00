// A clip's exec plug-in effect made from its manifest: a new effect with the defaults (or the default
// preset), a preset applied to one.
import type { PluginEffect, PluginParamValue } from '../../../../project/ui/model/clipVideo.ts';
import { execPluginPresetParams, initialExecPluginParams } from '../../renderers/model/execPluginManifest.ts';
import type { ExecPluginManifest } from '../../renderers/model/execPluginParams.ts';

type Params = PluginEffect['params'];

/** The id of the effect a clip gets for a plug-in. */
export const pluginEffectId = (pluginId: string, clipId: string): string => `plugin-${pluginId}-${clipId}`;

export function createPluginEffect(manifest: ExecPluginManifest, effectId: string): PluginEffect {
  return { id: effectId, type: 'plugin', pluginId: manifest.id, enabled: true, params: initialExecPluginParams(manifest) as Params };
}

/** The effect with the preset merged over its values, or unchanged when the preset does not exist. */
export function applyExecPluginPreset(manifest: ExecPluginManifest, effect: PluginEffect, presetName: string): PluginEffect {
  const params = execPluginPresetParams(manifest, effect.params, presetName);
  return params ? { ...effect, params: params as { readonly [name: string]: PluginParamValue } } : effect;
}
