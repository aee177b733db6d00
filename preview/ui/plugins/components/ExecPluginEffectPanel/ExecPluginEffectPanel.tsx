// The panel of one exec effect plug-in on one clip: add it, switch it on or off, pick a style preset,
// remove it, and adjust its parameters group by group. Every change is a new clip handed to the
// caller's update (one undo step each); the panel keeps no effect values of its own.
import { useState } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { findPluginEffect, isPluginEffect, setClipVideoEffects, upsertPluginEffect, type PluginEffect } from '../../../../../project/ui/model/clipVideo.ts';
import type { EffectPluginInfo } from '../../../plan/planOptions.ts';
import { execParamVisible, matchExecPluginPreset } from '../../../renderers/model/execPluginManifest.ts';
import { normalizeExecPluginParams, type ExecParamValue, type ExecPluginManifest } from '../../../renderers/model/execPluginParams.ts';
import type { PluginPreviewStatus } from '../../model/pluginPreviewCache.ts';
import { applyExecPluginPreset, createPluginEffect, pluginEffectId } from '../../model/pluginEffects.ts';
import { usePluginPreviewStatus } from '../../pluginPreviewStatus.ts';
import { ExecParamControl } from './ExecParamControl.tsx';

export interface ExecPluginEffectPanelProps {
  readonly info: EffectPluginInfo;
  readonly clip: Clip;
  readonly onUpdateClip: (clip: Clip) => void;
  readonly embedded?: boolean;
}

export const ANALYSIS_NOTE = '先分析鏡頭，完成後自動更新預覽。預設會在追蹤不可靠或效果變差時保留原畫面。請放在畫面效果最前方；首版支援 SDR 影片。';

const REASONS: { readonly [reason: string]: string } = {
  tracking: '追蹤不可靠',
  'already-steady': '抖動很輕',
  'intentional-roll': '保留旋轉運鏡',
  quality: '修正未通過效果檢查',
};

/** The analysis status line of an analysis plug-in, from the clip's preview status. */
export function analysisStatusText(status: PluginPreviewStatus | undefined): string {
  if (!status) return '等待鏡頭分析…';
  if (status.status === 'error') return status.error || '鏡頭分析失敗，請重新套用。';
  if (status.status !== 'ready') return `鏡頭分析與預覽計算中 ${Math.round(status.progress * 100)}%`;
  const result = status.stabilization;
  if (!result) return '鏡頭預覽已完成。';
  if ((result.acceptedScenes ?? 0) > 0) {
    const zoom = Number(((result.maxZoom ?? 1) * 100).toFixed(1));
    const preserved = (result.preservedScenes ?? 0) > 0 ? `；另有 ${result.preservedScenes} 段保留原畫面` : '';
    return `已完成穩定，最大放大 ${zoom}%${preserved}。`;
  }
  const reasons = (result.reasons ?? []).map((reason) => REASONS[reason] ?? reason);
  return `已保留原畫面：${reasons.length > 0 ? reasons.join('、') : '保護檢查'}。`;
}

function displayName(manifest: ExecPluginManifest): string {
  return typeof manifest.name === 'string' && manifest.name.trim() ? manifest.name : manifest.id;
}

export function ExecPluginEffectPanel({ info, clip, onUpdateClip, embedded = false }: ExecPluginEffectPanelProps) {
  const manifest = info.manifest as ExecPluginManifest;
  const name = displayName(manifest);
  const effects = clip.video?.effects ?? [];
  const effect = findPluginEffect(effects, manifest.id);
  const status = usePluginPreviewStatus(clip.id);
  const [open, setOpen] = useState(effect !== undefined);
  const [openGroups, setOpenGroups] = useState<ReadonlySet<string>>(() => new Set(manifest.groups.slice(0, 1)));
  const analysis = manifest.analysis !== undefined;

  const write = (next: PluginEffect) => onUpdateClip(setClipVideoEffects(clip, upsertPluginEffect(effects, next, analysis)));
  const add = () => {
    write(createPluginEffect(manifest, pluginEffectId(manifest.id, clip.id)));
    setOpen(true);
  };
  const remove = () =>
    onUpdateClip(
      setClipVideoEffects(
        clip,
        effects.filter((candidate) => !(isPluginEffect(candidate) && candidate.pluginId === manifest.id)),
      ),
    );

  const values = effect ? normalizeExecPluginParams(manifest, effect.params) : {};
  const matched = effect ? matchExecPluginPreset(manifest, values) : undefined;
  const change = (key: string, value: ExecParamValue) => {
    if (!effect) return;
    write({ ...effect, params: normalizeExecPluginParams(manifest, { ...values, [key]: value }) });
  };
  const stateWord = !effect ? '未使用' : effect.enabled ? '已開啟' : '已關閉';

  const body = !effect ? (
    <button type="button" className="exec-plugin-add" disabled={!info.available} title={info.available ? undefined : (info.error ?? undefined)} onClick={add}>
      加入「{name}」
    </button>
  ) : (
    <>
      {analysis && <p className="exec-plugin-note">{ANALYSIS_NOTE}</p>}
      {analysis && effect.enabled && (
        <p className="exec-plugin-status" role="status">
          {analysisStatusText(status)}
        </p>
      )}
      <div className="exec-plugin-tools">
        {!embedded && (
          <label className="exec-plugin-enabled">
            <input type="checkbox" checked={effect.enabled} onChange={(event) => write({ ...effect, enabled: event.target.checked })} />
            套用
          </label>
        )}
        {(manifest.presets?.length ?? 0) > 0 && (
          <label className="exec-plugin-preset">
            風格
            <select value={matched ?? ''} onChange={(event) => event.target.value && write(applyExecPluginPreset(manifest, effect, event.target.value))}>
              {matched === undefined && <option value="">自訂</option>}
              {manifest.presets?.map((preset) => (
                <option key={preset.name} value={preset.name}>
                  {preset.name}
                </option>
              ))}
            </select>
          </label>
        )}
        <button type="button" className="exec-plugin-remove" title="移除這個效果" onClick={remove}>
          移除
        </button>
      </div>
      {manifest.groups.map((group) => {
        const params = manifest.params.filter((param) => param.group === group && execParamVisible(param, values));
        if (params.length === 0) return null;
        const groupOpen = openGroups.has(group);
        return (
          <section key={group} className="exec-plugin-group">
            <button
              type="button"
              className="exec-plugin-group-title"
              aria-expanded={groupOpen}
              onClick={() =>
                setOpenGroups((current) => {
                  const next = new Set(current);
                  if (next.has(group)) next.delete(group);
                  else next.add(group);
                  return next;
                })
              }
            >
              {groupOpen ? '▾' : '▸'} {group}
            </button>
            {groupOpen &&
              params.map((param) => <ExecParamControl key={param.key} param={param} value={values[param.key]} onChange={(value) => change(param.key, value)} />)}
          </section>
        );
      })}
    </>
  );

  if (embedded) return <div className="exec-plugin-panel is-embedded">{body}</div>;
  return (
    <section className="exec-plugin-panel" data-plugin-id={manifest.id}>
      <button type="button" className="exec-plugin-title" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span>{open ? '▾' : '▸'}</span> <span className="exec-plugin-name">{name}</span> <span className="exec-plugin-state">{stateWord}</span>
      </button>
      {open && body}
      {!info.available && info.error && <p className="exec-plugin-error">{info.error}</p>}
    </section>
  );
}
