import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { buildStudioTree, findStudioNode, resolveStudioSection, type StudioNode } from './studioTree.ts';

const card = (extra: Record<string, unknown> = {}): Clip =>
  ({
    id: 'c1',
    assetId: 'a1',
    trackId: 'v2',
    timelineStartFrame: 30,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label: '標題',
    text: '哈囉世界',
    source: 'user',
    textStyle: { fontSize: 72.4 },
    ...extra,
  }) as Clip;

const withLayer = card({
  textGraphicLayers: [
    { id: 'heart', name: '愛心', contentSource: 'custom', text: '♥♥♥', motionMode: 'independent' },
    { id: 'echo', name: '回音', contentSource: 'clip' },
  ],
});

const ids = (nodes: readonly StudioNode[]) => nodes.map((node) => node.id);

describe('section resolution', () => {
  it.each([
    ['main/motion/enter', 'main/motion/enter', 'enter'],
    ['layer:gone/font', 'main/font', 'font'],
    ['layer:heart/motion/hold', 'layer:heart/motion/hold', 'hold'],
    // A following layer has no slots: its motion node stands for them.
    ['layer:echo/motion/enter', 'layer:echo/motion', 'layer-motion'],
    ['main/look/stroke:nope', 'main/look', 'look'],
    ['library/motion', 'library/motion', 'motion-library'],
    ['nonsense', 'main/font', 'font'],
    ['', 'main/font', 'font'],
  ])('%s selects %s', (section, id, kind) => {
    const node = resolveStudioSection(buildStudioTree(withLayer), section);
    expect(node?.id).toBe(id);
    expect(node?.kind).toBe(kind);
  });
});

describe('structure tree', () => {
  it('lists the main text, each layer, then matte, decorations, stickers and the save entries', () => {
    expect(ids(buildStudioTree(withLayer))).toEqual(['main', 'layer:heart', 'layer:echo', 'main/matte', 'decorations', 'stickers', 'library/save-style', 'library/save']);
  });

  it('starts with a batch node only for two or more selected clips', () => {
    expect(buildStudioTree(card(), { batchCount: 3 })[0]).toMatchObject({ id: 'batch', kind: 'batch', label: '批次調整 3 段', detail: '只套用實際調整的屬性' });
    expect(buildStudioTree(card(), { batchCount: 1 })[0].id).toBe('main');
  });

  it('names the main text and its children', () => {
    const [main] = buildStudioTree(card());
    expect(main).toMatchObject({ label: '哈囉世界', detail: '主文字', icon: 'T' });
    expect(ids(main.children ?? [])).toEqual(['main/font', 'main/look', 'main/frame', 'main/position', 'main/caption-follow', 'main/motion', 'main/sound']);
    expect(findStudioNode([main], 'main/font')?.detail).toBe('72px');
    expect(ids(findStudioNode([main], 'main/motion')?.children ?? [])).toEqual([
      'main/motion/enter',
      'main/motion/hold',
      'main/motion/exit',
      'library/motion',
      'main/motion/more',
    ]);
    expect(buildStudioTree(card({ text: '' }))[0].label).toBe('標題');
    expect(buildStudioTree(card({ text: '', label: '' }))[0].label).toBe('主文字');
  });

  it('describes custom and following layers', () => {
    const tree = buildStudioTree(withLayer);
    const heart = findStudioNode(tree, 'layer:heart')!;
    expect(heart).toMatchObject({ label: '愛心', detail: '♥♥♥', icon: '♥♥', target: { kind: 'layer', layerId: 'heart' } });
    expect(ids(heart.children ?? [])).toEqual(['layer:heart/font', 'layer:heart/look', 'layer:heart/frame', 'layer:heart/position', 'layer:heart/motion']);
    expect(ids(findStudioNode(tree, 'layer:heart/motion')?.children ?? [])).toEqual(['layer:heart/motion/enter', 'layer:heart/motion/hold', 'layer:heart/motion/exit']);
    expect(findStudioNode(tree, 'layer:echo')).toMatchObject({ detail: '同主文字', icon: 'T' });
    expect(findStudioNode(tree, 'layer:echo/motion')).toMatchObject({ kind: 'layer-motion', detail: '跟隨主文字' });
  });

  it.each([
    ['off', {}, '無', false],
    ['by character', { enterAnimation: { enabled: true, type: 'fadeIn', duration: 0.5, unit: 'char' } }, '逐字 ', true],
    ['hidden but kept', { enterAnimation: { enabled: false, type: 'fadeIn', duration: 0.4 }, textStyle: { hiddenEffects: ['motion:enter'] } }, '· 0.40s', true],
  ])('enter detail: %s', (_name, extra, want, used) => {
    const node = findStudioNode(buildStudioTree(card(extra)), 'main/motion/enter')!;
    expect(node.detail).toContain(want);
    expect(node.used).toBe(used);
    if (used) expect(node.detail).toMatch(/ · \d+\.\d\ds$/);
  });

  it('says what the frame, matte, decorations and stickers hold', () => {
    const tree = buildStudioTree(
      card({
        textStyle: {
          backgroundBox: { enabled: true },
          callout: { enabled: true, shape: 'speech', frame: { fit: 'manual' } },
          decorations: [{ id: 'd1', kind: 'speaker', label: '阿明', start: { target: 'frame', anchor: 'tl', x: 0, y: 0 } }],
        },
        trackMatte: { sourceClipId: 'v1clip', enabled: false, channel: 'luma' },
        textCardStickers: [
          {
            id: 's1',
            objectKey: 'pack/star',
            name: '星星',
            path: '/x/star.png',
            mediaType: 'image',
            width: 10,
            height: 10,
            positionLink: { target: 'frame', anchor: 'tr' },
          },
        ],
      }),
    );
    expect(findStudioNode(tree, 'main/frame')).toMatchObject({ detail: '對話 · 固定尺寸', used: true, visible: true });
    expect(findStudioNode(tree, 'main/matte')).toMatchObject({ detail: '用其他片段裁切字卡', used: true, visible: false, eye: 'matte' });
    expect(findStudioNode(tree, 'decoration:d1')).toMatchObject({ label: '阿明', detail: '連結文字／框', eye: 'decoration' });
    expect(findStudioNode(tree, 'stickers')?.detail).toBe('1 個');
    expect(findStudioNode(tree, 'sticker:s1')).toMatchObject({ label: '星星', detail: '連結 → 框錨點', visible: true });
    const plain = buildStudioTree(card());
    expect(findStudioNode(plain, 'main/matte')).toMatchObject({ detail: '沒用（用其他片段裁切字卡）', used: false });
    expect(findStudioNode(plain, 'stickers')?.detail).toBe('從物件資料庫加入');
  });

  it('counts look entries without the background box and ends with the add entry', () => {
    const look = findStudioNode(
      buildStudioTree(card({ textStyle: { strokes: [{ id: 'k1', enabled: true, color: '#000000', width: 4 }], backgroundBox: { enabled: true } } })),
      'main/look',
    )!;
    const children = look.children ?? [];
    expect(children.at(-1)).toMatchObject({ id: 'main/look/+add', kind: 'look-add' });
    expect(children.some((child) => child.id === 'main/look/stroke:k1')).toBe(true);
    const counted = children.filter((child) => child.kind === 'look-item' && child.styleKey !== 'backgroundBox').length;
    expect(look.detail).toBe(`${counted} 項`);
    expect(children.some((child) => child.styleKey === 'backgroundBox')).toBe(true);
  });
});
