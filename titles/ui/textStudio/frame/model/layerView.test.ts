import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { cardLayers, layerStudioClip, writeLayerStudioClip } from './layerView.ts';

const card = {
  id: 'c1',
  assetId: 'a1',
  trackId: 'v2',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 60,
  label: '卡',
  text: '主文字內容',
  source: 'user',
  textStyle: { fontSize: 80 },
  textRuns: [{ startOffset: 0, endOffset: 1, style: { color: '#ff0000' } }],
  dynamicCaption: { mode: 'karaoke' },
  enterAnimation: { enabled: true, type: 'fadeIn', duration: 0.4 },
  textGraphicLayers: [
    { id: 'follow', name: '跟隨', contentSource: 'clip', style: { fontSize: 30 } },
    { id: 'own', name: '自己', contentSource: 'custom', text: '小字', motionMode: 'independent', enterAnimation: { enabled: true, type: 'popIn', duration: 0.3 } },
  ],
} as unknown as Clip;

describe('layer clip view', () => {
  it('shows a layer as a clip without the card-only parts', () => {
    const view = layerStudioClip(card, 'follow')!;
    expect(view).toMatchObject({ id: 'c1::studio-layer::follow', text: '主文字內容', label: '主文字內容' });
    expect(view.textStyle?.fontSize).toBe(30);
    for (const key of ['textGraphicLayers', 'textRuns', 'dynamicCaption', 'enterAnimation']) expect(view).not.toHaveProperty(key);
    const own = layerStudioClip(card, 'own')!;
    expect(own.text).toBe('小字');
    expect(own.enterAnimation).toMatchObject({ type: 'popIn' });
    expect(layerStudioClip(card, 'missing')).toBeUndefined();
  });

  it('writes the style back and makes a layer whose text was edited a custom-text layer', () => {
    const view = layerStudioClip(card, 'follow')!;
    const next = writeLayerStudioClip(card, { ...view, text: '新字', textStyle: { ...view.textStyle!, fontSize: 44 } });
    const layer = cardLayers(next).find((entry) => entry.id === 'follow')!;
    expect(layer).toMatchObject({ contentSource: 'custom', text: '新字' });
    expect(layer.style.fontSize).toBe(44);
    // The card itself keeps its text and runs.
    expect(next.text).toBe('主文字內容');
    expect(next.textRuns).toBe(card.textRuns);
  });

  it('keeps a following layer following while its text stays the same, and its motion the card’s', () => {
    const view = layerStudioClip(card, 'follow')!;
    const next = writeLayerStudioClip(card, { ...view, enterAnimation: { enabled: true, type: 'popIn', duration: 1 } } as Clip);
    const layer = cardLayers(next).find((entry) => entry.id === 'follow')!;
    expect(layer.contentSource).toBe('clip');
    expect(layer.motionMode).toBeUndefined();
    expect(layer.enterAnimation).toBeUndefined();
  });

  it('carries an independent layer’s animations back, and ignores clips of other cards', () => {
    const view = layerStudioClip(card, 'own')!;
    const next = writeLayerStudioClip(card, { ...view, exitAnimation: { enabled: true, type: 'fadeOut', duration: 0.8 } } as Clip);
    expect(cardLayers(next).find((entry) => entry.id === 'own')?.exitAnimation).toMatchObject({ enabled: true, duration: 0.8 });
    expect(writeLayerStudioClip(card, { ...view, id: 'other::studio-layer::own' })).toBe(card);
  });
});
