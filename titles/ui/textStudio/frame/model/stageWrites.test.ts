import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { cardLayers } from './layerView.ts';
import { stickersOf } from '../../../../../project/ui/objectLibrary/index.ts';
import { writeLayerTransform, writeMainTransform, writeStickerTransform } from './stageWrites.ts';

const card = {
  id: 'c1',
  assetId: 'a1',
  trackId: 'v2',
  timelineStartFrame: 100,
  sourceInFrame: 0,
  sourceOutFrame: 60,
  label: '卡',
  text: '主',
  source: 'user',
  transform: { xPercent: 10, yPercent: 0, scale: 2, rotation: 5, opacity: 1 },
  textGraphicLayers: [
    { id: 'l1', name: '層', contentSource: 'custom', text: '小', style: { fontSize: 40, xPercent: 50, yPercent: 60, strokes: [{ id: 's', enabled: true, width: 4 }] } },
  ],
} as unknown as Clip;
const at = { xPercent: 10, yPercent: 0, scale: 2, rotation: 5, opacity: 1 };

describe('stage transform writes', () => {
  it('carries a layer drag into the layer relative to the card', () => {
    const next = writeLayerTransform(card, 'l1', { xPercent: 15, yPercent: -4, scale: 3, rotation: 35 }, at);
    const layer = cardLayers(next)[0];
    expect(layer.style.fontSize).toBe(60);
    expect(layer.style.strokes[0].width).toBe(6);
    expect(layer.style.xPercent).toBeCloseTo(55);
    expect(layer.style.yPercent).toBeCloseTo(56);
    expect(layer.rotation).toBe(30);
    // The card itself does not move.
    expect(next.transform).toEqual(card.transform);
  });

  it('leaves the layer where it is for a patch that changes nothing of it, and unknown layers alone', () => {
    const layer = cardLayers(writeLayerTransform(card, 'l1', { scale: 2 }, at))[0];
    expect(layer.style.fontSize).toBe(40);
    expect(writeLayerTransform(card, 'gone', { xPercent: 1 }, at)).toBe(card);
  });

  it('writes the main text at the frame offset into its keyframes', () => {
    const keyed = {
      ...card,
      motion: [
        { frameOffset: 0, transform: { ...at } },
        { frameOffset: 30, transform: { ...at, xPercent: 40 } },
      ],
    } as unknown as Clip;
    const next = writeMainTransform(keyed, { xPercent: 25 }, 115);
    const key = next.motion?.find((entry) => entry.frameOffset === 15);
    expect(key?.transform?.xPercent).toBe(25);
    expect(writeMainTransform(card, { yPercent: 12 }, 110).transform?.yPercent).toBe(12);
  });

  it('moves a sticker by what the drag changed where it is drawn', () => {
    const withSticker = {
      ...card,
      textCardStickers: [
        { id: 's1', objectKey: 'p/star', name: '星', path: '/s.png', mediaType: 'image', width: 10, height: 10, xPercent: 5, yPercent: -3, scale: 0.5, rotation: 10 },
      ],
    } as unknown as Clip;
    const shown = { xPercent: 20, yPercent: 10, scale: 1, rotation: 15, opacity: 1 };
    const [sticker] = stickersOf(writeStickerTransform(withSticker, 's1', { xPercent: 25, yPercent: 4, scale: 2, rotation: 45 }, shown));
    expect(sticker).toMatchObject({ xPercent: 10, yPercent: -9, scale: 1, rotation: 40 });
    expect(writeStickerTransform(withSticker, 'gone', { xPercent: 1 }, shown)).toBe(withSticker);
  });
});
