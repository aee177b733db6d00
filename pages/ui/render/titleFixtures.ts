// Titles and a title sticker for the tests of the prepared render project and of title motion.
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { CardSticker } from '../../../project/ui/objectLibrary/index.ts';

/** A two-second user title on track v1 at frame 0, labelled with its id. */
export function title(id: string, extra: Partial<Clip> = {}): Clip {
  return { id, assetId: 'text_1', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: id, text: '標題', source: 'user', ...extra } as Clip;
}

/** A star picture from the object library, centred a little above its title's text. */
export const starSticker: CardSticker = {
  id: 'star',
  objectKey: 'obj_star',
  name: 'Star',
  path: '/library/star.png',
  mediaType: 'image',
  width: 300,
  height: 300,
  loop: false,
  xPercent: 0,
  yPercent: -10,
  scale: 0.4,
  rotation: 0,
  opacity: 1,
  positionLink: { target: 'text', anchor: 'center' },
};

export { starStickerAsset } from '../../../project/ui/objectLibrary/model/stickerFixtures.ts';
