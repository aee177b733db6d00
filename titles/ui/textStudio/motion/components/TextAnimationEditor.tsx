// The fine-tuning editor of an enter or exit animation: on/off, type and units (full mode), the exit
// anchor, start, length, delay, easing and strength.
import type { ReactElement } from 'react';
import type { TextEnterAnimation, TextExitAnimation, TextAnimationEasing } from '../../../../../project/ui/model/text/textAnimation.ts';
import { RangeControl } from '../../../controls/index.ts';
import { AnimationUnitEditor } from '../../../editors/index.ts';
import { EXIT_ANCHORS, exitAnchorOf, setExitAnchor, setStartOffset, type ExitAnchor } from '../model/animationEdits.ts';
import { STUDIO_EASINGS, type MotionTypeEntry } from '../model/motionTypes.ts';
import './MotionPanels.css';

type Animation = TextEnterAnimation | TextExitAnimation;

export interface TextAnimationEditorProps<T extends Animation> {
  readonly animation: T;
  readonly label: string;
  /** The types the menu offers: enter or exit types. */
  readonly options: readonly MotionTypeEntry<T['type']>[];
  readonly kind: 'enter' | 'exit';
  /** Shows only the timing of an animation chosen elsewhere. */
  readonly tuningOnly?: boolean;
  /** The clip's length in seconds (0 when unknown). */
  readonly clipSeconds?: number;
  readonly onChange: (animation: T) => void;
}

export function TextAnimationEditor<T extends Animation>({
  animation,
  label,
  options,
  kind,
  tuningOnly = false,
  clipSeconds = 0,
  onChange,
}: TextAnimationEditorProps<T>): ReactElement {
  if (tuningOnly && !animation.enabled) {
    return <p className="motion-panel-empty">先在上面選一個動作，這裡就能細調時間和速度。</p>;
  }
  const isExit = kind === 'exit';
  const set = (edit: Partial<Animation>) => onChange({ ...animation, ...edit } as T);
  const startMax = Math.max(clipSeconds || 30, animation.startOffset);
  const lengthMax = Math.max(clipSeconds || 3, animation.duration);
  return (
    <fieldset className="text-animation-editor" aria-label={label}>
      <legend>{tuningOnly ? '細調' : label}</legend>
      {tuningOnly ? null : (
        <>
          <label className="text-animation-editor-check">
            <input type="checkbox" checked={animation.enabled} onChange={(event) => set({ enabled: event.currentTarget.checked })} />
            <span>{label}</span>
          </label>
          <label className="text-animation-editor-field">
            <span>類型</span>
            <select aria-label="類型" value={animation.type} onChange={(event) => onChange({ ...animation, type: event.currentTarget.value } as T)}>
              {options.map((option) => (
                <option key={option.type} value={option.type}>
                  {option.label}
                </option>
              ))}
            </select>
          </label>
          <AnimationUnitEditor value={animation} onChange={(next) => onChange(next)} />
        </>
      )}
      {isExit ? (
        <label className="text-animation-editor-field">
          <span>出場時間</span>
          <select
            aria-label="出場時間錨點"
            value={exitAnchorOf(animation as TextExitAnimation)}
            onChange={(event) => onChange(setExitAnchor(animation as TextExitAnimation, event.currentTarget.value as ExitAnchor) as T)}
          >
            {EXIT_ANCHORS.map((anchor) => (
              <option key={anchor.anchor} value={anchor.anchor}>
                {anchor.label}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      <RangeControl
        label="開始時間"
        value={animation.startOffset}
        min={0}
        max={startMax}
        step={0.05}
        allowOverflow
        onChange={(value) => onChange(setStartOffset(animation, value, isExit))}
      />
      <RangeControl label="長度" value={animation.duration} min={0} max={lengthMax} step={0.05} allowOverflow onChange={(duration) => set({ duration })} />
      <RangeControl label="延遲" value={animation.delay} min={0} max={3} step={0.05} onChange={(delay) => set({ delay })} />
      <label className="text-animation-editor-field">
        <span>速度變化</span>
        <select aria-label="速度變化" value={animation.easing} onChange={(event) => set({ easing: event.currentTarget.value as TextAnimationEasing })}>
          {STUDIO_EASINGS.map((entry) => (
            <option key={entry.easing} value={entry.easing}>
              {entry.label}
            </option>
          ))}
        </select>
      </label>
      <RangeControl
        label={animation.type === 'lightWipeIn' ? '掃光亮度' : '強度'}
        value={animation.intensity}
        min={0}
        max={300}
        step={1}
        onChange={(intensity) => set({ intensity })}
      />
    </fieldset>
  );
}
