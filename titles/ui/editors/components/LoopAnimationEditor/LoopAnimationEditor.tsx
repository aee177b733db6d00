// The loop animation editor: the motion a title repeats while it stays on screen, chosen from cards
// ("關閉" removes it), with its units, speed and strength. In tuning-only mode it shows just the
// speed and strength of a loop chosen elsewhere.
import type { ReactElement } from 'react';
import { normalizeLoopAnimation, type LoopType, type TextLoopAnimation } from '../../../../../project/ui/model/text/textAnimation.ts';
import { AnimationUnitEditor } from '../AnimationUnitEditor/AnimationUnitEditor.tsx';
import { ChoiceCards, type ChoiceCard } from '../ChoiceCards/ChoiceCards.tsx';
import { ValueSlider } from '../ValueSlider/ValueSlider.tsx';
import { LOOP_CARDS, LOOP_DISCLOSURE, LOOP_OFF_CARD, LOOP_TUNING_DISCLOSURE, LOOP_TUNING_EMPTY, editLoop, loopSummary } from '../../model/motionEdits.ts';
import './LoopAnimationEditor.css';

export interface LoopAnimationEditorProps {
  /** The stored loop animation (anything; normalised here). */
  readonly value: unknown;
  readonly tuningOnly?: boolean;
  /** The new loop, or undefined when the loop is switched off and should be removed. */
  readonly onChange: (next: TextLoopAnimation | undefined) => void;
}

const CARDS: readonly ChoiceCard<LoopType | 'off'>[] = [{ key: 'off', ...LOOP_OFF_CARD }, ...LOOP_CARDS.map(({ type, ...card }) => ({ key: type, ...card }))];

export function LoopAnimationEditor({ value, tuningOnly = false, onChange }: LoopAnimationEditorProps): ReactElement {
  const loop = normalizeLoopAnimation(value);
  const summary = loopSummary(value);
  return (
    <details className="loop-animation-editor" open>
      <summary>
        <span>{tuningOnly ? LOOP_TUNING_DISCLOSURE : LOOP_DISCLOSURE}</span>
        <span className="loop-animation-editor-summary">{summary}</span>
      </summary>
      {tuningOnly ? null : (
        <ChoiceCards
          name="循環動作"
          cards={CARDS}
          chosen={loop.enabled ? loop.type : 'off'}
          onChoose={(key) => onChange(key === 'off' ? undefined : editLoop(value, { type: key }))}
        />
      )}
      {loop.enabled ? (
        <div className="loop-animation-editor-settings">
          {tuningOnly ? null : <AnimationUnitEditor value={loop} staggerMax={0.4} onChange={(next) => onChange(editLoop(next, {}))} />}
          <ValueSlider
            label="循環速度"
            name="Loop 循環秒數"
            min={0.3}
            max={8}
            step={0.1}
            value={loop.duration}
            shown={`${loop.duration.toFixed(1)} 秒`}
            onChange={(duration) => onChange(editLoop(value, { duration }))}
          />
          <ValueSlider
            label="動作強度"
            name="Loop 動作強度"
            min={0}
            max={100}
            step={5}
            value={loop.intensity}
            shown={`${Math.round(loop.intensity)}%`}
            onChange={(intensity) => onChange(editLoop(value, { intensity }))}
          />
        </div>
      ) : tuningOnly ? (
        <p className="loop-animation-editor-note">{LOOP_TUNING_EMPTY}</p>
      ) : null}
    </details>
  );
}
