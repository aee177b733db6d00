// The sound panel by structure node kind, as the studio frame's options column mounts it.
import type { StudioRoomPanels } from '../frame/components/studioRooms.tsx';
import { TextSoundPanel } from './components/TextSoundPanel/TextSoundPanel.tsx';

export const SOUND_ROOM_PANELS: StudioRoomPanels = {
  sound: (props) => <TextSoundPanel {...props} />,
};
