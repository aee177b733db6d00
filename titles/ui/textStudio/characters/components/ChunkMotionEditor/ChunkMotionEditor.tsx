// A chunk's own motion: follow the card, or enter, hold and exit of its own with their timings.
import { useState, type ReactElement } from 'react';
import type { TextChunkMotion } from '../../../../../../project/ui/model/text/textChunks.ts';
import {
  CHUNK_ENTER_CHOICES,
  CHUNK_EXIT_CHOICES,
  CHUNK_HOLD_CHOICES,
  CHUNK_TIME_LIMITS,
  chunkMotionNumber,
  chunkSlotChoice,
  chunkTimings,
  defaultChunkMotion,
  withChunkSlotType,
  withChunkTiming,
  type MenuChoice,
} from '../../model/chunkMotion.ts';
import './ChunkMotionEditor.css';

export interface ChunkMotionEditorProps {
  readonly motion: TextChunkMotion | undefined;
  /** The new motion; none makes the chunk follow the card again. */
  readonly onChange: (motion: TextChunkMotion | undefined) => void;
}

interface SecondsFieldProps {
  readonly label: string;
  readonly title: string;
  readonly unit: string;
  readonly value: number;
  readonly min: number;
  readonly max: number;
  readonly onChange: (value: number) => void;
}

/** A seconds field: the typed text is kept while editing and written on Enter or leaving. */
function SecondsField(props: SecondsFieldProps): ReactElement {
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    if (draft === null) return;
    const value = chunkMotionNumber(draft, props.value, props.min, props.max);
    setDraft(null);
    if (value !== props.value) props.onChange(value);
  };
  return (
    <label className="studio-chunk-motion-field" title={props.title}>
      <span>{props.label}</span>
      <input
        type="number"
        aria-label={props.label}
        min={props.min}
        max={props.max}
        step={0.1}
        value={draft ?? String(props.value)}
        onChange={(event) => setDraft(event.currentTarget.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === 'Enter') commit();
        }}
      />
      <span>{props.unit}</span>
    </label>
  );
}

function SlotMenu(props: {
  readonly label: string;
  readonly value: string;
  readonly choices: readonly MenuChoice<string>[];
  readonly onChange: (type: string) => void;
}): ReactElement {
  return (
    <label className="studio-chunk-motion-field">
      <span>{props.label}</span>
      <select aria-label={props.label} value={props.value} onChange={(event) => props.onChange(event.currentTarget.value)}>
        {props.choices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
    </label>
  );
}

export function ChunkMotionEditor({ motion, onChange }: ChunkMotionEditorProps): ReactElement {
  const own = motion !== undefined;
  const timings = chunkTimings(motion);
  return (
    <div className="studio-chunk-motion">
      <div className="studio-chunk-motion-mode" role="group" aria-label="字塊的動作">
        <button type="button" aria-pressed={!own} title="這幾個字跟整張字卡一起動" onClick={() => own && onChange(undefined)}>
          跟著整張字卡
        </button>
        <button type="button" aria-pressed={own} title="這幾個字不吃整張字卡的動作，只做自己的入場、停留、出場" onClick={() => !own && onChange(defaultChunkMotion())}>
          自己的動作
        </button>
      </div>
      {motion && (
        <div className="studio-chunk-motion-fields">
          <SlotMenu
            label="入場"
            value={chunkSlotChoice(motion, 'enter')}
            choices={CHUNK_ENTER_CHOICES}
            onChange={(type) => onChange(withChunkSlotType(motion, 'enter', type))}
          />
          <SecondsField
            label="入場秒數"
            title="入場花幾秒"
            unit="秒"
            value={timings.enterDuration}
            {...CHUNK_TIME_LIMITS.enterDuration}
            onChange={(value) => onChange(withChunkTiming(motion, 'enter', 'duration', value))}
          />
          <SecondsField
            label="晚幾秒出現"
            title="比字卡開頭晚幾秒才入場（其他字先出來）"
            unit="秒後"
            value={timings.enterDelay}
            {...CHUNK_TIME_LIMITS.enterDelay}
            onChange={(value) => onChange(withChunkTiming(motion, 'enter', 'delay', value))}
          />
          <SlotMenu
            label="停留"
            value={chunkSlotChoice(motion, 'hold')}
            choices={CHUNK_HOLD_CHOICES}
            onChange={(type) => onChange(withChunkSlotType(motion, 'hold', type))}
          />
          <SlotMenu
            label="出場"
            value={chunkSlotChoice(motion, 'exit')}
            choices={CHUNK_EXIT_CHOICES}
            onChange={(type) => onChange(withChunkSlotType(motion, 'exit', type))}
          />
          <SecondsField
            label="出場秒數"
            title="出場花幾秒（在字卡結尾前做完）"
            unit="秒"
            value={timings.exitDuration}
            {...CHUNK_TIME_LIMITS.exitDuration}
            onChange={(value) => onChange(withChunkTiming(motion, 'exit', 'duration', value))}
          />
        </div>
      )}
    </div>
  );
}
