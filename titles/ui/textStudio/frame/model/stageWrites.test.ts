import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { cardLayers } from './layerView.ts';
import { writeLayerTransform, writeMainTransform } from './stageWrites.ts';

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
});
