// A graphic layer of a card edited as a clip of its own: the studio's panels edit clips, so a layer
// is shown to them as a layer clip and their edits are carried back into the layer of the card.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { normalizeGraphicLayers, updateGraphicLayer, type TextGraphicLayer } from '../../../../../pages/ui/textCards/graphicLayers.ts';

/** What joins the card's id and the layer's id in a layer clip's id. */
export const LAYER_CLIP_SEPARATOR = '::studio-layer::';

/** The card's graphic layers, normalised. */
export function cardLayers(card: Clip): readonly TextGraphicLayer[] {
  return normalizeGraphicLayers(card.textGraphicLayers, card.textStyle) ?? [];
}

export function findCardLayer(card: Clip, layerId: string): TextGraphicLayer | undefined {
  return cardLayers(card).find((layer) => layer.id === layerId);
}

/** The text a layer shows: the card's own text when it follows the card, else its own text. */
export function layerText(card: Clip, layer: TextGraphicLayer): string {
  if (layer.contentSource === 'clip') return typeof card.text === 'string' ? card.text : '';
  return layer.text ?? layer.name;
}

/** The id of a layer clip, and the layer id a layer clip of this card names (none for other ids). */
export function layerStudioClipId(cardId: string, layerId: string): string {
  return `${cardId}${LAYER_CLIP_SEPARATOR}${layerId}`;
}

export function layerIdOfStudioClip(cardId: string, clipId: string): string | undefined {
  const prefix = `${cardId}${LAYER_CLIP_SEPARATOR}`;
  return clipId.startsWith(prefix) ? clipId.slice(prefix.length) : undefined;
}

// The card keys a layer clip leaves out: a layer has no layers, runs, caption, advanced text or pack.
const CARD_ONLY_KEYS = ['textGraphicLayers', 'textRuns', 'dynamicCaption', 'advancedText', 'textPackBinding'] as const;
const MOTION_KEYS = ['enterAnimation', 'exitAnimation', 'loopAnimation'] as const;

/** The layer clip of a card's layer; none when the card has no such layer. */
export function layerStudioClip(card: Clip, layerId: string): Clip | undefined {
  const layer = findCardLayer(card, layerId);
  if (!layer) return undefined;
  const next: Record<string, unknown> = { ...card };
  for (const key of [...CARD_ONLY_KEYS, ...MOTION_KEYS]) delete next[key];
  const text = layerText(card, layer);
  next.id = layerStudioClipId(card.id, layer.id);
  next.text = text;
  next.label = text;
  next.textStyle = layer.style;
  if (layer.motionMode === 'independent') {
    next.enterAnimation = layer.enterAnimation;
    next.exitAnimation = layer.exitAnimation;
    next.loopAnimation = layer.loopAnimation;
  }
  return next as Clip;
}

/**
 * The card with an edited layer clip written back into its layer: the style always, the three
 * animations for an independent layer, and text that differs from what the layer shows now makes
 * it a layer with text of its own. Unknown layers leave the card as it is.
 */
export function writeLayerStudioClip(card: Clip, layerClip: Clip): Clip {
  const layerId = layerIdOfStudioClip(card.id, layerClip.id);
  const layer = layerId === undefined ? undefined : findCardLayer(card, layerId);
  if (!layer) return card;
  const patch: { -readonly [K in keyof TextGraphicLayer]?: TextGraphicLayer[K] } = { style: layerClip.textStyle ?? layer.style };
  if (layer.motionMode === 'independent') {
    patch.enterAnimation = layerClip.enterAnimation;
    patch.exitAnimation = layerClip.exitAnimation;
    patch.loopAnimation = layerClip.loopAnimation;
  }
  const text = typeof layerClip.text === 'string' ? layerClip.text : '';
  if (text !== layerText(card, layer)) {
    patch.contentSource = 'custom';
    patch.text = text;
  }
  return updateGraphicLayer(card, layer.id, patch);
}
