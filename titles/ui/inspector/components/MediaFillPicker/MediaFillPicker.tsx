// Media fill of a title: a picture or video of the project painted into the glyphs. The picker
// switches it on, picks the asset, the fit, looping and the offsets, and shows the status line.
import type { ReactElement } from 'react';
import {
  MATTE_MODE_LABELS,
  matteMode,
  mediaFillAssets,
  mediaFillStatus,
  normalizeMediaFill,
  switchMatteKind,
  type MatteMode,
  type TextMediaFill,
} from '../../../../../project/ui/model/text/mediaFill.ts';
import { RangeControl } from '../../../controls/index.ts';
import './MediaFillPicker.css';

export interface MediaFillAssetOption {
  readonly id: string;
  readonly name?: string;
  readonly type?: unknown;
  readonly generatedKind?: unknown;
  readonly solidColor?: unknown;
}

export interface MediaFillPickerProps {
  readonly assets: readonly MediaFillAssetOption[];
  readonly value: TextMediaFill | undefined;
  readonly onChange: (value: TextMediaFill) => void;
  /** Jumps the playhead, e.g. to the clip's start to see the fill's first frame. */
  readonly onNavigateToFrame?: (frame: number) => void;
  /** The frame the clip starts on, for the jump. */
  readonly clipStartFrame?: number;
}

export function MediaFillPicker({ assets, value, onChange, onNavigateToFrame, clipStartFrame }: MediaFillPickerProps): ReactElement {
  const fill = normalizeMediaFill(value ?? { enabled: false })!;
  const choices = mediaFillAssets(assets);
  const edit = (patch: Partial<TextMediaFill>) => onChange(normalizeMediaFill({ ...fill, ...patch })!);
  const asset = choices.find((entry) => entry.id === fill.assetId);
  return (
    <div className="media-fill-picker" role="group" aria-label="影像填字">
      <label className="media-fill-picker-row">
        <input type="checkbox" checked={fill.enabled} onChange={(event) => edit({ enabled: event.currentTarget.checked, assetId: fill.assetId ?? choices[0]?.id })} />
        <span>影像填字</span>
      </label>
      {fill.enabled ? (
        <>
          <label className="media-fill-picker-row">
            <span>素材</span>
            <select aria-label="填字素材" value={fill.assetId ?? ''} onChange={(event) => edit({ assetId: event.currentTarget.value || undefined })}>
              <option value="">（未選）</option>
              {choices.map((entry) => (
                <option key={entry.id} value={entry.id}>
                  {entry.name ?? entry.id}
                </option>
              ))}
            </select>
          </label>
          <label className="media-fill-picker-row">
            <span>填法</span>
            <select aria-label="填字方式" value={fill.fit} onChange={(event) => edit({ fit: event.currentTarget.value === 'contain' ? 'contain' : 'cover' })}>
              <option value="cover">填滿</option>
              <option value="contain">完整顯示</option>
            </select>
          </label>
          <label className="media-fill-picker-row">
            <span>遮罩</span>
            <select
              aria-label="填字遮罩"
              value={matteMode(fill.matte)}
              onChange={(event) => edit({ matte: switchMatteKind(event.currentTarget.value as MatteMode, fill.matte) })}
            >
              {(Object.keys(MATTE_MODE_LABELS) as MatteMode[]).map((mode) => (
                <option key={mode} value={mode}>
                  {MATTE_MODE_LABELS[mode]}
                </option>
              ))}
            </select>
          </label>
          {asset?.type === 'video' ? (
            <label className="media-fill-picker-row">
              <input type="checkbox" checked={fill.loop} onChange={(event) => edit({ loop: event.currentTarget.checked })} />
              <span>影片循環播放</span>
            </label>
          ) : null}
          <RangeControl
            label="水平位移"
            value={fill.offsetXPercent}
            min={-100}
            max={100}
            step={1}
            resetValue={0}
            onChange={(offsetXPercent) => edit({ offsetXPercent })}
          />
          <RangeControl
            label="垂直位移"
            value={fill.offsetYPercent}
            min={-100}
            max={100}
            step={1}
            resetValue={0}
            onChange={(offsetYPercent) => edit({ offsetYPercent })}
          />
        </>
      ) : null}
      <p className="media-fill-picker-status">
        {mediaFillStatus(fill, assets)}
        {fill.enabled && onNavigateToFrame && clipStartFrame !== undefined ? (
          <button type="button" onClick={() => onNavigateToFrame(clipStartFrame)}>
            到片段開頭
          </button>
        ) : null}
        {choices.length === 0 ? <span> 專案裡沒有可填字的圖片或影片。</span> : null}
      </p>
    </div>
  );
}
