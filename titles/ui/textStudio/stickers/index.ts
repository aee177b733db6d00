// Text Studio's sticker panels: the picker of the "stickers" node and the editor of one sticker.
export { StickerPicker, type StickerPickerProps } from './components/StickerPicker/StickerPicker.tsx';
export { StickerEditor, type StickerEditorProps } from './components/StickerEditor/StickerEditor.tsx';
export { matchingStickers, offsetSliders, placementAt, STICKER_LINKS, withStickerAnchor, withStickerLink } from './model/stickerEdits.ts';
export { STICKER_ROOM_PANELS } from './stickerRooms.tsx';
