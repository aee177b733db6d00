// The editor of one hand-drawn decoration: visibility, angle, colours, the kind's own sizes, the two
// end points with their link to the text or the canvas, and how long the mark takes to draw.
import type { ReactElement } from 'react';
import { DECORATION_ANCHORS, DECORATION_KINDS, type DecorationAnchor, type DecorationPoint, type TextDecoration } from '../../../../../project/ui/model/text/callout.ts';
import { reanchorEndpoint, type DecorationContext } from '../../../../../pages/ui/textPaint/decorations.ts';
import { ColorSwatch, RangeControl } from '../../../controls/index.ts';
import { DECORATION_NOTE, DECORATION_NUMBER_CONTROLS, DRAW_SECONDS_CONTROL, decorationPointLabels, type DecorationNumberControl } from '../../model/decorationEdits.ts';
import { ChipChoice, type ChipOption } from '../ChipChoice/ChipChoice.tsx';
import { CommitField, readNumber } from '../CommitField/CommitField.tsx';
import './DecorationEditor.css';

export interface DecorationEditorProps {
  readonly item: TextDecoration;
  /** Where the decoration is drawn: needed to keep a point in place when its link changes. */
  readonly context: DecorationContext;
  readonly onChange: (next: TextDecoration) => void;
  readonly onRemove: () => void;
}

const VARIANTS: readonly ChipOption<TextDecoration['variant']>[] = [
  { key: 'single', label: '單圈' },
  { key: 'double', label: '雙圈' },
  { key: 'open', label: '不完整圈' },
];
const SIDES: readonly ChipOption<TextDecoration['side']>[] = [
  { key: 'left', label: '左側' },
  { key: 'right', label: '右側' },
];

function NumberRow({
  control,
  item,
  label,
  onChange,
}: {
  control: DecorationNumberControl;
  item: TextDecoration;
  label?: string;
  onChange: (next: TextDecoration) => void;
}): ReactElement {
  return (
    <RangeControl
      label={label ?? control.label}
      value={item[control.key]}
      min={control.min}
      max={control.max}
      step={control.step}
      allowOverflow={control.allowOverflow}
      onChange={(value) => onChange({ ...item, [control.key]: value })}
    />
  );
}

interface PointGroupProps {
  readonly label: string;
  readonly point: DecorationPoint;
  readonly item: TextDecoration;
  readonly context: DecorationContext;
  readonly onChange: (point: DecorationPoint) => void;
}

function PointGroup({ label, point, item, context, onChange }: PointGroupProps): ReactElement {
  const relink = (target: DecorationPoint['target'], anchor: DecorationAnchor) => onChange(reanchorEndpoint(point, target, anchor, context, item.followMotion));
  return (
    <fieldset className="decoration-editor-point">
      <legend>{label}</legend>
      <label className="decoration-editor-row">
        <span>位置連結</span>
        <select value={point.target} onChange={(event) => relink(event.currentTarget.value === 'canvas' ? 'canvas' : 'frame', point.anchor)}>
          <option value="frame">連結文字／框</option>
          <option value="canvas">解除連結・固定畫面</option>
        </select>
      </label>
      {point.target === 'frame' ? (
        <label className="decoration-editor-row">
          <span>連結位置</span>
          <select value={point.anchor} onChange={(event) => relink('frame', event.currentTarget.value as DecorationAnchor)}>
            {DECORATION_ANCHORS.map(([anchor, name]) => (
              <option key={anchor} value={anchor}>
                {name}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      <div className="decoration-editor-row">
        <span>水平</span>
        <CommitField
          name={`${label}水平`}
          className="decoration-editor-coordinate"
          inputMode="decimal"
          shown={String(Math.round(point.x))}
          read={readNumber}
          onCommit={(x) => onChange({ ...point, x })}
        />
        <span>垂直</span>
        <CommitField
          name={`${label}垂直`}
          className="decoration-editor-coordinate"
          inputMode="decimal"
          shown={String(Math.round(point.y))}
          read={readNumber}
          onCommit={(y) => onChange({ ...point, y })}
        />
      </div>
    </fieldset>
  );
}

export function DecorationEditor({ item, context, onChange, onRemove }: DecorationEditorProps): ReactElement {
  const kindLabel = DECORATION_KINDS.find(([kind]) => kind === item.kind)?.[1] ?? item.kind;
  const points = decorationPointLabels(item.kind);
  const shown = DECORATION_NUMBER_CONTROLS.filter((control) => control.shownFor(item.kind));
  const [rotation, ...sizes] = shown;
  return (
    <div className="decoration-editor">
      <label className="decoration-editor-row decoration-editor-title">
        <input type="checkbox" checked={item.enabled} onChange={(event) => onChange({ ...item, enabled: event.currentTarget.checked })} />
        <span>顯示</span>
        <strong>{kindLabel}</strong>
      </label>
      <div className="decoration-editor-rotation">
        <NumberRow control={rotation} item={item} onChange={onChange} />
        <button type="button" onClick={() => onChange({ ...item, rotation: 0 })} disabled={item.rotation === 0}>
          旋轉歸零
        </button>
      </div>
      <div className="decoration-editor-row">
        <label>
          <span>線條／文字</span>
          <ColorSwatch label="裝飾顏色" color={item.color} onChange={(color) => onChange({ ...item, color })} />
        </label>
        <label>
          <span>描邊</span>
          <ColorSwatch label="裝飾描邊" color={item.outlineColor} onChange={(outlineColor) => onChange({ ...item, outlineColor })} />
        </label>
      </div>
      {item.kind === 'speaker' ? (
        <label className="decoration-editor-row">
          <span>說話者</span>
          <input type="text" aria-label="說話者名稱" value={item.label} maxLength={80} onChange={(event) => onChange({ ...item, label: event.currentTarget.value })} />
        </label>
      ) : null}
      {sizes.map((control) => (
        <NumberRow key={control.key} control={control} item={item} onChange={onChange} />
      ))}
      {item.kind === 'circle' ? (
        <ChipChoice name="圈線樣式" label="圈線樣式" options={VARIANTS} chosen={item.variant} onChoose={(variant) => onChange({ ...item, variant })} />
      ) : null}
      {item.kind === 'reaction' ? (
        <ChipChoice name="單側方向" label="單側方向" options={SIDES} chosen={item.side} onChoose={(side) => onChange({ ...item, side })} />
      ) : null}
      <PointGroup label={points.start} point={item.start} item={item} context={context} onChange={(start) => onChange({ ...item, start })} />
      {points.end ? <PointGroup label={points.end} point={item.end} item={item} context={context} onChange={(end) => onChange({ ...item, end })} /> : null}
      <label className="decoration-editor-row">
        <input type="checkbox" checked={item.followMotion} onChange={(event) => onChange({ ...item, followMotion: event.currentTarget.checked })} />
        <span>跟隨字卡動畫</span>
      </label>
      <NumberRow control={DRAW_SECONDS_CONTROL} label={item.kind === 'speaker' ? '浮現秒數' : undefined} item={item} onChange={onChange} />
      <p className="decoration-editor-note">{DECORATION_NOTE}</p>
      <button type="button" className="decoration-editor-remove" onClick={onRemove}>
        移除此裝飾
      </button>
    </div>
  );
}
