// The native shader effects of the selected clip: the applied ones in application order, each with
// its switch and removal, and a button per listed native effect to add it. Every change is one clip
// update, so one undo step.
import { useEffect, useState } from 'react';
import { listNativeEffectPlugins } from '../../../../../pages/ground/bridge/commands/previewCommands.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { setClipVideoEffects, type NativeEffect, type VideoEffect } from '../../../../../project/ui/model/clipVideo.ts';
import {
  readPair,
  resolvedParamValues,
  storedParamValues,
  type EffectManifest,
  type EffectParam,
  type EffectParamValue,
} from '../../../../../project/ui/model/effectParams.ts';
import { ColourPadControl, ColourWheelControl, type ColourPadControlProps } from '../NativeEffectControls/ColourPairControls.tsx';
import { LutPicker } from '../NativeEffectControls/LutPicker.tsx';

export interface NativePluginEntry {
  readonly id: string;
  readonly name: string;
  readonly version?: number;
  readonly ok: boolean;
  readonly error?: string;
  readonly params: readonly EffectParam[];
}

type PairParam = EffectParam & { readonly label?: string } & Partial<Pick<ColourPadControlProps, 'xLabel' | 'yLabel' | 'xLabels' | 'yLabels' | 'xColors' | 'yColors'>>;

export interface NativeEffectsListProps {
  readonly clip: Clip;
  readonly locked: boolean;
  readonly onUpdateClip: (clip: Clip) => void;
  readonly load?: () => Promise<unknown>;
}

function readEntries(reply: unknown): NativePluginEntry[] {
  const plugins = (reply as { plugins?: unknown } | null)?.plugins;
  if (!Array.isArray(plugins)) return [];
  return plugins.flatMap((raw: unknown) => {
    const entry = raw as Partial<NativePluginEntry> | null;
    if (typeof entry?.id !== 'string' || entry.id === '') return [];
    return [
      {
        id: entry.id,
        name: typeof entry.name === 'string' && entry.name !== '' ? entry.name : entry.id,
        ...(typeof entry.version === 'number' ? { version: entry.version } : {}),
        ok: entry.ok === true,
        ...(typeof entry.error === 'string' ? { error: entry.error } : {}),
        params: Array.isArray(entry.params) ? entry.params.filter((param) => typeof (param as { key?: unknown } | null)?.key === 'string') : [],
      },
    ];
  });
}

const isNative = (effect: VideoEffect): effect is NativeEffect => effect.type === 'effect';

export function NativeEffectsList({ clip, locked, onUpdateClip, load = () => listNativeEffectPlugins(false) }: NativeEffectsListProps) {
  const [entries, setEntries] = useState<readonly NativePluginEntry[]>([]);
  useEffect(() => {
    let live = true;
    load().then(
      (reply) => live && setEntries(readEntries(reply)),
      () => live && setEntries([]),
    );
    return () => {
      live = false;
    };
    // The list is read once per mount of the panel.
  }, []);
  const effects = clip.video?.effects ?? [];
  const applied = effects.filter(isNative);
  const nameOf = (id: string) => entries.find((entry) => entry.id === id)?.name ?? id;
  const write = (next: readonly VideoEffect[]) => onUpdateClip(setClipVideoEffects(clip, next));
  const add = (entry: NativePluginEntry) => {
    const effect: NativeEffect = { type: 'effect', id: entry.id, ...(entry.version === undefined ? {} : { version: entry.version }), enabled: true, params: {} };
    const at = effects.findIndex((existing) => isNative(existing) && existing.id === entry.id);
    write(at < 0 ? [...effects, effect] : effects.map((existing, index) => (index === at ? effect : existing)));
  };
  const setEnabled = (id: string, enabled: boolean) => write(effects.map((effect) => (isNative(effect) && effect.id === id ? { ...effect, enabled } : effect)));
  const setParam = (entry: NativePluginEntry, effect: NativeEffect, key: string, value: EffectParamValue) => {
    const manifest: EffectManifest = { id: entry.id, params: entry.params };
    const params = storedParamValues(manifest, { ...resolvedParamValues(manifest, effect.params), [key]: value });
    const version = entry.version ?? effect.version;
    write(
      effects.map((existing) => (isNative(existing) && existing.id === effect.id ? { ...existing, params, ...(version === undefined ? {} : { version }) } : existing)),
    );
  };
  const pairControls = (effect: NativeEffect) => {
    const entry = entries.find((candidate) => candidate.id === effect.id);
    if (!entry) return null;
    const values = resolvedParamValues({ id: entry.id, params: entry.params }, effect.params);
    return (entry.params as readonly PairParam[])
      .filter((param) => param.type === 'wheel' || param.type === 'pad' || param.type === 'lut')
      .map((param) => {
        if (param.type === 'lut') {
          const current = values[param.key];
          return (
            <LutPicker
              key={param.key}
              label={param.label ?? param.key}
              value={typeof current === 'string' ? current : ''}
              onChange={(name) => setParam(entry, effect, param.key, name)}
            />
          );
        }
        const value = readPair(values[param.key]) ?? [0, 0];
        const fallback = readPair(param.default) ?? [0, 0];
        const onChange = (pair: [number, number]) => setParam(entry, effect, param.key, pair);
        const label = param.label ?? param.key;
        return param.type === 'wheel' ? (
          <ColourWheelControl key={param.key} label={label} value={value} defaultValue={fallback} onChange={onChange} />
        ) : (
          <ColourPadControl
            key={param.key}
            label={label}
            value={value}
            defaultValue={fallback}
            onChange={onChange}
            xLabel={param.xLabel}
            yLabel={param.yLabel}
            xLabels={param.xLabels}
            yLabels={param.yLabels}
            xColors={param.xColors}
            yColors={param.yColors}
          />
        );
      });
  };
  const remove = (id: string) => write(effects.filter((effect) => !(isNative(effect) && effect.id === id)));

  return (
    <section className="native-effects">
      <span className="effect-plugins-heading">畫面效果</span>
      {applied.length > 0 && (
        <ol className="applied-effects" aria-label="已套用的效果（上面的先套用）">
          {applied.map((effect) => {
            const name = nameOf(effect.id);
            return (
              <li key={effect.id} className="applied-effect-row">
                <span className="applied-effect-name">{name}</span>
                <button
                  type="button"
                  role="switch"
                  aria-checked={effect.enabled}
                  aria-label={`${name}：${effect.enabled ? '開著' : '關著'}`}
                  title={effect.enabled ? '按一下關掉（可以用來比較前後）' : '按一下打開'}
                  disabled={locked}
                  onClick={() => setEnabled(effect.id, !effect.enabled)}
                >
                  {effect.enabled ? '開' : '關'}
                </button>
                <button type="button" title="移除這個效果" disabled={locked} onClick={() => remove(effect.id)}>
                  移除
                </button>
                {!locked && <div className="applied-effect-body">{pairControls(effect)}</div>}
              </li>
            );
          })}
        </ol>
      )}
      <div className="native-effects-add">
        {entries
          .filter((entry) => !applied.some((effect) => effect.id === entry.id))
          .map((entry) => (
            <button key={entry.id} type="button" disabled={locked || !entry.ok} title={entry.ok ? undefined : (entry.error ?? '外掛無法載入')} onClick={() => add(entry)}>
              加入「{entry.name}」
            </button>
          ))}
      </div>
    </section>
  );
}
