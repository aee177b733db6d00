// The stroke's paint: following the body's fill, or its own colour, gradient and texture; and the
// hollow switch that leaves only the outline.
import type { ReactElement } from 'react';
import type { TextStroke } from '../../../../../project/ui/model/text/textStyle.ts';
import { paintStroke, setStrokeFollowsFill, setStrokeHollow } from '../../model/strokePaint.ts';
import { FillColorControl } from '../FillColorControl/FillColorControl.tsx';
import { TextureControl } from '../TextureControl/TextureControl.tsx';
import './StrokePaintControl.css';

export interface StrokeControlProps {
  readonly stroke: TextStroke;
  readonly disabled?: boolean;
  readonly onChange: (stroke: TextStroke) => void;
}

export function StrokePaintControl({ stroke, disabled = false, onChange }: StrokeControlProps): ReactElement {
  const follows = stroke.followFill === true;
  const paint = { color: stroke.color, gradient: stroke.gradient, texture: stroke.texture };
  return (
    <div className="stroke-paint-control">
      <label className="stroke-paint-switch">
        <input type="checkbox" checked={follows} disabled={disabled} onChange={(event) => onChange(setStrokeFollowsFill(stroke, event.currentTarget.checked))} />
        跟本體一樣
        {follows && <span className="stroke-paint-note">用本體顏色的填法</span>}
      </label>
      {!follows && (
        <>
          <FillColorControl label="字邊顏色" paint={paint} disabled={disabled} onChange={(change) => onChange(paintStroke(stroke, change))} />
          <TextureControl paint={paint} disabled={disabled} onChange={(change) => onChange(paintStroke(stroke, change))} />
        </>
      )}
    </div>
  );
}

export function HollowSwitch({ stroke, disabled = false, onChange }: StrokeControlProps): ReactElement {
  return (
    <label className="stroke-paint-switch">
      <input type="checkbox" checked={stroke.hollow === true} disabled={disabled} onChange={(event) => onChange(setStrokeHollow(stroke, event.currentTarget.checked))} />
      鏤空
      <span className="stroke-paint-note">只剩一圈框，字裡面不塗</span>
    </label>
  );
}
