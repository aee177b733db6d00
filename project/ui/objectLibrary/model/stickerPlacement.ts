// Where a card sticker is drawn at a frame: on the canvas by itself, offset from the title's
// position, or linked to the title (its text or the frame of its box) so it moves, scales, turns
// and fades with the title's transform and motion. Also the way back from a dragged placement.
import { estimateTextBox, type TextBoxStyle } from '../../model/textBox.ts';
import type { CanvasSize } from '../../model/canvas.ts';
import type { ClipTransform } from '../../model/clipTransform.ts';
import { isFiniteNumber, isRecord } from '../../model/records.ts';
import { stickerBoxPercent, type PercentBox, type StickerTransform } from './libraryObjects.ts';
import type { CardSticker, PositionAnchor, PositionLink } from './cardStickers.ts';

/** The title's motion at a frame: the affine scale-rotation (a = scale·cos, b = scale·sin) and its opacity. */
export interface TitleMotion {
  readonly a: number;
  readonly b: number;
  readonly opacity: number;
}

export const STILL_MOTION: TitleMotion = { a: 1, b: 0, opacity: 1 };

/** What a placement needs besides the sticker and the title's style and transform at the frame. */
export interface StickerPlacementContext {
  readonly canvas: CanvasSize;
  readonly motion: TitleMotion;
  readonly text: string;
  readonly textRuns?: unknown;
}

/** The title style fields a placement reads; any text-style record will do. */
export type StickerTitleStyle = { readonly [key: string]: unknown };

const number = (record: { readonly [key: string]: unknown } | undefined, key: string, fallback: number): number => {
  const value = record?.[key];
  return isFiniteNumber(value) ? value : fallback;
};

function boxStyle(style: StickerTitleStyle, xPercent: number, yPercent: number): TextBoxStyle {
  const pick = (key: string): number | undefined => (isFiniteNumber(style[key]) ? style[key] : undefined);
  return { fontSize: pick('fontSize'), lineHeight: pick('lineHeight'), letterSpacing: pick('letterSpacing'), xPercent, yPercent };
}

/** Column (−½ left, 0 middle, +½ right) and row (−½ top, 0 middle, +½ bottom) of an anchor on the box. */
export function anchorFactors(anchor: PositionAnchor): { column: number; row: number } {
  // "center" is the middle of the box on both axes.
  const column = anchor === 'center' ? 0 : anchor.endsWith('l') ? -0.5 : anchor.endsWith('r') ? 0.5 : 0;
  const row = anchor.startsWith('t') ? -0.5 : anchor.startsWith('b') ? 0.5 : 0;
  return { column, row };
}

interface LinkFrame {
  /** The base point: the title's position from the canvas centre, in percent. */
  readonly baseX: number;
  readonly baseY: number;
  /** The anchor's offset from the title's position, in percent. */
  readonly anchorX: number;
  readonly anchorY: number;
  /** The estimated box centre's offset from the style position, in percent. */
  readonly centreX: number;
  readonly centreY: number;
  readonly scale: number;
  readonly rotation: number;
  readonly opacity: number;
}

const IDENTITY_TRANSFORM: ClipTransform = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 };

function linkFrame(link: PositionLink | undefined, style: StickerTitleStyle, transform: ClipTransform, context: StickerPlacementContext): LinkFrame {
  const { width, height } = context.canvas;
  const styleX = number(style, 'xPercent', 50);
  const styleY = number(style, 'yPercent', 50);
  let anchorX = 0;
  let anchorY = 0;
  let centreX = 0;
  let centreY = 0;
  if (link) {
    // The title box before the transform: the transform's scale and turn are applied to the whole link below.
    const box = estimateTextBox(context.text, boxStyle(style, styleX, styleY), IDENTITY_TRANSFORM, context.canvas);
    centreX = ((box.x + box.width / 2) / width) * 100 - styleX;
    centreY = ((box.y + box.height / 2) / height) * 100 - styleY;
    if (link.target === 'frame') {
      const { column, row } = anchorFactors(link.anchor);
      const background = isRecord(style.backgroundBox) ? style.backgroundBox : undefined;
      anchorX = ((box.width * column + number(background, 'offsetX', 0)) / width) * 100;
      anchorY = ((box.height * row + number(background, 'offsetY', 0)) / height) * 100;
    }
  }
  return {
    baseX: styleX - 50 + number(transform, 'xPercent', 0),
    baseY: styleY - 50 + number(transform, 'yPercent', 0),
    anchorX,
    anchorY,
    centreX,
    centreY,
    scale: Math.max(0.001, number(transform, 'scale', 1)),
    rotation: number(transform, 'rotation', 0),
    opacity: number(transform, 'opacity', 1),
  };
}

function turn(x: number, y: number, degrees: number): { x: number; y: number } {
  const radians = (degrees * Math.PI) / 180;
  const cos = Math.cos(radians);
  const sin = Math.sin(radians);
  return { x: x * cos - y * sin, y: x * sin + y * cos };
}

const isCanvasLink = (sticker: CardSticker): boolean => sticker.positionLink?.target === 'canvas';

/** The sticker follows the title's transform and motion (a link to the text or to the frame). */
export function isLinkedToTitle(sticker: CardSticker): boolean {
  return sticker.positionLink !== undefined && !isCanvasLink(sticker);
}

/** The sticker's transform on the canvas at a frame, positions in percent from the canvas centre. */
export function stickerPlacement(sticker: CardSticker, style: StickerTitleStyle, transform: ClipTransform, context: StickerPlacementContext): StickerTransform {
  if (isCanvasLink(sticker)) {
    return { xPercent: sticker.xPercent, yPercent: sticker.yPercent, scale: sticker.scale, rotation: sticker.rotation ?? 0, opacity: sticker.opacity ?? 1 };
  }
  const link = isLinkedToTitle(sticker) ? sticker.positionLink : undefined;
  const frame = linkFrame(link, style, transform, context);
  if (!link) {
    return {
      xPercent: frame.baseX + sticker.xPercent,
      yPercent: frame.baseY + sticker.yPercent,
      scale: sticker.scale,
      rotation: sticker.rotation,
      opacity: sticker.opacity * frame.opacity,
    };
  }
  const { width, height } = context.canvas;
  const { a, b, opacity } = context.motion;
  // The linked point in pixels, through the motion matrix, then the title's turn and scale.
  const px = ((frame.anchorX + sticker.xPercent) / 100) * width;
  const py = ((frame.anchorY + sticker.yPercent) / 100) * height;
  const turned = turn(a * px - b * py, b * px + a * py, frame.rotation);
  return {
    xPercent: frame.baseX + frame.centreX + ((turned.x * frame.scale) / width) * 100,
    yPercent: frame.baseY + frame.centreY + ((turned.y * frame.scale) / height) * 100,
    scale: sticker.scale * frame.scale * Math.hypot(a, b),
    rotation: sticker.rotation + frame.rotation + (Math.atan2(b, a) * 180) / Math.PI,
    opacity: sticker.opacity * frame.opacity * opacity,
  };
}

const round = (value: number, step: number): number => {
  const result = Math.round(value / step) * step;
  return Number(result.toFixed(6)) || 0;
};

/** value ÷ divisor, or the fallback when the divisor leaves nothing to divide by. */
const divided = (value: number, divisor: number, fallback: number): number => (Math.abs(divisor) > 1e-9 ? value / divisor : fallback);

/**
 * The sticker whose placement at the frame is `placement` (a drag's result): the placement steps
 * run backwards. Positions are kept to 0.01, scales to 0.001 (at least 0.01) and opacity to 0..1.
 */
export function stickerFromTransform(
  sticker: CardSticker,
  placement: StickerTransform,
  style: StickerTitleStyle,
  transform: ClipTransform,
  context: StickerPlacementContext,
): CardSticker {
  const finish = (x: number, y: number, scale: number, rotation: number, opacity: number): CardSticker => ({
    ...sticker,
    xPercent: round(x, 0.01),
    yPercent: round(y, 0.01),
    scale: Math.max(0.01, round(scale, 0.001)),
    rotation: round(rotation, 0.01),
    opacity: Math.min(1, Math.max(0, round(opacity, 0.001))),
  });
  if (isCanvasLink(sticker)) return finish(placement.xPercent, placement.yPercent, placement.scale, placement.rotation, placement.opacity);
  const link = isLinkedToTitle(sticker) ? sticker.positionLink : undefined;
  const frame = linkFrame(link, style, transform, context);
  if (!link) {
    return finish(
      placement.xPercent - frame.baseX,
      placement.yPercent - frame.baseY,
      placement.scale,
      placement.rotation,
      divided(placement.opacity, frame.opacity, sticker.opacity),
    );
  }
  const { width, height } = context.canvas;
  const { a, b, opacity } = context.motion;
  const length = Math.hypot(a, b);
  const tx = (((placement.xPercent - frame.baseX - frame.centreX) / 100) * width) / frame.scale;
  const ty = (((placement.yPercent - frame.baseY - frame.centreY) / 100) * height) / frame.scale;
  const unturned = turn(tx, ty, -frame.rotation);
  // The inverse of the motion matrix [a −b; b a] is [a b; −b a] ÷ (a² + b²).
  const determinant = a * a + b * b;
  const px = determinant > 1e-12 ? (a * unturned.x + b * unturned.y) / determinant : unturned.x;
  const py = determinant > 1e-12 ? (-b * unturned.x + a * unturned.y) / determinant : unturned.y;
  return finish(
    (px / width) * 100 - frame.anchorX,
    (py / height) * 100 - frame.anchorY,
    divided(placement.scale, frame.scale * length, sticker.scale),
    placement.rotation - frame.rotation - (Math.atan2(b, a) * 180) / Math.PI,
    divided(placement.opacity, frame.opacity * opacity, sticker.opacity),
  );
}

/** The sticker with another link (none: unlinked), kept where it is on screen with its size, turn and opacity. */
export function relinkSticker(
  sticker: CardSticker,
  link: PositionLink | undefined,
  style: StickerTitleStyle,
  transform: ClipTransform,
  context: StickerPlacementContext,
): CardSticker {
  const placement = stickerPlacement(sticker, style, transform, context);
  const { positionLink: _old, ...rest } = sticker;
  const relinked: CardSticker = link ? { ...rest, positionLink: link } : rest;
  return stickerFromTransform(relinked, placement, style, transform, context);
}

/** The sticker's box on the canvas at a frame, in percent. */
export function stickerBox(sticker: CardSticker, style: StickerTitleStyle, transform: ClipTransform, context: StickerPlacementContext): PercentBox {
  return stickerBoxPercent(sticker, stickerPlacement(sticker, style, transform, context), context.canvas);
}
