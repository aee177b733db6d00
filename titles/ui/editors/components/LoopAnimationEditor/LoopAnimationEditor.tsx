// The loop animation editor: the motion a title repeats while it stays on screen, chosen from cards
// ("關閉" removes it), with its units, speed and strength. In tuning-only mode it shows just the
// speed and strength of a loop chosen elsewhere.
import type { ReactElement } from 'react';
import { normalizeLoopAnimation, type TextLoopAnimation } from '../../../../../project/ui/model/text/textAnimation.ts';
import { AnimationUnitEditor } from '../AnimationUnitEditor/AnimationUnitEditor.tsx';
import { LOOP_CARDS, LOOP_DISCLOSURE, LOOP_OFF_CARD, LOOP_TUNING_DISCLOSURE, LOOP_TUNING_EMPTY, editLoop, loopSummary } from '../../model/motionEdits.ts';
import './LoopAnimationEditor.css';

export interface LoopAnimationEditorProps {
  /** The stored loop animation (anything; normalised here). */
  readonly value: unknown;
  readonly tuningOnly?: boolean;
  /** The new loop, or undefined when the loop is switched off and should be removed. */
  readonly onChange: (next: TextLoopAnimation | undefined) => void;
}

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
        <div className="loop-animation-editor-cards" role="radiogroup" aria-label="循環動作">
          <button
            type="button"
            role="radio"
            aria-checked={!loop.enabled}
            className={loop.enabled ? 'loop-animation-editor-card' : 'loop-animation-editor-card is-on'}
            onClick={() => onChange(undefined)}
          >
            <strong>{LOOP_OFF_CARD.title}</strong>
            <span className="loop-animation-editor-sample">{LOOP_OFF_CARD.sample}</span>
            <span>{LOOP_OFF_CARD.summary}</span>
          </button>
          {LOOP_CARDS.map((card) => {
            const on = loop.enabled && loop.type === card.type;
            return (
              <button
                key={card.type}
                type="button"
                role="radio"
                aria-checked={on}
                className={on ? 'loop-animation-editor-card is-on' : 'loop-animation-editor-card'}
                onClick={() => onChange(editLoop(value, { type: card.type }))}
              >
                <strong>{card.title}</strong>
                <span className={`loop-animation-editor-sample is-${card.type}`}>{card.sample}</span>
                <span>{card.summary}</span>
              </button>
            );
          })}
        </div>
      )}
      {loop.enabled ? (
        <div className="loop-animation-editor-settings">
          {tuningOnly ? null : <AnimationUnitEditor value={loop} staggerMax={0.4} onChange={(next) => onChange(editLoop(next, {}))} />}
          <label className="loop-animation-editor-row">
            <span>循環速度</span>
            <input
              type="range"
              aria-label="Loop 循環秒數"
              min={0.3}
              max={8}
              step={0.1}
              value={loop.duration}
              onChange={(event) => onChange(editLoop(value, { duration: Number(event.currentTarget.value) }))}
            />
            <output>{`${loop.duration.toFixed(1)} 秒`}</output>
          </label>
          <label className="loop-animation-editor-row">
            <span>動作強度</span>
            <input
              type="range"
              aria-label="Loop 動作強度"
              min={0}
              max={100}
              step={5}
              value={loop.intensity}
              onChange={(event) => onChange(editLoop(value, { intensity: Number(event.currentTarget.value) }))}
            />
            <output>{`${Math.round(loop.intensity)}%`}</output>
          </label>
        </div>
      ) : tuningOnly ? (
        <p className="loop-animation-editor-note">{LOOP_TUNING_EMPTY}</p>
      ) : null}
    </details>
  );
}
