// Text Studio's save panels: the card into the object library, its look into the user's styles.
export { SaveCardPanel, type SaveCardPanelProps } from './components/SaveCardPanel/SaveCardPanel.tsx';
export { SaveStylePanel } from './components/SaveStylePanel/SaveStylePanel.tsx';
export { CARD_CATEGORIES, cardSaveRequest, defaultCardName, saveCard, splitCardTags } from './model/saveCard.ts';
export { defaultStyleName, saveCardStyle } from './model/saveStyle.ts';
export { SAVE_ROOM_PANELS } from './saveRooms.tsx';
