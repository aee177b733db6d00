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
export { bakeFollowedStickers, expandTextCardStickers, STICKER_TOLERANCES, type StickerDocument, type TitleStateResolvers } from './model/expandStickers.ts';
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
export {
  CARD_NOT_SAVED,
  fetchLibraryIndex,
  fetchTextCardFile,
  LIBRARY_UNREADABLE,
  libraryFileUrl,
  OBJECT_LIBRARY_PATH,
  openLibraryManager,
  saveTextCardToLibrary,
  type SaveTextCardRequest,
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
