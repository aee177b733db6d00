import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import { buildStudioTree, resolveStudioSection } from '../../model/studioTree.ts';
import { optionsHeading } from './StudioOptionsPanel.tsx';

const card = {
  id: 'c1',
  assetId: 'a',
  trackId: 'v1',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: 'c1',
  text: '早安',
  source: 'user',
  textGraphicLayers: [{ id: 'l1', name: '副標', contentSource: 'custom', text: '晚安' }],
  textCardStickers: [{ id: 's1', objectKey: 'p/star', name: '星星', path: '/s.png', mediaType: 'image', width: 8, height: 8 }],
} as unknown as Clip;

describe('options heading', () => {
  const tree = buildStudioTree(card);
  it.each([
    ['main', '早安 › 字型與文字'],
    ['main/motion/enter', '早安 › 入場'],
    ['layer:l1', '副標 › 字型與文字'],
    ['layer:l1/position', '副標 › 位置'],
    ['library/motion', '動作庫'],
    ['stickers', '貼紙'],
    ['sticker:s1', '貼紙 › 星星'],
    ['library/save', '存成字卡'],
  ])('%s', (section, want) => {
    expect(optionsHeading(tree, resolveStudioSection(tree, section)!)).toBe(want);
  });
});
