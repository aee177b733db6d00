// The callout section: a disclosure that switches the speech-bubble callout on and off, picks its
// shape and sets its tail. With a style to size from, switching on is switching the frame on.
import type { ReactElement } from 'react';
import { normalizeTextCallout, type CalloutShape, type TextCallout } from '../../../../../project/ui/model/text/callout.ts';
import type { TextBackgroundBox } from '../../../../../project/ui/model/text/textStyle.ts';
import { chooseFrameShape, enableBareCallout, enableCalloutFrame, type FrameStyle } from '../../model/calloutFrame.ts';
import { frameChangeOf, type FrameChange } from './FramePanel.tsx';
import { ShapeGrid } from './ShapeGrid.tsx';
import { TailControls } from './TailControls.tsx';
import './FramePanel.css';

export interface CalloutSectionProps {
  /** The style the frame is sized from; without one, `callout` and `backgroundBox` are edited alone. */
  readonly style?: FrameStyle;
  readonly callout?: TextCallout;
  readonly backgroundBox?: TextBackgroundBox;
  readonly disabled?: boolean;
  readonly onChange: (change: FrameChange) => void;
}

export function CalloutSection({ style, callout: bareCallout, backgroundBox: bareBox, disabled = false, onChange }: CalloutSectionProps): ReactElement {
  const callout = style?.callout ?? bareCallout ?? normalizeTextCallout({});
  const box = style?.backgroundBox ?? bareBox;
  const enable = (shape?: CalloutShape) => {
    if (style) {
      onChange(frameChangeOf(shape ? chooseFrameShape(style, shape) : enableCalloutFrame(style)));
      return;
    }
    onChange({ callout: enableBareCallout(callout, shape), ...(box ? { backgroundBox: { ...box, enabled: true } } : {}) });
  };
  return (
    <details className="callout-section">
      <summary>
        對話框形狀<span className="callout-section-state">{callout.enabled ? '已啟用' : '關閉'}</span>
      </summary>
      <label className="frame-panel-switch">
        <input
          type="checkbox"
          checked={callout.enabled}
          disabled={disabled}
          onChange={(event) => (event.currentTarget.checked ? enable() : onChange({ callout: { ...callout, enabled: false } }))}
        />
        啟用對話框
      </label>
      <p className="frame-panel-note">形狀會跟底框、文字位置、旋轉與追蹤一起移動。</p>
      <ShapeGrid isChosen={(shape) => callout.enabled && (box?.enabled ?? true) && callout.shape === shape} disabled={disabled} onChoose={(shape) => enable(shape)} />
      <TailControls callout={callout} disabled={disabled} onChange={(next) => onChange({ callout: next })} />
    </details>
  );
}
