// The entries of the native 外掛 menu: every plug-in the user can reach from it, each as
// [id, name, group], and the sequence number each list travels with.
import { AUDIO_PLUGIN_REGISTRY } from '../../../../project/ui/audio/audioPlugins.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import type { EffectPluginInfo } from '../../plan/planOptions.ts';
import type { NativePluginEntry } from '../../plugins/model/nativeEffects.ts';

export type PluginMenuEntry = readonly [id: string, name: string, group: string];

/** The id of the whole sound studio in the menu. */
export const AUDIO_STUDIO_MENU_ID = 'korvel.audio.studio';

export interface PluginMenuRegistries {
  readonly nativeEffects: readonly NativePluginEntry[];
  readonly execPlugins: readonly EffectPluginInfo[];
  readonly transitions: readonly NativePluginEntry[];
}

const manifestText = (manifest: unknown, key: string): string | undefined =>
  isRecord(manifest) && typeof manifest[key] === 'string' && manifest[key] !== '' ? (manifest[key] as string) : undefined;

/** Picture effects first (person cutout, native effects, exec plug-ins), then sound, then transitions. */
export function pluginMenuEntries(registries: PluginMenuRegistries): readonly PluginMenuEntry[] {
  const natives = registries.nativeEffects.filter((entry) => entry.ok && entry.retired !== true);
  const nativeIds = new Set(natives.map((entry) => entry.id));
  const entries: PluginMenuEntry[] = [['person-cutout', '人物去背', '畫面效果']];
  for (const entry of natives) entries.push([`native:${entry.id}`, entry.name, '畫面效果']);
  for (const info of registries.execPlugins) {
    const id = manifestText(info.manifest, 'id');
    if (!info.available || id === undefined || nativeIds.has(id)) continue;
    entries.push([id, manifestText(info.manifest, 'name') ?? id, '畫面效果']);
  }
  entries.push([AUDIO_STUDIO_MENU_ID, '聲音整理（全部聲音工具）', '聲音']);
  for (const entry of AUDIO_PLUGIN_REGISTRY) entries.push([`audio:${entry.id}`, entry.name, '聲音']);
  const transitions = registries.transitions
    .filter((entry) => entry.ok)
    .slice()
    .sort((a, b) => (a.order ?? 100) - (b.order ?? 100) || a.name.localeCompare(b.name));
  for (const entry of transitions) entries.push([`transition:${entry.id}`, entry.name, '轉場']);
  return entries;
}

let lastSeq = 0;
/** A sequence number above every earlier one, also within one millisecond. */
export function nextPluginMenuSeq(now = Date.now()): number {
  lastSeq = Math.max(lastSeq + 1, Math.floor(now) * 1000);
  return lastSeq;
}

/** The sound studio tool a menu entry opens: none for the whole studio, the plug-in's id for "audio:" entries. */
export function audioMenuRequest(entryId: string): { readonly pluginId?: string } | undefined {
  if (entryId === AUDIO_STUDIO_MENU_ID) return {};
  if (entryId.startsWith('audio:')) return { pluginId: entryId.slice('audio:'.length) };
  return undefined;
}
