// One transform property in the inspector: the keyframe diamond, a slider and a number field on the
// value at the current clip frame, and, once the property is animated, its lane of keyframes.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { keyframeState, propertyKeyframes, propertyValueAt } from '../../../../../project/ui/model/keyframes.ts';
import { laneFraction, shownControlValue, type TransformControl } from '../../model/clipInspector.ts';

export interface KeyframeRangeControlProps {
  readonly control: TransformControl;
  readonly clip: Clip;
  /** The clip frame the control reads and writes. */
  readonly frame: number;
  /** The clip's timeline length in frames. */
  readonly length: number;
  readonly onValue: (value: number) => void;
  readonly onToggleKeyframe: () => void;
  /** Moves the playhead to a clip frame. */
  readonly onNavigate: (frameOffset: number) => void;
}

function parsed(text: string): number | undefined {
  const value = Number(text);
  return text.trim() !== '' && Number.isFinite(value) ? value : undefined;
}

export function KeyframeRangeControl({ control, clip, frame, length, onValue, onToggleKeyframe, onNavigate }: KeyframeRangeControlProps) {
  const { property, label, min, max, step, reset } = control;
  const state = keyframeState(clip, property, frame);
  const value = shownControlValue(propertyValueAt(clip, property, frame), step);
  const keyframes = propertyKeyframes(clip, property);
  const previous = keyframes.filter((keyframe) => keyframe.frameOffset < frame).at(-1);
  const next = keyframes.find((keyframe) => keyframe.frameOffset > frame);
  const diamondLabel = state === 'on' ? `刪掉這格的${label}關鍵點` : `在播放頭打一個${label}關鍵點`;
  const fieldId = `inspector-${property}`;
  return (
    <div className="keyframe-control" data-property={property} data-keyframe-state={state}>
      <div className="keyframe-control-row">
        <button
          type="button"
          className="keyframe-diamond"
          aria-label={diamondLabel}
          title={diamondLabel}
          aria-pressed={state === 'on'}
          onClick={(event) => {
            event.preventDefault();
            event.stopPropagation();
            onToggleKeyframe();
          }}
        >
          ◆
        </button>
        <label htmlFor={fieldId} className="keyframe-control-label">
          {label}
        </label>
        <input
          type="range"
          aria-label={label}
          min={min}
          max={max}
          step={step}
          value={value}
          onChange={(event) => {
            const typed = parsed(event.currentTarget.value);
            if (typed !== undefined) onValue(typed);
          }}
        />
        <input
          id={fieldId}
          type="number"
          className="keyframe-control-number"
          min={min}
          max={max}
          step={step}
          value={value}
          title={`雙擊恢復預設值 ${reset}`}
          onDoubleClick={() => onValue(reset)}
          onChange={(event) => {
            const typed = parsed(event.currentTarget.value);
            if (typed !== undefined) onValue(typed);
          }}
        />
      </div>
      {state === 'none' ? null : (
        <div className="keyframe-lane-row">
          <button type="button" aria-label={`上一個${label}關鍵點`} disabled={!previous} onClick={() => previous && onNavigate(previous.frameOffset)}>
            ◀
          </button>
          <div className="keyframe-lane" role="group" aria-label={`${label}關鍵點`}>
            {keyframes.map((keyframe) => (
              <button
                key={keyframe.id}
                type="button"
                className={keyframe.frameOffset === Math.round(frame) ? 'keyframe-lane-key is-current' : 'keyframe-lane-key'}
                style={{ left: `${laneFraction(keyframe.frameOffset, length) * 100}%` }}
                aria-label={`跳到第 ${keyframe.frameOffset} 格的關鍵點`}
                onClick={() => onNavigate(keyframe.frameOffset)}
              >
                ◆
              </button>
            ))}
            <span className="keyframe-lane-playhead" aria-hidden="true" style={{ left: `${laneFraction(frame, length) * 100}%` }} />
          </div>
          <button type="button" aria-label={`下一個${label}關鍵點`} disabled={!next} onClick={() => next && onNavigate(next.frameOffset)}>
            ▶
          </button>
        </div>
      )}
    </div>
  );
}
