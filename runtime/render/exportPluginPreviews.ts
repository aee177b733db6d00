// Exports run a clip's exec effect plug-ins too: every clip of the range whose plug-ins cannot run
// in the compositor is rendered ahead in source chunks, as the preview cache does, and the plan
// reads those chunks. A plug-in that fails fails the export with its message.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Clip } from '../../project/ui/model/clip.ts';
import { enabledPluginEffects } from '../../project/ui/model/clipVideo.ts';
import type { EffectPluginInfo, PluginPreviewFile } from '../../preview/ui/plan/planOptions.ts';
import {
  execPluginsById,
  pluginPreviewCacheItems,
  summarizePluginPreviewChunks,
  type CacheDocument,
  type PluginPreviewEntry,
} from '../../preview/ui/plugins/model/pluginPreviewCache.ts';
import { SKIN_PLUGIN_ID } from '../../preview/ui/plan/planSegments.ts';
import { listExecPlugins, renderPluginChunk } from './pluginPreview.ts';
import type { RenderTools } from './tools.ts';

export interface ExportPluginEffects {
  readonly effectPlugins: { readonly [pluginId: string]: EffectPluginInfo };
  readonly pluginPreviewFiles: { readonly [clipId: string]: PluginPreviewFile };
}

/** Whether any clip carries an enabled exec plug-in the compositor does not draw itself. */
export function needsExecPlugins(clips: readonly Clip[]): boolean {
  return clips.some((clip) => enabledPluginEffects(clip.video?.effects ?? []).some((effect) => effect.pluginId !== SKIN_PLUGIN_ID));
}

/**
 * The plug-in registry and rendered chunks of the clips in the export. `onFraction` hears the share
 * of chunks done. Throws the first plug-in's message (or the ordering message of an analysis
 * plug-in placed after other effects).
 */
export async function renderExportPluginEffects(
  document: CacheDocument,
  clips: readonly Clip[],
  workDir: string,
  tools: RenderTools,
  signal: AbortSignal,
  onFraction: (fraction: number) => void = () => {},
): Promise<ExportPluginEffects | undefined> {
  if (!needsExecPlugins(clips)) return undefined;
  const listed = await listExecPlugins(tools, signal);
  const effectPlugins = execPluginsById(listed);
  const inRange = new Set(clips.map((clip) => clip.id));
  const items = pluginPreviewCacheItems({ ...document, clips }, 0, listed).filter((item) => inRange.has(item.clipId.replace(/#chunk\d+$/, '')));
  const folder = join(workDir, 'plugin-effects');
  await mkdir(folder, { recursive: true });
  const entries: Record<string, PluginPreviewEntry> = {};
  for (const [index, item] of items.entries()) {
    if (item.analysisError) throw new Error(item.analysisError);
    const path = join(folder, `${index}.mov`);
    await renderPluginChunk(item, path, tools, signal);
    entries[item.clipId] = { key: item.clipId, status: 'ready', progress: 1, rangeStart: item.rangeStart, rangeEnd: item.rangeEnd, path };
    onFraction((index + 1) / items.length);
  }
  const pluginPreviewFiles: Record<string, PluginPreviewFile> = {};
  for (const [clipId, status] of Object.entries(summarizePluginPreviewChunks(entries))) pluginPreviewFiles[clipId] = status;
  return { effectPlugins, pluginPreviewFiles };
}
