// The inspector's summary of a clip's plug-ins: one row per exec plug-in, native effect and person
// cutout with its switch, state, 調整 (the workspace on that effect) and 移除, and 加入外掛.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { setClipVideoEffects, type VideoEffect } from '../../../../../project/ui/model/clipVideo.ts';
import { matchingPresetName } from '../../../../../project/ui/model/effectParams.ts';
import type { PluginWorkspaceRequest } from '../../../audioStudio/pluginWorkspaceRequest.ts';
import type { EffectPluginInfo } from '../../../plan/planOptions.ts';
import { matchExecPluginPreset } from '../../../renderers/model/execPluginManifest.ts';
import { normalizeExecPluginParams, type ExecPluginManifest } from '../../../renderers/model/execPluginParams.ts';
import { appliedEffectKey } from '../../model/appliedEffects.ts';
import { manifestOf, type NativePluginEntry } from '../../model/nativeEffects.ts';
import { execManifestId } from '../../model/pluginChoices.ts';
import { personMatteReady } from '../PersonCutoutCard/PersonCutoutCard.tsx';

export interface PluginSummaryRow {
  readonly key: string;
  readonly name: string;
  readonly state: string;
  readonly enabled: boolean;
  readonly person: boolean;
}

/** The rows: exec plug-ins, then native effects, then the person cutout, each with its state word. */
export function pluginSummaryRows(clip: Clip, natives: readonly NativePluginEntry[], execPlugins: readonly EffectPluginInfo[]): readonly PluginSummaryRow[] {
  const effects = clip.video?.effects ?? [];
  const rows: PluginSummaryRow[] = [];
  for (const effect of effects) {
    if (effect.type !== 'plugin') continue;
    const info = execPlugins.find((candidate) => execManifestId(candidate) === effect.pluginId);
    const manifest = info?.manifest as ExecPluginManifest | undefined;
    const name = typeof manifest?.name === 'string' && manifest.name !== '' ? manifest.name : effect.pluginId;
    // An available plug-in names the style preset its values match, else they are the user's own.
    const state = info?.available && manifest ? (matchExecPluginPreset(manifest, normalizeExecPluginParams(manifest, effect.params)) ?? '自訂') : '外掛無法使用';
    rows.push({ key: appliedEffectKey(effect), name, state, enabled: effect.enabled, person: false });
  }
  for (const effect of effects) {
    if (effect.type !== 'effect') continue;
    const entry = natives.find((candidate) => candidate.id === effect.id);
    const stored = Object.keys(effect.params ?? {}).length > 0;
    const state = !entry ? '找不到外掛' : !entry.ok ? '外掛無法使用' : (matchingPresetName(manifestOf(entry), effect.params) ?? (stored ? '自訂' : '預設參數'));
    rows.push({ key: effect.id, name: entry?.name ?? effect.id, state, enabled: effect.enabled, person: false });
  }
  for (const effect of effects) {
    if (effect.type !== 'personCutout') continue;
    rows.push({ key: effect.id, name: '人物去背', state: personMatteReady(clip, effect) ? '去掉背景' : '背景計算中', enabled: effect.enabled, person: true });
  }
  return rows;
}

export interface PluginSummaryProps {
  readonly clip: Clip;
  readonly natives: readonly NativePluginEntry[];
  readonly execPlugins: readonly EffectPluginInfo[];
  readonly locked: boolean;
  readonly onUpdateClip: (clip: Clip) => void;
  readonly onOpen: (request: Omit<PluginWorkspaceRequest, 'nonce'>) => void;
}

const matches = (effect: VideoEffect, key: string) =>
  (effect.type === 'plugin' || effect.type === 'effect' || effect.type === 'personCutout') && appliedEffectKey(effect) === key;

export function PluginSummary({ clip, natives, execPlugins, locked, onUpdateClip, onOpen }: PluginSummaryProps) {
  const rows = pluginSummaryRows(clip, natives, execPlugins);
  const effects = clip.video?.effects ?? [];
  const write = (next: readonly VideoEffect[]) => onUpdateClip(setClipVideoEffects(clip, next));
  return (
    <details className="inspector-section plugin-summary" open={rows.length > 0}>
      <summary>外掛 {rows.length > 0 && <small>{rows.length}</small>}</summary>
      <ul className="plugin-summary-rows" aria-label="已套用外掛">
        {rows.map((row) => (
          <li key={row.key} data-plugin-id={row.key}>
            <input
              type="checkbox"
              aria-label={`啟用 ${row.name}`}
              checked={row.enabled}
              disabled={locked}
              onChange={(event) => write(effects.map((effect) => (matches(effect, row.key) ? { ...effect, enabled: event.target.checked } : effect)))}
            />
            <span className="plugin-summary-name">{row.name}</span>
            <small className="plugin-summary-state">{row.state}</small>
            <button type="button" onClick={() => onOpen({ view: 'applied', pluginId: row.key })}>
              調整
            </button>
            <button
              type="button"
              title={row.person ? '移除人物去背' : '移除這個外掛'}
              aria-label={`移除 ${row.name}`}
              disabled={locked}
              onClick={() => write(effects.filter((effect) => !matches(effect, row.key)))}
            >
              移除
            </button>
          </li>
        ))}
      </ul>
      <button type="button" className="plugin-summary-add" onClick={() => onOpen({ view: 'all' })}>
        ＋ 加入外掛
      </button>
    </details>
  );
}
