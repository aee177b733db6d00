// Cached text cards: which clips get one, the card size, the content key and the render order.
export {
  MAX_CACHED_CLIP_SECONDS,
  maxCachedFrames,
  textCardEligibility,
  transparentCutoutsAbove,
  videoTrackNumber,
  type TextCardEligibility,
  type TextCardProject,
} from './textCardEligibility.ts';
export {
  MAX_TEXT_CARD_SIDE,
  TEXT_CARD_KEY_VERSION,
  TEXT_CARD_RENDERER_VERSION,
  cardFontFamilies,
  cardUsesSeed,
  stableKeyJson,
  textCardKey,
  textCardKeyPayload,
  textCardSize,
  textHash53,
  type FontAvailable,
  type TextCardKey,
  type TextCardKeyProject,
  type TextCardSize,
} from './textCardKey.ts';
export { textCardQueue, type TextCardCacheItem } from './textCardQueue.ts';
