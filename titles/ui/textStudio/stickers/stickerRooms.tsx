// The sticker panels by structure node kind, as the studio frame's options column mounts them.
import type { StudioRoomPanels } from '../frame/components/studioRooms.tsx';
import { StickerEditor } from './components/StickerEditor/StickerEditor.tsx';
import { StickerPicker } from './components/StickerPicker/StickerPicker.tsx';

export const STICKER_ROOM_PANELS: StudioRoomPanels = {
  stickers: (props) => <StickerPicker {...props} />,
  'sticker-item': (props, node) => <StickerEditor {...props} stickerId={node.stickerId ?? ''} />,
};
