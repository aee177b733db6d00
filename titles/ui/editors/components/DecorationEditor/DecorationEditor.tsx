// The editor of one hand-drawn decoration: visibility, angle, colours, the kind's own sizes, the two
// end points with their link to the text or the canvas, and how long the mark takes to draw.
import { useState, type ReactElement } from 'react';
import { DECORATION_ANCHORS, DECORATION_KINDS, type DecorationAnchor, type DecorationPoint, type TextDecoration } from '../../../../../project/ui/model/text/callout.ts';
import { reanchorEndpoint, type DecorationContext } from '../../../../../pages/ui/textPaint/decorations.ts';
import { ColorSwatch, RangeControl } from '../../../controls/index.ts';
import { DECORATION_NOTE, DECORATION_NUMBER_CONTROLS, DRAW_SECONDS_CONTROL, decorationPointLabels, type DecorationNumberControl } from '../../model/decorationEdits.ts';
import './DecorationEditor.css';

export interface DecorationEditorProps {
  readonly item: TextDecoration;
  /** Where the decoration is drawn: needed to keep a point in place when its link changes. */
  readonly context: DecorationContext;
  readonly onChange: (next: TextDecoration) => void;
  readonly onRemove: () => void;
}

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

/** A number field that shows a rounded value and writes what was typed on Enter or on leaving it. */
function CoordinateField({ name, value, onCommit }: { name: string; value: number; onCommit: (value: number) => void }): ReactElement {
  const [draft, setDraft] = useState<string | undefined>(undefined);
  const commit = () => {
    if (draft === undefined) return;
    setDraft(undefined);
    const typed = draft.trim() === '' ? Number.NaN : Number(draft);
    if (Number.isFinite(typed) && typed !== value) onCommit(typed);
  };
  return (
    <input
      type="text"
      inputMode="decimal"
      className="decoration-editor-coordinate"
      aria-label={name}
      value={draft ?? String(Math.round(value))}
      onChange={(event) => setDraft(event.currentTarget.value)}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key === 'Enter') commit();
        else if (event.key === 'Escape') setDraft(undefined);
      }}
    />
  );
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
        <CoordinateField name={`${label}水平`} value={point.x} onCommit={(x) => onChange({ ...point, x })} />
        <span>垂直</span>
        <CoordinateField name={`${label}垂直`} value={point.y} onCommit={(y) => onChange({ ...point, y })} />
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
        <div className="decoration-editor-choice" role="radiogroup" aria-label="圈線樣式">
          <span>圈線樣式</span>
          {(
            [
              ['single', '單圈'],
              ['double', '雙圈'],
              ['open', '不完整圈'],
            ] as const
          ).map(([variant, name]) => (
            <button
              key={variant}
              type="button"
              role="radio"
              aria-checked={item.variant === variant}
              className={item.variant === variant ? 'is-on' : undefined}
              onClick={() => onChange({ ...item, variant })}
            >
              {name}
            </button>
          ))}
        </div>
      ) : null}
      {item.kind === 'reaction' ? (
        <div className="decoration-editor-choice" role="radiogroup" aria-label="單側方向">
          <span>單側方向</span>
          {(
            [
              ['left', '左側'],
              ['right', '右側'],
            ] as const
          ).map(([side, name]) => (
            <button
              key={side}
              type="button"
              role="radio"
              aria-checked={item.side === side}
              className={item.side === side ? 'is-on' : undefined}
              onClick={() => onChange({ ...item, side })}
            >
              {name}
            </button>
          ))}
        </div>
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
