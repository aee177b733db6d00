// The panels of the studio's other parts that the frame mounts: the structure column, the style
// strip, the timeline, the stage overlays and the options panels by node kind. Each is drawn from
// the frame's panel props and the selected node.
import type { ReactNode } from 'react';
import { CharacterEditor, ChunkScopeBadge, ChunkTool } from '../../characters/index.ts';
import { MOTION_ROOM_PANELS } from '../../motion/index.ts';
import { SAVE_ROOM_PANELS } from '../../save/index.ts';
import { SOUND_ROOM_PANELS } from '../../sound/index.ts';
import { STICKER_ROOM_PANELS } from '../../stickers/index.ts';
import { LayerMotionSwitch, StructurePanel } from '../../structure/index.ts';
import { StyleStrip } from '../../styleStrip/index.ts';
import type { StudioPanelProps, StudioStageGeometry } from '../../studioPanel.ts';
import { studioTimelineRoom } from '../../timeline/index.ts';
import type { StudioNode } from '../model/studioTree.ts';

export type StudioRoomPanel = (props: StudioPanelProps, node: StudioNode) => ReactNode;
export type StudioRoomPanels = Partial<Record<StudioNode['kind'], StudioRoomPanel>>;

/** The selected word timing of the dynamic caption: 0 again when the card or its text changes. */
export interface StudioTimingSelection {
  readonly index: number;
  readonly select: (index: number) => void;
}

export interface StudioRoomContext {
  readonly tree: readonly StudioNode[];
  readonly togglePlay: () => void;
  readonly timing: StudioTimingSelection;
}

export interface StudioRooms {
  readonly structure?: (props: StudioPanelProps, node: StudioNode, context: StudioRoomContext) => ReactNode;
  readonly strip?: StudioRoomPanel;
  readonly timeline?: (props: StudioPanelProps, node: StudioNode, context: StudioRoomContext) => ReactNode;
  readonly stage?: (props: StudioPanelProps & { readonly geometry: StudioStageGeometry }, node: StudioNode) => ReactNode;
  readonly panels: StudioRoomPanels;
}

export const STUDIO_ROOMS: StudioRooms = {
  structure: (props, node, context) => <StructurePanel {...props} nodes={context.tree} selectedSection={node.id} />,
  // The strip styles the card itself, whichever object is selected.
  strip: (props) => <StyleStrip {...props} clip={props.cardClip} onEditAppearance={() => props.onSelectSection('main/look')} />,
  timeline: studioTimelineRoom,
  stage: (props) => (
    <>
      <ChunkTool {...props} />
      <ChunkScopeBadge {...props} />
    </>
  ),
  panels: {
    ...MOTION_ROOM_PANELS,
    ...SOUND_ROOM_PANELS,
    ...STICKER_ROOM_PANELS,
    ...SAVE_ROOM_PANELS,
    // The per-character editor of the main text's font section.
    font: (props) => <CharacterEditor {...props} />,
    'layer-motion': (props, node) =>
      node.target?.kind === 'layer' ? <LayerMotionSwitch cardClip={props.cardClip} onUpdateClip={props.onUpdateClip} layerId={node.target.layerId} /> : null,
  },
};
