// Native shader effects as the pages use them: the entries of the native effect list, a clip's effect
// of one entry, and the writes that keep only the values that differ from the defaults.
import type { NativeEffect, VideoEffect } from '../../../../project/ui/model/clipVideo.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import {
  matchingPresetName,
  resolvedParamValues,
  storedParamValues,
  type EffectManifest,
  type EffectParam,
  type EffectParamValue,
  type EffectParamValues,
} from '../../../../project/ui/model/effectParams.ts';

/** A parameter as the native effect list gives it to the pages. */
export type NativeParam = EffectParam & {
  readonly label?: string;
  readonly labelEn?: string;
  readonly group?: string;
  readonly hidden?: boolean;
  readonly step?: number;
  readonly unit?: string;
  readonly xLabel?: string;
  readonly yLabel?: string;
  readonly xLabels?: readonly [string, string];
  readonly yLabels?: readonly [string, string];
  readonly xColors?: readonly [string, string];
  readonly yColors?: readonly [string, string];
};

export interface NativeEffectGroup {
  readonly name: string;
  readonly nameEn?: string;
  readonly open?: boolean;
}

export interface NativeEffectPreset {
  readonly name: string;
  readonly nameEn?: string;
  readonly values: EffectParamValues;
}

/** One entry of the native effect list. */
export interface NativePluginEntry {
  readonly id: string;
  readonly name: string;
  readonly nameEn?: string;
  readonly version?: number;
  readonly ok: boolean;
  readonly error?: string;
  readonly order?: number;
  readonly retired?: boolean;
  /** Catalogue facts the workspace shows: author, description, category and the plug-in's folder. */
  readonly author?: string;
  readonly description?: string;
  readonly category?: string;
  readonly folder?: string;
  readonly groups: readonly NativeEffectGroup[];
  readonly params: readonly NativeParam[];
  readonly presets: readonly NativeEffectPreset[];
}

const text = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

function readEntry(raw: unknown): NativePluginEntry | undefined {
  if (!isRecord(raw)) return undefined;
  const id = text(raw.id);
  if (id === undefined) return undefined;
  const groups = Array.isArray(raw.groups)
    ? raw.groups.flatMap((group: unknown) => (isRecord(group) && text(group.name) !== undefined ? [group as unknown as NativeEffectGroup] : []))
    : [];
  const params = Array.isArray(raw.params) ? raw.params.filter((param: unknown) => isRecord(param) && typeof param.key === 'string') : [];
  const presets = Array.isArray(raw.presets)
    ? raw.presets.flatMap((preset: unknown) =>
        isRecord(preset) && text(preset.name) !== undefined && isRecord(preset.values) ? [preset as unknown as NativeEffectPreset] : [],
      )
    : [];
  return {
    id,
    name: text(raw.name) ?? id,
    ...(text(raw.nameEn) === undefined ? {} : { nameEn: raw.nameEn as string }),
    ...(typeof raw.version === 'number' && Number.isFinite(raw.version) ? { version: raw.version } : {}),
    // The list marks a loaded effect with the number 1.
    ok: raw.ok === 1 || raw.ok === true,
    ...(text(raw.error) === undefined ? {} : { error: raw.error as string }),
    ...(typeof raw.order === 'number' ? { order: raw.order } : {}),
    ...(raw.retired === true ? { retired: true } : {}),
    ...Object.fromEntries(['author', 'description', 'category', 'folder'].flatMap((key) => (text(raw[key]) === undefined ? [] : [[key, raw[key]]]))),
    groups,
    params: params as unknown as NativeParam[],
    presets,
  };
}

/** The entries of a `list_native_effect_plugins` answer, by `order` (100 when missing) and then by name. */
export function readNativeEntries(reply: unknown): NativePluginEntry[] {
  const plugins = isRecord(reply) ? reply.plugins : undefined;
  if (!Array.isArray(plugins)) return [];
  const entries = plugins.flatMap((raw) => readEntry(raw) ?? []);
  return entries.sort((a, b) => (a.order ?? 100) - (b.order ?? 100) || a.name.localeCompare(b.name));
}

export const manifestOf = (entry: NativePluginEntry): EffectManifest => ({ id: entry.id, params: entry.params, presets: entry.presets });

export const isNativeEffect = (effect: VideoEffect): effect is NativeEffect => effect.type === 'effect';

export function findNativeEffect(effects: readonly VideoEffect[], id: string): NativeEffect | undefined {
  return effects.find((effect): effect is NativeEffect => isNativeEffect(effect) && effect.id === id);
}

/** The defaults overlaid with the stored values. */
export const currentNativeValues = (entry: NativePluginEntry, effect: NativeEffect): Record<string, EffectParamValue> =>
  resolvedParamValues(manifestOf(entry), effect.params);

/** The effect holding these values (only those that differ from the defaults) and the plug-in's version. */
export function withNativeValues(entry: NativePluginEntry, effect: NativeEffect, values: EffectParamValues): NativeEffect {
  const version = entry.version ?? effect.version;
  return { ...effect, params: storedParamValues(manifestOf(entry), values), ...(version === undefined ? {} : { version }) };
}

/** Whether the preset equals the current values (numbers and pairs within one billionth). */
export function nativePresetMatches(entry: NativePluginEntry, preset: NativeEffectPreset, effect: NativeEffect): boolean {
  return matchingPresetName({ ...manifestOf(entry), presets: [preset] }, effect.params) !== undefined;
}

/** The effects with this one in place of the native effect of the same id, else added at the end (or first). */
export function placeNativeEffect(effects: readonly VideoEffect[], effect: NativeEffect, first = false): readonly VideoEffect[] {
  const at = effects.findIndex((existing) => isNativeEffect(existing) && existing.id === effect.id);
  if (at >= 0) return effects.map((existing, index) => (index === at ? effect : existing));
  return first ? [effect, ...effects] : [...effects, effect];
}
