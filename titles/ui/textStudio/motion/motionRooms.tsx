// The motion panels by structure node kind, as the studio frame's options column mounts them.
import type { StudioRoomPanels } from '../frame/components/studioRooms.tsx';
import { AdvancedMotionPanel } from './components/AdvancedMotionPanel.tsx';
import { MotionComboPanel } from './components/MotionComboList.tsx';
import { MotionLibraryPanel } from './components/MotionLibraryPanel.tsx';
import { SlotMotionPanel } from './components/SlotMotionPanel.tsx';

export const MOTION_ROOM_PANELS: StudioRoomPanels = {
  enter: (props) => <SlotMotionPanel {...props} slot="enter" />,
  hold: (props) => <SlotMotionPanel {...props} slot="hold" />,
  exit: (props) => <SlotMotionPanel {...props} slot="exit" />,
  motion: (props) => <MotionComboPanel {...props} />,
  'motion-library': (props) => <MotionLibraryPanel {...props} />,
  'motion-more': (props) => <AdvancedMotionPanel {...props} />,
  batch: (props) => <AdvancedMotionPanel {...props} />,
};
