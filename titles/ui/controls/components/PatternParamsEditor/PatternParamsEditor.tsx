// The pattern parameter editor: one control per parameter of the kind that applies as the pattern
// is set, choices as selects and the rest as number controls resetting to the parameter's default.
import type { ReactElement } from 'react';
import { normalizeTexturePattern, type PatternKind, type PatternParameter, type TexturePattern } from '../../../../../project/ui/model/text/paintLayers.ts';
import { patternParameterDefault, visiblePatternParameters } from '../../model/patternParams.ts';
import { RangeControl } from '../RangeControl/RangeControl.tsx';
import './PatternParamsEditor.css';

export interface PatternParamsEditorProps {
  readonly kind: PatternKind;
  readonly pattern: TexturePattern;
  readonly disabled?: boolean;
  readonly onChange: (pattern: TexturePattern) => void;
}

export function PatternParamsEditor({ kind, pattern, disabled = false, onChange }: PatternParamsEditorProps): ReactElement {
  const set = (key: PatternParameter, value: number) => onChange(normalizeTexturePattern({ ...pattern, [key]: value }));
  return (
    <div className="pattern-params-editor">
      {visiblePatternParameters(kind, pattern).map((editor) =>
        editor.options ? (
          <label key={editor.key} className="pattern-params-choice">
            {editor.label}
            <select
              aria-label={editor.label}
              value={String(pattern[editor.key])}
              disabled={disabled}
              onChange={(event) => set(editor.key, Number(event.currentTarget.value))}
            >
              {editor.options.map(([value, text]) => (
                <option key={value} value={String(value)}>
                  {text}
                </option>
              ))}
            </select>
          </label>
        ) : (
          <RangeControl
            key={editor.key}
            label={editor.label}
            value={pattern[editor.key]}
            min={editor.min}
            max={editor.max}
            step={editor.step}
            resetValue={patternParameterDefault(editor.key)}
            disabled={disabled}
            onChange={(value) => set(editor.key, value)}
          />
        ),
      )}
    </div>
  );
}
