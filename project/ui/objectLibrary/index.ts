// The object library: its service calls, objects and their assets, text cards, card stickers and
// their placement, and the expansion and baking of stickers that a render needs.
export {
  addSticker,
  CARD_STICKERS_KEY,
  newCardStickerId,
  normalizePositionLink,
  POSITION_ANCHORS,
  POSITION_TARGETS,
  removeSticker,
  stickerFromObject,
  stickersOf,
  updateSticker,
  visibleStickers,
  type CardSticker,
  type PositionAnchor,
  type PositionLink,
  type PositionTarget,
  type StickerOptions,
} from './model/cardStickers.ts';
export { keyedSamples, simplifyCurve, type CurveSample } from './model/curve.ts';
export {
  bakeFollowedStickers,
  expandTextCardStickers,
  stickerClipId,
  STICKER_TOLERANCES,
  type StickerDocument,
  type TitleStateResolvers,
} from './model/expandStickers.ts';
export {
  defaultStickerPlacement,
  LIBRARY_TYPE_LABELS,
  libraryAsset,
  libraryAssetId,
  libraryAssetsOf,
  libraryFileKind,
  libraryFilePath,
  OBJECT_LIBRARY_ID,
  readLibraryIndex,
  sameLibraryIndex,
  searchLibraryObjects,
  stickerBoxPercent,
  type LibraryIndex,
  type LibraryObject,
  type LibraryObjectType,
  type PercentBox,
  type StickerTransform,
} from './model/libraryObjects.ts';
export {
  anchorFactors,
  isLinkedToTitle,
  relinkSticker,
  STILL_MOTION,
  stickerBox,
  stickerFromTransform,
  stickerPlacement,
  type StickerPlacementContext,
  type StickerTitleStyle,
  type TitleMotion,
} from './model/stickerPlacement.ts';
export { insertObjectAssetClip, type CanvasPoint, type ObjectClipInsert } from './model/objectClip.ts';
export { fileNameOf, isShelfSound, SOUND_FILE_EXTENSIONS, SOUND_SHELF_PACK, soundImportSummary, type SoundImportResult } from './model/soundShelf.ts';
export { programViewerPoint, PROGRAM_VIEWER_SELECTOR } from './programViewerPoint.ts';
export {
  CARD_NOT_SAVED,
  deleteSound,
  fetchLibraryIndex,
  fetchTextCardFile,
  fetchTextStyles,
  importSounds,
  LIBRARY_UNREADABLE,
  libraryFileUrl,
  OBJECT_LIBRARY_PATH,
  openLibraryManager,
  replaceTextStyles,
  saveTextCardToLibrary,
  SOUND_SHELF_UNAVAILABLE,
  type SaveTextCardRequest,
  type ServiceTextStyles,
} from './bridge/libraryClient.ts';
export {
  buildTextCardTemplate,
  cardPreviewStyle,
  cardStickersFromCard,
  readTextCardFile,
  scaleCardStyle,
  textCardClipContent,
  type TextCardClipContent,
  type TextCardFile,
  type TextCardSticker,
} from './model/textCards.ts';
