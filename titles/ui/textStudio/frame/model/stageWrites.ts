// What a transform drag on the stage writes: the main text takes the patch at the current frame
// (into its keyframes when it has them); a text layer, drawn at the card's transform, takes the
// change relative to the card into its own style and rotation.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { ClipTransform } from '../../../../../project/ui/model/clipTransform.ts';
import { updateGraphicLayer, wrapRotation } from '../../../../../pages/ui/textCards/graphicLayers.ts';
import { scaleStyle } from '../../../../../pages/ui/textPaint/scaleStyle.ts';
import { stickersOf, updateSticker } from '../../../../../project/ui/objectLibrary/index.ts';
import { applyPreviewTransform } from '../../../../../preview/ui/overlays/model/transformCommit.ts';
import type { TransformPatch } from '../../../../../preview/ui/overlays/model/transformGesture.ts';
import { findCardLayer } from './layerView.ts';

/** The card with the patch written at a timeline frame. */
export function writeMainTransform(card: Clip, patch: TransformPatch, frame: number): Clip {
  return applyPreviewTransform(card, { clipId: card.id, frame, patch });
}

/**
 * The card with a layer moved, scaled or turned on the stage. `cardTransform` is where the card is
 * at the frame (the layer is drawn there, turned by its own rotation): the layer's lengths scale by
 * the new scale over the card's, its position moves by the patch's offset from the card's, and its
 * rotation by the turn beyond the card's and its own.
 */
export function writeLayerTransform(card: Clip, layerId: string, patch: TransformPatch, cardTransform: ClipTransform): Clip {
  const layer = findCardLayer(card, layerId);
  if (!layer) return card;
  let style = layer.style;
  if (patch.scale !== undefined && cardTransform.scale > 0 && patch.scale !== cardTransform.scale) {
    style = { ...scaleStyle(style, patch.scale / cardTransform.scale), xPercent: style.xPercent, yPercent: style.yPercent };
  }
  if (patch.xPercent !== undefined) style = { ...style, xPercent: style.xPercent + (patch.xPercent - cardTransform.xPercent) };
  if (patch.yPercent !== undefined) style = { ...style, yPercent: style.yPercent + (patch.yPercent - cardTransform.yPercent) };
  const own = layer.rotation ?? 0;
  const rotation = patch.rotation === undefined ? own : wrapRotation(patch.rotation - cardTransform.rotation);
  return updateGraphicLayer(card, layer.id, { style, rotation });
}

/**
 * The card with a sticker moved, scaled or turned on the stage. `shown` is where the sticker is
 * drawn at the frame (its own place, carried along with what it is linked to): the sticker's own
 * values change by what the patch changes there.
 */
export function writeStickerTransform(card: Clip, stickerId: string, patch: TransformPatch, shown: ClipTransform): Clip {
  const sticker = stickersOf(card).find((entry) => entry.id === stickerId);
  if (!sticker) return card;
  return updateSticker(card, stickerId, {
    xPercent: sticker.xPercent + (patch.xPercent !== undefined ? patch.xPercent - shown.xPercent : 0),
    yPercent: sticker.yPercent + (patch.yPercent !== undefined ? patch.yPercent - shown.yPercent : 0),
    scale: patch.scale !== undefined && shown.scale > 0 ? sticker.scale * (patch.scale / shown.scale) : sticker.scale,
    rotation: sticker.rotation + (patch.rotation !== undefined ? patch.rotation - shown.rotation : 0),
  });
}
