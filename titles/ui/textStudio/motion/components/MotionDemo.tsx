// A chip that plays a small demo of a motion while it is pointed at or focused ("無" for a slot that is off).
import type { ReactElement, ReactNode } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { motionDemoClass } from '../model/motionDemo.ts';
import type { StudioMotionSlot } from '../model/slotOptions.ts';
import '../../../../../pages/ui/textMotion/motionPreview.css';
import './MotionPanels.css';

export interface MotionDemoProps {
  readonly slot: StudioMotionSlot;
  readonly clip: Clip;
}

export function MotionDemo({ slot, clip }: MotionDemoProps): ReactElement {
  const className = motionDemoClass(slot, clip);
  if (!className) return <span className="motion-demo is-off">無</span>;
  return (
    <span className="motion-demo" aria-hidden="true">
      <span className={className}>字</span>
    </span>
  );
}

export interface MotionDemoChipProps {
  readonly active: boolean;
  readonly label: string;
  readonly title?: string;
  readonly wide?: boolean;
  readonly onClick: () => void;
  readonly demo?: ReactNode;
}

export function MotionDemoChip({ active, label, title, wide = false, onClick, demo }: MotionDemoChipProps): ReactElement {
  return (
    <button
      type="button"
      className={`motion-demo-chip motion-preview-host${wide ? ' is-wide' : ''}${active ? ' is-active' : ''}`}
      aria-pressed={active}
      title={title}
      onClick={onClick}
    >
      {demo}
      <span className="motion-demo-chip-label">{label}</span>
    </button>
  );
}
