// The inspector's motion tools: a point from the current settings, a slow push-in, clearing; the curve
// graph of every animated property and the list of the clip's keyframes with their easing.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { EasingName } from '../../../../../project/ui/model/clipTransform.ts';
import {
  addCurrentPoint,
  addSlowPushIn,
  clearMotion,
  CURVE_LEGEND,
  deleteKeyframe,
  EASING_CHOICES,
  laneFraction,
  motionCurves,
  setKeyframeEasing,
  transformSummary,
} from '../../model/clipInspector.ts';

export interface MotionSectionProps {
  readonly clip: Clip;
  readonly frame: number;
  readonly length: number;
  readonly formatTime: (frames: number) => string;
  readonly onUpdateClip: (clip: Clip) => void;
}

function EasingPicker({ value, onChange }: { readonly value: EasingName; readonly onChange: (easing: EasingName) => void }) {
  return (
    <div className="easing-picker" role="radiogroup" aria-label="到下一點的變化方式">
      {EASING_CHOICES.map((choice) => (
        <button
          key={choice.value}
          type="button"
          role="radio"
          aria-checked={choice.value === value}
          className={choice.value === value ? 'easing-choice is-selected' : 'easing-choice'}
          title={`${choice.label}：${choice.hint}`}
          onClick={() => onChange(choice.value)}
        >
          <svg width="20" height="20" viewBox="0 0 20 20" aria-hidden="true">
            <path d={choice.icon} />
          </svg>
          {choice.label}
        </button>
      ))}
    </div>
  );
}

function MotionCurveGraph({ clip, frame, length }: { readonly clip: Clip; readonly frame: number; readonly length: number }) {
  const curves = motionCurves(clip, length);
  if (curves.length === 0) return null;
  const playheadX = 4 + laneFraction(frame, length) * 232;
  return (
    <figure className="motion-curve-graph" aria-label="動作曲線">
      <svg viewBox="0 0 240 72" preserveAspectRatio="none">
        {curves.map((curve) => (
          <g key={curve.property} data-property={curve.property} style={{ color: CURVE_LEGEND[curve.property].colour }}>
            <polyline className="motion-curve-line" points={curve.points.map((point) => `${point.x},${point.y}`).join(' ')} />
            {curve.dots.map((dot, index) => (
              <circle key={index} className="motion-curve-dot" cx={dot.x} cy={dot.y} r={2.6} />
            ))}
          </g>
        ))}
        <line className="motion-curve-playhead" x1={playheadX} x2={playheadX} y1={2} y2={70} />
      </svg>
      <figcaption className="motion-curve-legend">
        {curves.map((curve) => (
          <span key={curve.property} style={{ color: CURVE_LEGEND[curve.property].colour }}>
            ● {CURVE_LEGEND[curve.property].label}
            {curve.flat ? '（沒變）' : ''}
          </span>
        ))}
      </figcaption>
    </figure>
  );
}

export function MotionSection({ clip, frame, length, formatTime, onUpdateClip }: MotionSectionProps) {
  const motion = clip.motion ?? [];
  return (
    <details className="inspector-section motion-section" open>
      <summary>
        動作 <small>{motion.length} 個關鍵點</small>
      </summary>
      <div className="inspector-toolbar">
        <button type="button" onClick={() => onUpdateClip(addCurrentPoint(clip, frame))}>
          ＋ 加目前點
        </button>
        <button type="button" onClick={() => onUpdateClip(addSlowPushIn(clip))}>
          加入慢推近
        </button>
        <button type="button" onClick={() => onUpdateClip(clearMotion(clip))}>
          清除動作
        </button>
      </div>
      <MotionCurveGraph clip={clip} frame={frame} length={length} />
      <div className="keyframe-list">
        <p className="keyframe-list-header">
          目前位置 <span className="inspector-time">{formatTime(frame)}</span>
        </p>
        {motion.length === 0 ? <p className="inspector-note">還沒有動作點。</p> : null}
        <ol>
          {motion.map((keyframe, index) => (
            <li key={keyframe.id} className="keyframe-row">
              <span className="inspector-time">{formatTime(keyframe.frameOffset)}</span>
              {typeof keyframe.note === 'string' ? <span className="keyframe-note">{keyframe.note}</span> : null}
              {index < motion.length - 1 ? (
                <EasingPicker value={keyframe.easing} onChange={(easing) => onUpdateClip(setKeyframeEasing(clip, keyframe.id, easing))} />
              ) : (
                <span className="inspector-note">最後一點</span>
              )}
              <span className="keyframe-summary">{transformSummary(keyframe)}</span>
              <button type="button" onClick={() => onUpdateClip(deleteKeyframe(clip, keyframe.id))}>
                刪除
              </button>
            </li>
          ))}
        </ol>
      </div>
    </details>
  );
}
