// Glyph shape sliders (width, height, slant) and the choice of where the text is anchored.
import type { ReactElement } from 'react';
import { normalizeTextGlyphShape, type TextGlyphShape } from '../../../../../project/ui/model/text/paintLayers.ts';
import type { TextAlign, TextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { anchorOf } from '../../../../../pages/ui/textLayout/captionLayout.ts';
import { RangeControl } from '../RangeControl/RangeControl.tsx';
import './GlyphShapeControls.css';

export interface GlyphShapeControlsProps {
  readonly style: Pick<TextStyle, 'glyphShape'>;
  readonly disabled?: boolean;
  /** A neutral shape reports `glyphShape` undefined: the key goes. */
  readonly onChange: (change: { readonly glyphShape: TextGlyphShape | undefined }) => void;
}

const NEUTRAL: TextGlyphShape = { widthPercent: 100, heightPercent: 100, slant: 0 };

export function GlyphShapeControls({ style, disabled = false, onChange }: GlyphShapeControlsProps): ReactElement {
  const shape = style.glyphShape ?? NEUTRAL;
  const set = (change: Partial<TextGlyphShape>) => onChange({ glyphShape: normalizeTextGlyphShape({ ...shape, ...change }) });
  return (
    <div className="glyph-shape-controls">
      <RangeControl
        label="寬度 %"
        value={shape.widthPercent}
        min={30}
        max={300}
        resetValue={100}
        disabled={disabled}
        onChange={(widthPercent) => set({ widthPercent })}
      />
      <RangeControl
        label="高度 %"
        value={shape.heightPercent}
        min={30}
        max={300}
        resetValue={100}
        disabled={disabled}
        onChange={(heightPercent) => set({ heightPercent })}
      />
      <RangeControl label="傾斜 °" value={shape.slant} min={-30} max={30} step={0.5} resetValue={0} disabled={disabled} onChange={(slant) => set({ slant })} />
    </div>
  );
}

export const ANCHOR_CHOICES: readonly (readonly [TextAlign, string])[] = [
  ['left', '左緣：加字往右'],
  ['center', '中心：左右延伸'],
  ['right', '右緣：加字往左'],
];

export interface AnchorChoiceProps {
  readonly style: Pick<TextStyle, 'anchorX'>;
  readonly disabled?: boolean;
  readonly onChange: (change: { readonly anchorX: TextAlign }) => void;
}

export function AnchorChoice({ style, disabled = false, onChange }: AnchorChoiceProps): ReactElement {
  return (
    <label className="anchor-choice">
      文字起算點
      <select aria-label="文字起算點" value={anchorOf(style)} disabled={disabled} onChange={(event) => onChange({ anchorX: event.currentTarget.value as TextAlign })}>
        {ANCHOR_CHOICES.map(([value, label]) => (
          <option key={value} value={value}>
            {label}
          </option>
        ))}
      </select>
    </label>
  );
}
