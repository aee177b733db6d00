// The options panel of one motion slot: its presets, then the fine tuning of an enter or exit, or
// for hold the range fields and the loop editor.
import type { ReactElement } from 'react';
import { normalizeEnterAnimation, normalizeExitAnimation } from '../../../../../project/ui/model/text/textAnimation.ts';
import { LoopAnimationEditor, withClipKey } from '../../../editors/index.ts';
import type { StudioPanelProps } from '../../studioPanel.ts';
import { HoldRangeFields } from '../../timeline/HoldRangeFields.tsx';
import { studioClipLength } from '../../timeline/model/phaseSpan.ts';
import { STUDIO_ENTER_TYPES, STUDIO_EXIT_TYPES } from '../model/motionTypes.ts';
import type { StudioMotionSlot } from '../model/slotOptions.ts';
import { MotionSlotPresets } from './MotionSlotPresets.tsx';
import { TextAnimationEditor } from './TextAnimationEditor.tsx';
import './MotionPanels.css';

export type SlotMotionPanelProps = StudioPanelProps & { readonly slot: StudioMotionSlot };

export function SlotMotionPanel({ slot, clip, library, fps, onUpdateClip, onLibraryChange }: SlotMotionPanelProps): ReactElement {
  const clipSeconds = studioClipLength(clip) / (fps > 0 ? fps : 30);
  return (
    <div className="slot-motion-panel">
      <MotionSlotPresets slot={slot} clip={clip} library={library} onApply={onUpdateClip} onLibraryChange={onLibraryChange} />
      {slot === 'enter' ? (
        <TextAnimationEditor
          kind="enter"
          label="入場"
          animation={normalizeEnterAnimation(clip.enterAnimation)}
          options={STUDIO_ENTER_TYPES}
          tuningOnly
          clipSeconds={clipSeconds}
          onChange={(enterAnimation) => onUpdateClip({ ...clip, enterAnimation })}
        />
      ) : null}
      {slot === 'exit' ? (
        <TextAnimationEditor
          kind="exit"
          label="出場"
          animation={normalizeExitAnimation(clip.exitAnimation)}
          options={STUDIO_EXIT_TYPES}
          tuningOnly
          clipSeconds={clipSeconds}
          onChange={(exitAnimation) => onUpdateClip({ ...clip, exitAnimation })}
        />
      ) : null}
      {slot === 'hold' ? (
        <>
          <HoldRangeFields clip={clip} fps={fps} onUpdateClip={onUpdateClip} />
          <LoopAnimationEditor value={clip.loopAnimation} tuningOnly onChange={(next) => onUpdateClip(withClipKey(clip, 'loopAnimation', next))} />
        </>
      ) : null}
    </div>
  );
}
