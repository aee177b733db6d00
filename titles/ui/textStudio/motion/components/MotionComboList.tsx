// The one-click motion combinations: each sets the enter, loop and exit animations together.
import type { ReactElement } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { comboPatch, isComboActive, mergeAnimationPatch, motionCombos, unitMotionCombos, type AnimationPatch } from '../../../../../pages/ui/textMotion/motionPresets.ts';
import type { StudioPanelProps } from '../../studioPanel.ts';
import { MotionDemo, MotionDemoChip } from './MotionDemo.tsx';

export interface MotionComboListProps {
  readonly clip: Clip;
  /** The enter, loop and exit records to set (null removes one), and the combination's name. */
  readonly onApply: (partial: AnimationPatch, label: string) => void;
}

export function MotionComboList({ clip, onApply }: MotionComboListProps): ReactElement {
  return (
    <div className="motion-combo-list">
      {[...motionCombos, ...unitMotionCombos].map((entry) => {
        const partial = comboPatch(entry);
        return (
          <MotionDemoChip
            key={entry.id}
            wide
            active={isComboActive(entry, clip)}
            label={entry.label}
            title={`${entry.label}：${entry.hint}`}
            demo={<MotionDemo slot="enter" clip={mergeAnimationPatch(clip, partial)} />}
            onClick={() => onApply(partial, entry.label)}
          />
        );
      })}
    </div>
  );
}

/** The main motion node's panel: the combinations applied to the studio's clip. */
export function MotionComboPanel({ clip, onUpdateClip }: Pick<StudioPanelProps, 'clip' | 'onUpdateClip'>): ReactElement {
  return <MotionComboList clip={clip} onApply={(partial) => onUpdateClip(mergeAnimationPatch(clip, partial))} />;
}
