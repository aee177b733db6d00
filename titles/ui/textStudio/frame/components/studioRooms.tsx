// The panels of the studio's other parts that the frame mounts: the structure column, the style
// strip, the timeline, the stage overlays and the options panels by node kind. Each is drawn from
// the frame's panel props and the selected node.
import type { ReactNode } from 'react';
import type { StudioPanelProps, StudioStageGeometry } from '../../studioPanel.ts';
import type { StudioNode } from '../model/studioTree.ts';

export type StudioRoomPanel = (props: StudioPanelProps, node: StudioNode) => ReactNode;
export type StudioRoomPanels = Partial<Record<StudioNode['kind'], StudioRoomPanel>>;

export interface StudioRoomContext {
  readonly tree: readonly StudioNode[];
  readonly togglePlay: () => void;
}

export interface StudioRooms {
  readonly structure?: (props: StudioPanelProps, node: StudioNode, context: StudioRoomContext) => ReactNode;
  readonly strip?: StudioRoomPanel;
  readonly timeline?: (props: StudioPanelProps, node: StudioNode, context: StudioRoomContext) => ReactNode;
  readonly stage?: (props: StudioPanelProps & { readonly geometry: StudioStageGeometry }, node: StudioNode) => ReactNode;
  readonly panels: StudioRoomPanels;
}

export const STUDIO_ROOMS: StudioRooms = { panels: {} };
