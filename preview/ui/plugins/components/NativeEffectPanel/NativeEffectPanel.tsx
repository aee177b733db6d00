// The panel of one native shader effect on one clip: add it, switch it, remove it, pick a preset or
// reset, and adjust its parameters group by group; the match effect also gets the colour match block.
// Every change is a new clip handed to the caller's update; the panel keeps no effect values itself.
import { useState, type ReactNode } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { setClipVideoEffects, type NativeEffect } from '../../../../../project/ui/model/clipVideo.ts';
import { isParamShown, resolvedParamValues, type EffectParamValue } from '../../../../../project/ui/model/effectParams.ts';
import { findRegionParams, type RegionParams } from '../../../overlays/model/regionBox.ts';
import { ColourMatchPanel, type ColourMatchContext } from '../../colourMatch/ColourMatchPanel.tsx';
import { MATCH_EFFECT_ID } from '../../colourMatch/colourMatch.ts';
import {
  currentNativeValues,
  findNativeEffect,
  isNativeEffect,
  manifestOf,
  nativePresetMatches,
  placeNativeEffect,
  withNativeValues,
  type NativeParam,
  type NativePluginEntry,
} from '../../model/nativeEffects.ts';
import { NativeEffectControl } from '../NativeEffectControls/NativeEffectControl.tsx';

/** What the region section of an effect with a region receives. */
export interface NativeRegionSlotProps {
  /** "tracking": the row of tracking controls; "reset": the reset control inside the region's group. */
  readonly part: 'tracking' | 'reset';
  readonly info: NativePluginEntry;
  readonly clip: Clip;
  readonly effect: NativeEffect;
  readonly region: RegionParams;
  readonly onUpdateClip: (clip: Clip) => void;
}

/** Draws the region section of an effect that has a region; nothing is drawn without one. */
export type NativeRegionSlot = (props: NativeRegionSlotProps) => ReactNode;

export interface NativeEffectPanelProps {
  readonly info: NativePluginEntry;
  readonly clip: Clip;
  readonly onUpdateClip: (clip: Clip) => void;
  /** The editor context for the colour match block of the match effect. */
  readonly match?: ColourMatchContext;
  readonly embedded?: boolean;
  readonly region?: NativeRegionSlot;
}

const REGION_SIZE_KEYS = ['regionWidth', 'regionHeight'];

export function NativeEffectPanel({ info, clip, onUpdateClip, match, embedded = false, region }: NativeEffectPanelProps) {
  const [closedGroups, setClosedGroups] = useState<ReadonlySet<string>>(() => new Set(info.groups.filter((group) => group.open === false).map((group) => group.name)));
  const effects = clip.video?.effects ?? [];
  const effect = findNativeEffect(effects, info.id);
  const write = (next: NativeEffect) => onUpdateClip(setClipVideoEffects(clip, placeNativeEffect(effects, next)));

  if (!effect) {
    const add = () => write({ type: 'effect', id: info.id, ...(info.version === undefined ? {} : { version: info.version }), enabled: true, params: {} });
    return (
      <div className={`native-effect-panel${embedded ? ' is-embedded' : ''}`} data-effect-id={info.id}>
        <button type="button" className="native-effect-add" disabled={!info.ok} title={info.ok ? undefined : (info.error ?? '外掛無法載入')} onClick={add}>
          加入「{info.name}」
        </button>
      </div>
    );
  }

  const values = currentNativeValues(info, effect);
  const change = (key: string, value: EffectParamValue) => write(withNativeValues(info, effect, { ...values, [key]: value }));
  const remove = () =>
    onUpdateClip(
      setClipVideoEffects(
        clip,
        effects.filter((existing) => !(isNativeEffect(existing) && existing.id === info.id)),
      ),
    );
  const stored = Object.keys(effect.params).length > 0;
  const matched = info.presets.map((preset) => nativePresetMatches(info, preset, effect));
  const regionParams = findRegionParams(info.params);
  const regionKeys = regionParams ? [regionParams.centerKey, ...REGION_SIZE_KEYS] : [];
  const regionGroup = regionParams ? info.params.find((param) => param.key === regionParams.centerKey)?.group : undefined;
  const slot = (part: NativeRegionSlotProps['part']) => (regionParams && region ? region({ part, info, clip, effect, region: regionParams, onUpdateClip }) : null);

  const groups = info.groups.length > 0 ? info.groups : [{ name: '' }];
  const paramsOf = (group: string): NativeParam[] =>
    info.params.filter(
      (param) => (info.groups.length === 0 || (param.group ?? '') === group) && param.hidden !== true && !regionKeys.includes(param.key) && isParamShown(param, values),
    );

  return (
    <div className={`native-effect-panel${embedded ? ' is-embedded' : ''}`} data-effect-id={info.id}>
      {!embedded && (
        <div className="exec-plugin-tools native-effect-tools">
          <label className="exec-plugin-enabled">
            <input type="checkbox" checked={effect.enabled} onChange={(event) => write({ ...effect, enabled: event.target.checked })} />
            套用
          </label>
          <span className="native-effect-live" title="原生合成器直接在 GPU 上即時算，不用等背景算圖">
            即時
          </span>
          <button type="button" className="exec-plugin-remove" title="移除這個效果" onClick={remove}>
            移除
          </button>
        </div>
      )}
      {!info.ok && <p className="exec-plugin-error">{info.error ?? '外掛無法載入'}</p>}
      {info.presets.length > 0 && (
        <div className="native-effect-presets" role="group" aria-label="快速套用">
          <span className="native-effect-presets-label">快速套用</span>
          <button type="button" aria-pressed={!stored} onClick={() => write({ ...effect, params: {} })}>
            重設參數
          </button>
          {info.presets.map((preset, index) => (
            <button
              key={preset.name}
              type="button"
              aria-pressed={matched[index]}
              title={preset.nameEn}
              onClick={() => write(withNativeValues(info, effect, resolvedParamValues(manifestOf(info), preset.values)))}
            >
              {preset.name}
            </button>
          ))}
          {stored && !matched.includes(true) && <span className="native-effect-custom">自訂</span>}
        </div>
      )}
      {regionParams && region && (
        <div className="native-effect-region-row">
          <span className="native-effect-region-label">追蹤</span>
          {slot('tracking')}
        </div>
      )}
      {info.id === MATCH_EFFECT_ID && match && <ColourMatchPanel info={info} clip={clip} context={match} />}
      {groups.map((group) => {
        const params = paramsOf(group.name);
        if (params.length === 0) return null;
        const controls = params.map((param, index) => (
          <div key={param.key} className="native-effect-control">
            <NativeEffectControl param={param} value={values[param.key]} onChange={(value) => change(param.key, value)} />
            {index === 0 && group.name === (regionGroup ?? '') && regionParams && slot('reset')}
          </div>
        ));
        if (group.name === '')
          return (
            <div key="" className="exec-plugin-group">
              {controls}
            </div>
          );
        const open = !closedGroups.has(group.name);
        return (
          <section key={group.name} className="exec-plugin-group">
            <button
              type="button"
              className="exec-plugin-group-title"
              aria-expanded={open}
              title={group.nameEn}
              onClick={() =>
                setClosedGroups((current) => {
                  const next = new Set(current);
                  if (next.has(group.name)) next.delete(group.name);
                  else next.add(group.name);
                  return next;
                })
              }
            >
              {open ? '▾' : '▸'} {group.name}
            </button>
            {open && controls}
          </section>
        );
      })}
      {embedded && (
        <button type="button" className="native-effect-remove" onClick={remove}>
          移除這個效果
        </button>
      )}
    </div>
  );
}
