// The save panels by structure node kind, as the studio frame's options column mounts them.
import type { StudioRoomPanels } from '../frame/components/studioRooms.tsx';
import { SaveCardPanel } from './components/SaveCardPanel/SaveCardPanel.tsx';
import { SaveStylePanel } from './components/SaveStylePanel/SaveStylePanel.tsx';

export const SAVE_ROOM_PANELS: StudioRoomPanels = {
  'save-object': (props) => <SaveCardPanel {...props} />,
  'save-style': (props) => <SaveStylePanel {...props} />,
};
