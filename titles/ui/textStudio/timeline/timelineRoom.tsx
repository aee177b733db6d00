// The timeline as the studio frame mounts it in its bottom strip: the selected object's clip (the
// card, or a text layer's view) with the frame's playhead, preview and section selection.
import type { ReactNode } from 'react';
import type { StudioRoomContext } from '../frame/components/studioRooms.tsx';
import type { StudioNode } from '../frame/model/studioTree.ts';
import type { StudioPanelProps } from '../studioPanel.ts';
import type { StudioPhase } from './model/phaseSpan.ts';
import { StudioTimeline } from './StudioTimeline.tsx';

/** The section a timeline row selects for an object: its motion slot, or its text for the text row. */
export function phaseSection(node: Pick<StudioNode, 'target'>, phase: StudioPhase): string {
  const prefix = node.target?.kind === 'layer' ? `layer:${node.target.layerId}` : 'main';
  return phase === 'text' ? `${prefix}/font` : `${prefix}/motion/${phase}`;
}

export function studioTimelineRoom(props: StudioPanelProps, node: StudioNode, context: StudioRoomContext): ReactNode {
  return (
    <StudioTimeline
      clip={props.clip}
      fps={props.fps}
      frame={props.frame}
      playing={props.playing}
      onSeek={props.onSeek}
      onTogglePlay={context.togglePlay}
      onUpdateClip={props.onUpdateClip}
      onPreviewClip={props.onPreviewClip}
      onSelectTrack={(phase) => props.onSelectSection(phaseSection(node, phase))}
      selectedTimingIndex={context.timing.index}
      onSelectedTimingIndexChange={context.timing.select}
    />
  );
}
