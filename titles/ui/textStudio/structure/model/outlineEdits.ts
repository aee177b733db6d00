// What the outline's rows do to the card: paint-layer drops (stacking order), surface drops (which
// layer a bevel, inner shadow or lighting lies on), the eyes, the row menus' hide, remove and delete,
// and the add menu. Every edit takes the card clip and answers the new card (the same object when
// nothing changes); edits of an extra text layer go into that layer's record.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../../project/ui/model/records.ts';
import { defaultTextLighting } from '../../../../../project/ui/model/text/paintLayers.ts';
import { normalizeTextStyle, type TextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { stickersOf, updateSticker } from '../../../../../project/ui/objectLibrary/model/cardStickers.ts';
import { addGraphicLayer, removeGraphicLayer, updateGraphicLayer, type TextGraphicLayer } from '../../../../../pages/ui/textCards/graphicLayers.ts';
import { setEffectVisible, unhideEffect, type EffectKind } from '../../../../../pages/ui/textPaint/effectVisibility.ts';
import { movePaintKey } from '../../../../../pages/ui/textPaint/paintOrder.ts';
import { enableCalloutFrame } from '../../../controls/model/calloutFrame.ts';
import { replaceDecoration } from '../../../editors/model/decorationEdits.ts';
import { filledTextStyle, INSPECTOR_START_VALUES } from '../../../inspector/model/filledTextStyle.ts';
import { removeStackEntry, setStackEntryVisible, type StackChange, type StackSubject } from '../../../inspector/model/styleStack.ts';
import { mergeTextStyle } from '../../../inspector/model/textStyleEdits.ts';
import { cardLayers, findCardLayer } from '../../frame/model/layerView.ts';
import { targetPrefix, type StudioNode, type StudioTarget } from './outlineNode.ts';

type StylePartial = { readonly [key: string]: unknown };

const MAIN: StudioTarget = { kind: 'main' };

// ---------------------------------------------------------------------------------------------
// Reading and writing the style of one object of the card

/** The style an object draws with: the main text's as the renderer fills it, or the layer's own. */
export function targetStyle(card: Clip, target: StudioTarget): TextStyle | undefined {
  if (target.kind === 'main') return filledTextStyle(card.textStyle);
  return findCardLayer(card, target.layerId)?.style;
}

/** What the effect stack of an object reads (a layer has no advanced text, so no extrusion). */
export function targetStackSubject(card: Clip, target: StudioTarget): StackSubject | undefined {
  const style = targetStyle(card, target);
  if (!style) return undefined;
  return target.kind === 'main' ? { style, advancedText: card.advancedText } : { style, allowExtrusion: false };
}

/** The card with style keys merged into one object's style. */
export function writeTargetStyle(card: Clip, target: StudioTarget, partial: StylePartial): Clip {
  if (target.kind === 'main') return mergeTextStyle(card, partial);
  const layer = findCardLayer(card, target.layerId);
  if (!layer) return card;
  return updateGraphicLayer(card, layer.id, { style: normalizeTextStyle({ ...layer.style, ...partial }) });
}

/** The card with an effect-stack change of one object; a layer ignores advanced-text changes. */
export function applyTargetStackChange(card: Clip, target: StudioTarget, change: StackChange | undefined): Clip {
  if (!change) return card;
  let next = Object.keys(change.style).length > 0 ? writeTargetStyle(card, target, change.style) : card;
  if (target.kind === 'main' && change.advancedText !== undefined) next = { ...next, advancedText: change.advancedText };
  return next;
}

// ---------------------------------------------------------------------------------------------
// Paint-layer reordering

const PAINT_LAYER_KEY = /^(fill|extrusion|glow|stroke:.+|shadow:.+)$/;
const SURFACE_KEYS = ['bevel', 'innerShadow', 'lighting'] as const;
export type SurfaceKey = (typeof SURFACE_KEYS)[number];

/** Whether a look entry is a paint layer (fill, stroke, extrusion, shadow, glow): it can be dragged up and down. */
export function isPaintLayerKey(key: string | undefined): key is string {
  return key !== undefined && PAINT_LAYER_KEY.test(key);
}

export function isSurfaceKey(key: string | undefined): key is SurfaceKey {
  return (SURFACE_KEYS as readonly (string | undefined)[]).includes(key);
}

/** Whether a look entry can carry a surface effect: the fill, the extrusion or a stroke. */
export function isSurfaceHostKey(key: string | undefined): key is string {
  return key === 'fill' || key === 'extrusion' || (key?.startsWith('stroke:') ?? false);
}

/** The insertion index of a drag: how many rows of the group have their vertical middle above the pointer. */
export function paintDropIndex(rowMiddles: readonly number[], pointerY: number): number {
  return rowMiddles.filter((middle) => middle < pointerY).length;
}

/**
 * The group's keys with the dragged key moved to the insertion index, or nothing when the index is
 * the key's own place or the one after it (the entry would stay where it is).
 */
export function reorderedPaintKeys(groupKeys: readonly string[], key: string, index: number): string[] | undefined {
  const from = groupKeys.indexOf(key);
  if (from < 0 || index === from || index === from + 1) return undefined;
  return movePaintKey(groupKeys, key, index);
}

/** The card after dropping a paint layer at an index of its group; the same card when nothing moves. */
export function dropPaintLayer(card: Clip, target: StudioTarget, groupKeys: readonly string[], key: string, index: number): Clip {
  const order = reorderedPaintKeys(groupKeys, key, index);
  return order ? writeTargetStyle(card, target, { paintOrder: order }) : card;
}

// ---------------------------------------------------------------------------------------------
// Surface attaching

const LIGHTING_FLAG = (host: string): 'onFace' | 'onSides' | 'onBorder' => (host === 'fill' ? 'onFace' : host === 'extrusion' ? 'onSides' : 'onBorder');

/**
 * The style change of dropping a surface effect on a host layer: a bevel or inner shadow moves its
 * `target` there; lighting also lights the host (face, sides or border) and anchors on it. Nothing
 * when the host is no layer of the style or the drop changes nothing.
 */
export function surfaceDropChange(style: TextStyle, surface: SurfaceKey, host: string): StylePartial | undefined {
  if (!isSurfaceHostKey(host)) return undefined;
  if (host.startsWith('stroke:') && !style.strokes.some((stroke) => `stroke:${stroke.id}` === host)) return undefined;
  if (surface === 'lighting') {
    const lighting = style.lighting ?? defaultTextLighting();
    const flag = LIGHTING_FLAG(host);
    if (lighting[flag] && lighting.anchor === host) return undefined;
    return { lighting: { ...lighting, [flag]: true, anchor: host } };
  }
  const record = (style[surface] ?? INSPECTOR_START_VALUES[surface]) as { readonly target?: string };
  if (record.target === host) return undefined;
  return { [surface]: { ...record, target: host } };
}

export function dropSurface(card: Clip, target: StudioTarget, surface: SurfaceKey, host: string): Clip {
  const style = targetStyle(card, target);
  const change = style && surfaceDropChange(style, surface, host);
  return change ? writeTargetStyle(card, target, change) : card;
}

// ---------------------------------------------------------------------------------------------
// Eyes

/** Whether a row shows an eye button (an unused part keeps an empty slot instead). */
export function hasEye(node: StudioNode): boolean {
  if (node.used === false) return false;
  if (node.kind === 'look-item') return node.canHide === true;
  if (node.kind === 'object') return node.target?.kind === 'layer';
  return node.eye !== undefined;
}

function animationKeys(layer: TextGraphicLayer) {
  return { enterAnimation: layer.enterAnimation, exitAnimation: layer.exitAnimation, loopAnimation: layer.loopAnimation };
}

function setPartVisible(card: Clip, target: StudioTarget, part: EffectKind, visible: boolean): Clip {
  if (target.kind === 'main') {
    const filled = { ...card, textStyle: filledTextStyle(card.textStyle) };
    const next = setEffectVisible(filled, part, visible);
    return next === filled ? card : next;
  }
  const layer = findCardLayer(card, target.layerId);
  if (!layer) return card;
  const view = { textStyle: layer.style, ...animationKeys(layer) };
  const next = setEffectVisible(view, part, visible);
  if (next === view) return card;
  const patch: Record<string, unknown> = { style: normalizeTextStyle(next.textStyle) };
  if (layer.motionMode === 'independent')
    Object.assign(patch, { enterAnimation: next.enterAnimation, exitAnimation: next.exitAnimation, loopAnimation: next.loopAnimation });
  return updateGraphicLayer(card, layer.id, patch);
}

/** The card after a click on the row's eye: the entry is shown when it was hidden and hidden when shown. */
export function toggleEye(card: Clip, node: StudioNode): Clip {
  const target = node.target ?? MAIN;
  const show = node.visible === false;
  if (node.kind === 'look-item' && node.styleKey) {
    const subject = targetStackSubject(card, target);
    return subject ? applyTargetStackChange(card, target, setStackEntryVisible(subject, node.styleKey, show)) : card;
  }
  if (node.kind === 'object' && target.kind === 'layer') {
    const layer = findCardLayer(card, target.layerId);
    return layer ? updateGraphicLayer(card, layer.id, { enabled: !layer.enabled }) : card;
  }
  switch (node.eye) {
    case 'part':
      return node.part ? setPartVisible(card, target, node.part, show) : card;
    case 'decoration': {
      const style = filledTextStyle(card.textStyle);
      const decoration = style.decorations?.find((entry) => entry.id === node.decorationId);
      if (!decoration) return card;
      return mergeTextStyle(card, { decorations: replaceDecoration(style, decoration.id, { ...decoration, enabled: !decoration.enabled }).decorations });
    }
    case 'sticker': {
      const sticker = stickersOf(card).find((entry) => entry.id === node.stickerId);
      return sticker ? updateSticker(card, sticker.id, { hidden: sticker.hidden !== true }) : card;
    }
    case 'matte': {
      const matte = card.trackMatte;
      return isRecord(matte) ? { ...card, trackMatte: { ...matte, enabled: matte.enabled !== true } } : card;
    }
    default:
      return card;
  }
}

// ---------------------------------------------------------------------------------------------
// Row menus

export type OutlineMenuKind = 'motion' | 'look' | 'layer';

const MOTION_SLOTS = new Set(['enter', 'hold', 'exit']);

/** Which menu a row's right click (or ⋯) opens; none keeps the web view's own menu. */
export function outlineMenuKind(node: StudioNode): OutlineMenuKind | undefined {
  if (MOTION_SLOTS.has(node.kind)) return 'motion';
  if (node.kind === 'look-item' && (node.canHide === true || node.canRemove === true)) return 'look';
  if (node.kind === 'object' && node.target?.kind === 'layer') return 'layer';
  return undefined;
}

export interface OutlineEdit {
  readonly card: Clip;
  /** The section to select afterwards, when it changes. */
  readonly section?: string;
}

/** "移除": the effect leaves the object's stack and the object's look is selected. */
export function removeLookEntry(card: Clip, node: StudioNode): OutlineEdit {
  const target = node.target ?? MAIN;
  const subject = targetStackSubject(card, target);
  if (!subject || !node.styleKey) return { card };
  return { card: applyTargetStackChange(card, target, removeStackEntry(subject, node.styleKey)), section: `${targetPrefix(target)}/look` };
}

/** "刪除這個圖層": the layer goes and the main text's font is selected. */
export function deleteLayer(card: Clip, node: StudioNode): OutlineEdit {
  if (node.target?.kind !== 'layer') return { card };
  return { card: removeGraphicLayer(card, node.target.layerId), section: 'main/font' };
}

// ---------------------------------------------------------------------------------------------
// Add menu

export type AddKind = 'layer' | 'frame' | 'sticker' | 'decoration';

export const ADD_MENU: readonly { readonly kind: AddKind; readonly label: string; readonly hint: string }[] = [
  { kind: 'layer', label: '文字圖層', hint: '再加一層字' },
  { kind: 'frame', label: '框', hint: '六種形狀（加在主文字上）' },
  { kind: 'sticker', label: '貼紙', hint: '從物件資料庫加入' },
  { kind: 'decoration', label: '指示與反應', hint: '箭頭、圈線、畫外音' },
];

/** What an add-menu entry does: a new layer (its font selected), the main text's frame switched on, or a section. */
export function addFromMenu(card: Clip, kind: AddKind): OutlineEdit {
  switch (kind) {
    case 'layer': {
      const next = addGraphicLayer(card);
      if (next === card) return { card };
      const before = new Set(cardLayers(card).map((layer) => layer.id));
      const added = cardLayers(next).find((layer) => !before.has(layer.id));
      return { card: next, section: added ? `layer:${added.id}/font` : undefined };
    }
    case 'frame': {
      // The keys the frame panel's own switch writes: box, callout and the colours a frame preset sets.
      const style = enableCalloutFrame(filledTextStyle(card.textStyle));
      const framed = mergeTextStyle(card, {
        color: style.color,
        ...(style.gradient ? { gradient: style.gradient } : {}),
        backgroundBox: style.backgroundBox,
        callout: style.callout,
      });
      return { card: unhideEffect(framed, 'frame'), section: 'main/frame' };
    }
    case 'sticker':
      return { card, section: 'stickers' };
    case 'decoration':
      return { card, section: 'decorations' };
  }
}
