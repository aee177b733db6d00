import { describe, expect, it } from 'vitest';
import type { ClipTransform } from '../../model/clipTransform.ts';
import { addSticker, removeSticker, stickerFromObject, stickersOf, updateSticker, visibleStickers, type CardSticker, type PositionLink } from './cardStickers.ts';
import type { LibraryObject } from './libraryObjects.ts';
import { anchorFactors, relinkSticker, stickerFromTransform, stickerPlacement, type StickerPlacementContext } from './stickerPlacement.ts';

const canvas = { width: 1920, height: 1080 };
const sticker: CardSticker = {
  id: 'cs_1',
  objectKey: 'star',
  name: 'Star',
  path: '/library/star.png',
  mediaType: 'image',
  width: 400,
  height: 300,
  loop: false,
  xPercent: 6,
  yPercent: -12,
  scale: 0.35,
  rotation: 10,
  opacity: 0.9,
};
const style = { fontSize: 120, lineHeight: 1.2, xPercent: 40, yPercent: 70, backgroundBox: { offsetX: 12, offsetY: -8 } };
const transform: ClipTransform = { scale: 1.4, xPercent: 5, yPercent: -3, rotation: 20, opacity: 0.8 };
const motionAngle = (15 * Math.PI) / 180;
const context: StickerPlacementContext = { canvas, text: '標題文字', motion: { a: 1.2 * Math.cos(motionAngle), b: 1.2 * Math.sin(motionAngle), opacity: 0.7 } };

describe('sticker placement', () => {
  it('places an unlinked sticker from the title position and fades it with the title transform', () => {
    expect(stickerPlacement(sticker, style, transform, context)).toEqual({
      xPercent: 40 - 50 + 5 + 6,
      yPercent: 70 - 50 - 3 - 12,
      scale: 0.35,
      rotation: 10,
      opacity: 0.9 * 0.8,
    });
  });

  it('keeps a canvas sticker where it is', () => {
    const onCanvas = { ...sticker, positionLink: { target: 'canvas', anchor: 'center' } as const };
    expect(stickerPlacement(onCanvas, style, transform, context)).toEqual({ xPercent: 6, yPercent: -12, scale: 0.35, rotation: 10, opacity: 0.9 });
  });

  it('moves a text-linked sticker through the motion matrix and the title turn and scale', () => {
    const linked = { ...sticker, positionLink: { target: 'text', anchor: 'center' } as const };
    const placed = stickerPlacement(linked, style, transform, context);
    expect(placed.scale).toBeCloseTo(0.35 * 1.4 * 1.2);
    expect(placed.rotation).toBeCloseTo(10 + 20 + 15);
    expect(placed.opacity).toBeCloseTo(0.9 * 0.8 * 0.7);
    // The offset (6 %, −12 %) in pixels, turned by 35° in all and scaled by 1.4 × 1.2.
    const turn = (35 * Math.PI) / 180;
    const px = 0.06 * 1920;
    const py = -0.12 * 1080;
    expect(placed.xPercent).toBeCloseTo(-5 + (((px * Math.cos(turn) - py * Math.sin(turn)) * 1.68) / 1920) * 100);
    expect(placed.yPercent).toBeCloseTo(17 + (((px * Math.sin(turn) + py * Math.cos(turn)) * 1.68) / 1080) * 100);
  });

  it.each([
    ['tl', -0.5, -0.5],
    ['tc', 0, -0.5],
    ['cr', 0.5, 0],
    ['bc', 0, 0.5],
    ['br', 0.5, 0.5],
    // The middle anchor sits in the middle of the box, not on its right edge.
    ['center', 0, 0],
  ] as const)('puts anchor %s at column %f and row %f of the box', (anchor, column, row) => {
    expect(anchorFactors(anchor)).toEqual({ column, row });
  });

  it('anchors a frame link at the box corner plus the background box offset', () => {
    const still = { ...context, motion: { a: 1, b: 0, opacity: 1 } };
    const plain: ClipTransform = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 };
    const at = (anchor: PositionLink['anchor']) =>
      stickerPlacement({ ...sticker, xPercent: 0, yPercent: 0, positionLink: { target: 'frame', anchor } }, style, plain, still);
    // Four CJK glyphs of 120 px: a box 480 px wide and 144 px tall.
    expect(at('tl').xPercent).toBeCloseTo(-10 + ((-240 + 12) / 1920) * 100);
    expect(at('tl').yPercent).toBeCloseTo(20 + ((-72 - 8) / 1080) * 100);
    expect(at('center').xPercent).toBeCloseTo(-10 + (12 / 1920) * 100);
  });

  const links: readonly [string, PositionLink | undefined][] = [
    ['no link', undefined],
    ['the canvas', { target: 'canvas', anchor: 'center' }],
    ['the text', { target: 'text', anchor: 'center' }],
    ['the frame top left', { target: 'frame', anchor: 'tl' }],
    ['the frame bottom right', { target: 'frame', anchor: 'br' }],
  ];
  it.each(links)('gets the same sticker back from its placement when linked to %s', (_name, positionLink) => {
    const linked: CardSticker = positionLink ? { ...sticker, positionLink } : sticker;
    const placed = stickerPlacement(linked, style, transform, context);
    const back = stickerFromTransform(linked, placed, style, transform, context);
    for (const key of ['xPercent', 'yPercent', 'scale', 'rotation', 'opacity'] as const) expect(back[key]).toBeCloseTo(linked[key], 2);
    expect(back.positionLink).toEqual(linked.positionLink);
  });

  it.each(links)('keeps the sticker in place on screen when relinked to %s', (_name, positionLink) => {
    const from: CardSticker = { ...sticker, positionLink: { target: 'frame', anchor: 'tr' } };
    const before = stickerPlacement(from, style, transform, context);
    const relinked = relinkSticker(from, positionLink, style, transform, context);
    expect(relinked.positionLink).toEqual(positionLink);
    const after = stickerPlacement(relinked, style, transform, context);
    for (const key of ['xPercent', 'yPercent', 'scale', 'rotation', 'opacity'] as const) expect(after[key]).toBeCloseTo(before[key], 1);
  });
});

describe('card stickers of a clip', () => {
  const object: LibraryObject = {
    key: 'spark',
    version: 2,
    type: 'sticker',
    name: 'Spark',
    description: '',
    category: '',
    tags: [],
    files: { main: 'stickers/spark.MOV' },
    defaults: { scale: 0.25 },
    media: { width: 640, height: 360, durationSeconds: 1.5 },
  };

  it('makes a sticker from a library object with its defaults', () => {
    const made = stickerFromObject(object, '/lib/', canvas, { id: 'cs_x' });
    expect(made).toEqual({
      id: 'cs_x',
      objectKey: 'spark',
      name: 'Spark',
      path: '/lib/stickers/spark.MOV',
      mediaType: 'video',
      width: 640,
      height: 360,
      durationSeconds: 1.5,
      loop: true,
      xPercent: 0,
      yPercent: -14,
      scale: 0.45,
      rotation: 0,
      opacity: 1,
    });
    expect(stickerFromObject({ ...object, files: { main: 'a.png' }, media: { loop: false }, defaults: undefined }, '/lib', canvas)).toMatchObject({
      mediaType: 'image',
      width: 512,
      height: 512,
      loop: false,
      scale: 0.38,
    });
    expect(stickerFromObject({ ...object, type: 'sound' }, '/lib', canvas)).toBeNull();
    expect(stickerFromObject(object, '/lib', canvas)?.id).toMatch(/^cs_[0-9a-z]+_[0-9a-z]{5}$/);
  });

  it('adds, updates, hides and removes stickers, dropping the key with the last one', () => {
    const clip = { id: 'title', text: '字' };
    const one = addSticker(clip, sticker);
    const two = addSticker(one, { ...sticker, id: 'cs_2' });
    expect(stickersOf(two).map((entry) => entry.id)).toEqual(['cs_1', 'cs_2']);
    const hidden = updateSticker(two, 'cs_2', { hidden: true, xPercent: 1 });
    expect(visibleStickers(stickersOf(hidden)).map((entry) => entry.id)).toEqual(['cs_1']);
    expect(stickersOf(hidden)[1]).toMatchObject({ id: 'cs_2', xPercent: 1, hidden: true });
    expect(updateSticker(two, 'nope', { xPercent: 3 })).toBe(two);
    const left = removeSticker(removeSticker(two, 'cs_1'), 'cs_2');
    expect(left).toEqual({ id: 'title', text: '字' });
  });
});
