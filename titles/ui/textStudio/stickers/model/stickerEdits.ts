// The sticker panels' edits of a card's `textCardStickers`: which library stickers a search finds,
// a sticker linked anew (kept where it is on screen at the studio frame), its frame anchor, and the
// labels its offset sliders carry for each kind of link.
import type { CanvasSize } from '../../../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import {
  relinkSticker,
  stickersOf,
  updateSticker,
  type CardSticker,
  type LibraryObject,
  type PositionAnchor,
  type PositionTarget,
  type StickerPlacementContext,
  type StickerTitleStyle,
} from '../../../../../project/ui/objectLibrary/index.ts';
import type { ClipTransform } from '../../../../../project/ui/model/clipTransform.ts';
import { clipTransformAt, textStyleAt } from '../../../../../pages/ui/clipState/index.ts';
import { titleMotionAt } from '../../../../../pages/ui/render/prepareRenderProject.ts';

/** The link choices of the editor, in order. */
export const STICKER_LINKS: readonly (readonly [PositionTarget, string])[] = [
  ['text', '連結主文字中心'],
  ['frame', '連結框錨點'],
  ['canvas', '解除連結：固定在畫面'],
];

/** The anchor a link takes when the sticker had none. */
export const DEFAULT_STICKER_ANCHOR: PositionAnchor = 'tr';

/** The library's stickers whose name, category or tags contain the trimmed query, any case. */
export function matchingStickers(objects: readonly LibraryObject[], query: string): readonly LibraryObject[] {
  const wanted = query.trim().toLowerCase();
  return objects.filter((object) => object.type === 'sticker' && [object.name, object.category, ...object.tags].join(' ').toLowerCase().includes(wanted));
}

/** The sticker of the clip with the id, if it is still there. */
export function stickerOf(clip: Clip, id: string): CardSticker | undefined {
  return stickersOf(clip).find((sticker) => sticker.id === id);
}

/** What a placement of the card's stickers reads at a timeline frame. */
export function placementAt(
  clip: Clip,
  frame: number,
  canvas: CanvasSize,
  fps: number,
): { readonly style: StickerTitleStyle; readonly transform: ClipTransform; readonly context: StickerPlacementContext } {
  return {
    style: textStyleAt(clip, frame) as StickerTitleStyle,
    transform: clipTransformAt(clip, frame, { fps }),
    context: { canvas, motion: titleMotionAt(clip, frame, fps), text: typeof clip.text === 'string' ? clip.text : '', textRuns: clip.textRuns },
  };
}

/** The sticker linked to `target` (its anchor kept, "tr" when it had none), where it was on screen at the frame. */
export function withStickerLink(clip: Clip, id: string, target: PositionTarget, frame: number, canvas: CanvasSize, fps: number): Clip {
  const sticker = stickerOf(clip, id);
  if (!sticker || sticker.positionLink?.target === target) return clip;
  const { style, transform, context } = placementAt(clip, frame, canvas, fps);
  const moved = relinkSticker(sticker, { target, anchor: sticker.positionLink?.anchor ?? DEFAULT_STICKER_ANCHOR }, style, transform, context);
  const { id: _id, ...fields } = moved;
  return updateSticker(clip, id, fields);
}

/** Another frame anchor: the offset from it starts at zero. */
export function withStickerAnchor(clip: Clip, id: string, anchor: PositionAnchor): Clip {
  const sticker = stickerOf(clip, id);
  if (!sticker) return clip;
  return updateSticker(clip, id, { positionLink: { target: sticker.positionLink?.target ?? 'frame', anchor }, xPercent: 0, yPercent: 0 });
}

/** The labels and reset values of the horizontal and vertical sliders for the sticker's link. */
export function offsetSliders(sticker: CardSticker): { readonly x: string; readonly y: string; readonly resetY: number } {
  const target = sticker.positionLink?.target;
  const where = target === 'canvas' ? '畫面中心' : target === 'frame' ? '錨點偏移' : '相對字卡';
  return { x: `水平（${where}）`, y: `垂直（${where}）`, resetY: target === undefined ? -14 : 0 };
}
