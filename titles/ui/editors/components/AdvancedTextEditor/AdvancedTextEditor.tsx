// The curve and 3D editor: how far a title bends, whether it has a solid side (its depth, light
// angle and colours) and its tilt. A title that ends up drawn flat loses its advanced-text record.
import type { ReactElement } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { isAdvancedTextActive, normalizeAdvancedText, type AdvancedText } from '../../../../../pages/ui/textPaint/advancedText.ts';
import { GradientStopEditor, RangeControl } from '../../../controls/index.ts';
import { CURVE_PRESETS, editAdvancedText, extrusionStopsOf, setExtrusionStops } from '../../model/advancedTextEdits.ts';
import './AdvancedTextEditor.css';

export interface AdvancedTextEditorProps {
  readonly clip: Clip;
  readonly onChange: (clip: Clip) => void;
}

interface NumberSpec {
  readonly key: 'curve' | 'extrusionDepth' | 'extrusionAngle' | 'tiltX' | 'tiltY';
  readonly label: string;
  readonly name: string;
  readonly min: number;
  readonly max: number;
  readonly step?: number;
}

const CURVE: NumberSpec = { key: 'curve', label: '彎曲程度', name: '文字彎曲程度', min: -100, max: 100, step: 5 };
const SIDE: readonly NumberSpec[] = [
  { key: 'extrusionDepth', label: '厚度', name: '文字 3D 厚度', min: 1, max: 60 },
  { key: 'extrusionAngle', label: '光線角度', name: '文字 3D 角度', min: 0, max: 360 },
];
const TILT: readonly NumberSpec[] = [
  { key: 'tiltX', label: '上下傾斜', name: '文字 3D 上下傾斜', min: -45, max: 45 },
  { key: 'tiltY', label: '左右傾斜', name: '文字 3D 左右傾斜', min: -45, max: 45 },
];

function NumberControl({ spec, text, onEdit }: { spec: NumberSpec; text: AdvancedText; onEdit: (edit: Partial<AdvancedText>) => void }): ReactElement {
  return (
    <div role="group" aria-label={spec.name}>
      <RangeControl label={spec.label} value={text[spec.key]} min={spec.min} max={spec.max} step={spec.step} onChange={(value) => onEdit({ [spec.key]: value })} />
    </div>
  );
}

export function AdvancedTextEditor({ clip, onChange }: AdvancedTextEditorProps): ReactElement {
  const text = normalizeAdvancedText(clip.advancedText);
  const edit = (change: Partial<AdvancedText>) => onChange(editAdvancedText(clip, change));
  return (
    <details className="advanced-text-editor">
      <summary>
        <span>曲線與 3D</span>
        <span className="advanced-text-editor-state">{isAdvancedTextActive(clip.advancedText) ? '已啟用' : '關閉'}</span>
      </summary>
      <div className="advanced-text-editor-body">
        <div className="advanced-text-editor-presets">
          {CURVE_PRESETS.map((preset) => (
            <button
              key={preset.curve}
              type="button"
              className={text.curve === preset.curve ? 'is-on' : undefined}
              aria-pressed={text.curve === preset.curve}
              onClick={() => edit({ curve: preset.curve })}
            >
              <strong>{preset.label}</strong>
              <span>{preset.sample}</span>
            </button>
          ))}
        </div>
        <NumberControl spec={CURVE} text={text} onEdit={edit} />
        <label className="advanced-text-editor-row">
          <input type="checkbox" checked={text.extrusionEnabled} onChange={(event) => edit({ extrusionEnabled: event.currentTarget.checked })} />
          <span>3D 擠出厚度</span>
        </label>
        {text.extrusionEnabled ? (
          <>
            {SIDE.map((spec) => (
              <NumberControl key={spec.key} spec={spec} text={text} onEdit={edit} />
            ))}
            <div className="advanced-text-editor-stops" role="group" aria-label="文字 3D 顏色">
              <span>側面顏色</span>
              <GradientStopEditor {...extrusionStopsOf(text)} onChange={(change) => onChange(setExtrusionStops(clip, change))} />
            </div>
            {TILT.map((spec) => (
              <NumberControl key={spec.key} spec={spec} text={text} onEdit={edit} />
            ))}
          </>
        ) : null}
      </div>
    </details>
  );
}
