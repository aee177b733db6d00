// The background box and callout frame panel: showing the frame, its shape, how its size follows
// the text, the colour presets, corners, offsets, colours, border, text width, padding and tail.
import type { ReactElement } from 'react';
import type { CalloutShape, TextCallout, TextCalloutFrame } from '../../../../../project/ui/model/text/callout.ts';
import type { TextBackgroundBox, TextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { canvasOf, type CanvasSize } from '../../../../../pages/ui/textLayout/captionLayout.ts';
import { fitCalloutFrame } from '../../../../../pages/ui/textLayout/measure.ts';
import {
  FRAME_COLOR_PRESETS,
  applyFramePreset,
  chooseFrameShape,
  disableCalloutFrame,
  enableCalloutFrame,
  frameRadius,
  isShapeChosen,
  shapeTakesRadius,
  type FrameStyle,
} from '../../model/calloutFrame.ts';
import { ColorSwatch } from '../ColorSwatch/ColorSwatch.tsx';
import { RangeControl } from '../RangeControl/RangeControl.tsx';
import { ShapeGrid } from './ShapeGrid.tsx';
import { TailControls } from './TailControls.tsx';
import './FramePanel.css';

export type FrameChange = Partial<Pick<TextStyle, 'color' | 'gradient' | 'backgroundBox' | 'callout' | 'widthPercent'>>;

export interface FramePanelProps {
  readonly style: TextStyle;
  /** The clip's text, measured when the frame is fitted to it. */
  readonly text: string;
  readonly canvasSize?: Partial<CanvasSize>;
  readonly disabled?: boolean;
  readonly onChange: (change: FrameChange) => void;
}

const FITS: readonly (readonly [TextCalloutFrame['fit'], string])[] = [
  ['text', '連結文字：自動寬高'],
  ['fixedWidth', '固定寬度：自動高度'],
  ['manual', '解除尺寸連結：固定寬高'],
];

const SIX_HEX = /^#[0-9a-f]{6}$/i;

/** The keys a frame edit of the whole style may change. */
export function frameChangeOf(next: FrameStyle): FrameChange {
  return { color: next.color, ...(next.gradient ? { gradient: next.gradient } : {}), backgroundBox: next.backgroundBox, callout: next.callout };
}

export function FramePanel({ style, text, canvasSize, disabled = false, onChange }: FramePanelProps): ReactElement {
  const box = style.backgroundBox;
  const callout = style.callout;
  const frame = callout.frame;
  const fit = frame?.fit ?? 'text';
  const canvas = canvasOf(canvasSize);
  const shown = box.enabled;
  const setBox = (change: Partial<TextBackgroundBox>) => onChange({ backgroundBox: { ...box, ...change } });
  const setCallout = (next: TextCallout) => onChange({ callout: next });
  const setFrame = (change: Partial<TextCalloutFrame>) => frame && setCallout({ ...callout, frame: { ...frame, ...change } });
  const radius = frameRadius(style);
  return (
    <div className="frame-panel">
      <label className="frame-panel-switch">
        <input
          type="checkbox"
          checked={shown}
          disabled={disabled}
          onChange={(event) => onChange(frameChangeOf(event.currentTarget.checked ? enableCalloutFrame(style) : disableCalloutFrame(style)))}
        />
        顯示框
      </label>
      <ShapeGrid
        isChosen={(shape) => isShapeChosen(style, shape)}
        disabled={disabled}
        onChoose={(shape: CalloutShape) => onChange(frameChangeOf(chooseFrameShape(style, shape)))}
      />
      <label className="frame-panel-choice">
        尺寸連結
        <select
          aria-label="框尺寸連結"
          value={fit}
          disabled={disabled}
          onChange={(event) => setCallout(fitCalloutFrame(style, event.currentTarget.value as TextCalloutFrame['fit'], { canvas, text }))}
        >
          {FITS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <p className="frame-panel-note">依完整句子排版；到最大寬度後換行。解除連結時保留目前框尺寸。</p>
      {frame && fit !== 'text' && (
        <RangeControl label="框固定寬度" value={frame.width} min={24} max={canvas.width} disabled={disabled} onChange={(width) => setFrame({ width })} />
      )}
      {frame && fit === 'manual' && (
        <RangeControl label="框固定高度" value={frame.height} min={24} max={canvas.height} disabled={disabled} onChange={(height) => setFrame({ height })} />
      )}
      <div className="frame-panel-presets-title">常用配色（含字色）</div>
      <div className="frame-panel-presets">
        {FRAME_COLOR_PRESETS.map((preset) => (
          <button
            key={preset.id}
            type="button"
            className="frame-panel-preset"
            aria-label={`套用${preset.name}配色`}
            style={{ background: preset.fill, color: preset.ink, borderColor: preset.border }}
            disabled={disabled}
            onClick={() => onChange(frameChangeOf(applyFramePreset(style, preset)))}
          >
            {preset.name}
          </button>
        ))}
      </div>
      {callout.enabled && frame && shapeTakesRadius(callout.shape) && (
        <RangeControl
          label="圓角大小"
          value={radius}
          min={0}
          max={Math.max(600, radius)}
          allowOverflow
          disabled={disabled}
          onChange={(value) => {
            const cornerRadius = Math.max(0, value);
            onChange({ backgroundBox: { ...box, borderRadius: cornerRadius }, callout: { ...callout, frame: { ...frame, cornerRadius } } });
          }}
        />
      )}
      {callout.enabled && frame && callout.shape === 'hand' && (
        <RangeControl
          label="手繪起伏"
          value={frame.roughness ?? 1}
          min={0.5}
          max={2}
          step={0.1}
          resetValue={1}
          disabled={disabled}
          onChange={(roughness) => setFrame({ roughness })}
        />
      )}
      {!callout.enabled && (
        <RangeControl
          label="圓角大小"
          value={box.borderRadius}
          min={0}
          max={Math.max(600, box.borderRadius)}
          disabled={disabled}
          onChange={(borderRadius) => setBox({ borderRadius })}
        />
      )}
      <RangeControl label="框水平偏移" value={box.offsetX} min={-200} max={200} disabled={disabled} onChange={(offsetX) => setBox({ offsetX })} />
      <RangeControl label="框垂直偏移" value={box.offsetY} min={-200} max={200} disabled={disabled} onChange={(offsetY) => setBox({ offsetY })} />
      <div className="frame-panel-choice">
        框填色
        <ColorSwatch label="框填色" color={SIX_HEX.test(box.color) ? box.color : '#FFF9ED'} disabled={disabled} onChange={(color) => setBox({ color })} />
      </div>
      <div className="frame-panel-choice">
        框線顏色
        <ColorSwatch
          label="框線顏色"
          color={SIX_HEX.test(box.borderColor) ? box.borderColor : '#53647C'}
          disabled={disabled}
          onChange={(borderColor) => setBox({ borderColor })}
        />
      </div>
      <RangeControl label="框透明度" value={box.opacity} min={0} max={1} step={0.01} disabled={disabled} onChange={(opacity) => setBox({ opacity })} />
      <RangeControl
        label="框線粗細"
        value={box.borderWidth}
        min={0}
        max={Math.max(24, box.borderWidth)}
        allowOverflow
        disabled={disabled}
        onChange={(borderWidth) => setBox({ borderWidth })}
      />
      {fit === 'text' && (
        <RangeControl label="文字最大寬度" value={style.widthPercent} min={10} max={100} disabled={disabled} onChange={(widthPercent) => onChange({ widthPercent })} />
      )}
      <RangeControl label="左右留白" value={box.paddingX} min={0} max={120} disabled={disabled} onChange={(paddingX) => setBox({ paddingX })} />
      {fit !== 'manual' && <RangeControl label="上下留白" value={box.paddingY} min={0} max={120} disabled={disabled} onChange={(paddingY) => setBox({ paddingY })} />}
      <TailControls callout={callout} disabled={disabled} onChange={setCallout} />
    </div>
  );
}
