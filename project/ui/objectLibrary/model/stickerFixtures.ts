// A library sticker as a project holds it, for the tests of stickers on titles.
import type { Asset } from '../../model/assets.ts';

/** The project asset of the object library's star sticker (version 1). */
export const starStickerAsset: Asset = {
  id: 'objlib:star@v1',
  type: 'image',
  name: 'Star',
  path: '/lib/star.png',
  fps: 30,
  durationFrames: 90,
  objectLibrary: { key: 'star', version: 1, type: 'sticker' },
};
