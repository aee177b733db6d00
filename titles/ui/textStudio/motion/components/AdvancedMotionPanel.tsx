// The "advanced" motion node of Text Studio (and its batch motion node): the motion controls over
// the studio's clip, with the project's clips it may follow.
import type { ReactElement } from 'react';
import { trackingTargetsFor } from '../../../../../project/ui/tracking/model/trackingTargets.ts';
import type { StudioPanelProps } from '../../studioPanel.ts';
import { MotionControls } from './MotionControls.tsx';

export type AdvancedMotionPanelProps = StudioPanelProps & { readonly showDynamicCaption?: boolean };

export function AdvancedMotionPanel({
  project,
  clip,
  frame,
  fps,
  library,
  batchClips,
  showDynamicCaption = true,
  onUpdateClip,
  onUpdateClips,
  onSeek,
}: AdvancedMotionPanelProps): ReactElement {
  return (
    <MotionControls
      clip={clip}
      playhead={frame}
      fps={fps}
      library={library}
      batchClips={batchClips}
      showDynamicCaption={showDynamicCaption}
      trackingTargets={trackingTargetsFor(project, clip.id)}
      onUpdateClip={onUpdateClip}
      onUpdateClips={onUpdateClips}
      onSeek={onSeek}
    />
  );
}
