// The library dialog's preset cards: a picture, the name, the sample text and the summary entries,
// with the buttons of a style or a motion; a double click applies.
import type { ReactNode } from 'react';
import { PresetArtwork } from '../../../../../pages/ui/presetArtwork/PresetArtwork.tsx';
import type { TextMotionPreset, TextStylePreset } from '../../../../../pages/ui/textPresets/textPresets.ts';

interface PresetCardProps {
  readonly presetId: string;
  readonly name: string;
  readonly sample: string;
  readonly summary: readonly string[];
  readonly picture: ReactNode;
  /** The double click's tooltip and action. */
  readonly hint: string;
  readonly onDoubleClick: () => void;
  readonly onExport: () => void;
  readonly onDelete: () => void;
  /** The apply buttons, before 匯出 and 刪除. */
  readonly children: ReactNode;
}

function PresetCard({ presetId, name, sample, summary, picture, hint, onDoubleClick, onExport, onDelete, children }: PresetCardProps) {
  return (
    <li className="text-preset-library-card" data-preset-id={presetId} title={hint} onDoubleClick={onDoubleClick}>
      {picture}
      <strong className="text-preset-library-name">{name}</strong>
      <span className="text-preset-library-sample">{sample}</span>
      {summary.length > 0 ? (
        <ul className="text-preset-library-summary">
          {summary.map((entry, index) => (
            <li key={index}>{entry}</li>
          ))}
        </ul>
      ) : null}
      <div className="text-preset-library-card-actions">
        {children}
        <button type="button" onClick={onExport}>
          匯出
        </button>
        <button type="button" className="is-danger" onClick={onDelete}>
          刪除
        </button>
      </div>
    </li>
  );
}

export interface StyleCardsProps {
  readonly presets: readonly TextStylePreset[];
  readonly canApply: boolean;
  readonly hasSelection: boolean;
  readonly onApplyAttributes: (preset: TextStylePreset) => void;
  readonly onApplyWhole: (preset: TextStylePreset) => void;
  readonly onApplySelection: (preset: TextStylePreset) => void;
  readonly onExport: (preset: TextStylePreset) => void;
  readonly onDelete: (preset: TextStylePreset) => void;
}

export function StyleCards({ presets, canApply, hasSelection, onApplyAttributes, onApplyWhole, onApplySelection, onExport, onDelete }: StyleCardsProps) {
  if (presets.length === 0) return <p className="text-preset-library-empty">還沒有儲存的文字樣式。</p>;
  return (
    <ul className="text-preset-library-cards">
      {presets.map((preset) => (
        <PresetCard
          key={preset.presetId}
          presetId={preset.presetId}
          name={preset.presetName}
          sample={preset.preview.sampleText || '文字樣式'}
          summary={preset.preview.summary}
          picture={<PresetArtwork preset={preset} className="text-preset-library-artwork" />}
          hint="雙擊套用樣式"
          onDoubleClick={() => {
            if (!canApply) return;
            if (hasSelection) onApplySelection(preset);
            else onApplyWhole(preset);
          }}
          onExport={() => onExport(preset)}
          onDelete={() => onDelete(preset)}
        >
          <button type="button" disabled={!canApply} title="勾選要套的屬性（例如只套字型/描邊/暈光）" onClick={() => onApplyAttributes(preset)}>
            套屬性…
          </button>
          <button type="button" disabled={!canApply} onClick={() => onApplyWhole(preset)}>
            套整段
          </button>
          <button type="button" disabled={!canApply || !hasSelection} onClick={() => onApplySelection(preset)}>
            套選字
          </button>
        </PresetCard>
      ))}
    </ul>
  );
}

export interface MotionCardsProps {
  readonly presets: readonly TextMotionPreset[];
  readonly canApply: boolean;
  readonly onApply: (preset: TextMotionPreset) => void;
  readonly onExport: (preset: TextMotionPreset) => void;
  readonly onDelete: (preset: TextMotionPreset) => void;
}

export function MotionCards({ presets, canApply, onApply, onExport, onDelete }: MotionCardsProps) {
  if (presets.length === 0) return <p className="text-preset-library-empty">還沒有儲存的文字動作。</p>;
  return (
    <ul className="text-preset-library-cards is-motion">
      {presets.map((preset) => (
        <PresetCard
          key={preset.presetId}
          presetId={preset.presetId}
          name={preset.presetName}
          sample={preset.preview.sampleText || '文字動作'}
          summary={preset.preview.summary}
          picture={
            <div className="text-preset-library-motion">
              <span>{preset.preview.enterLabel || '進'}</span>
              <span>{preset.preview.exitLabel || '出'}</span>
            </div>
          }
          hint="雙擊套用動作"
          onDoubleClick={() => {
            if (canApply) onApply(preset);
          }}
          onExport={() => onExport(preset)}
          onDelete={() => onDelete(preset)}
        >
          <button type="button" disabled={!canApply} onClick={() => onApply(preset)}>
            套用
          </button>
        </PresetCard>
      ))}
    </ul>
  );
}
