// The hold panel's two fields for where the loop animation runs on the card, in seconds.
import type { ReactElement } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { CommitField, readNumber } from '../../editors/components/CommitField/CommitField.tsx';
import { phaseSpan, setHoldEnd, setHoldStart, studioClipLength } from './model/phaseSpan.ts';
import './HoldRangeFields.css';

export interface HoldRangeFieldsProps {
  readonly clip: Clip;
  readonly fps: number;
  readonly onUpdateClip: (clip: Clip) => void;
}

const seconds = (value: number): string => String(Math.round(value * 1000) / 1000);

export function HoldRangeFields({ clip, fps, onUpdateClip }: HoldRangeFieldsProps): ReactElement | null {
  const span = phaseSpan(clip, 'hold', fps);
  if (!span) return null;
  const rate = fps > 0 ? fps : 30;
  const length = studioClipLength(clip);
  const within = (min: number, max: number) => (text: string) => {
    const value = readNumber(text);
    return value === undefined ? undefined : Math.min(max, Math.max(min, value));
  };
  return (
    <div className="hold-range-fields">
      <label className="hold-range-field">
        <span>效果開始（秒）</span>
        <CommitField
          name="停留效果開始秒數"
          number={{ min: 0, step: 1 / rate }}
          inputMode="decimal"
          shown={seconds(span.start / rate)}
          read={within(0, (span.end - 1) / rate)}
          onCommit={(value) => onUpdateClip(setHoldStart(clip, value, rate))}
        />
      </label>
      <label className="hold-range-field">
        <span>效果結束（秒）</span>
        <CommitField
          name="停留效果結束秒數"
          number={{ min: (span.start + 1) / rate, step: 1 / rate }}
          inputMode="decimal"
          shown={seconds(span.end / rate)}
          read={within((span.start + 1) / rate, length / rate)}
          onCommit={(value) => onUpdateClip(setHoldEnd(clip, value, rate))}
        />
      </label>
      <p className="hold-range-note">作用範圍可和入場、出場重疊；下方速度調整每次循環的長度。</p>
    </div>
  );
}
