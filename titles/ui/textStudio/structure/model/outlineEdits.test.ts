import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { normalizeGraphicLayers } from '../../../../../pages/ui/textCards/graphicLayers.ts';
import { effectVisibility } from '../../../../../pages/ui/textPaint/effectVisibility.ts';
import { orderedPaintKeys } from '../../../../../pages/ui/textPaint/paintOrder.ts';
import {
  addFromMenu,
  deleteLayer,
  dropPaintLayer,
  dropSurface,
  paintDropIndex,
  removeLookEntry,
  reorderedPaintKeys,
  surfaceDropChange,
  toggleEye,
  type SurfaceKey,
} from './outlineEdits.ts';
import type { StudioNode } from './outlineNode.ts';
import { initialCollapsed, outlineLayout, rowMarks } from './outlineRows.ts';

const stroke = (id: string, order: number) => ({ id, enabled: true, color: '#000000', width: 8, opacity: 1, order });

function card(extra: Partial<Clip> = {}, style: Record<string, unknown> = {}): Clip {
  return {
    id: 'card',
    assetId: 'text',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    text: '好耶',
    textStyle: {
      strokes: [stroke('outer', 1), stroke('inner', 0)],
      bevel: { enabled: true, target: 'fill' },
      lighting: { enabled: true, onFace: true, onBorder: false, onSides: false, anchor: 'fill' },
      ...style,
    },
    advancedText: { extrusionEnabled: true, extrusionDepth: 12 },
    ...extra,
  } as Clip;
}

const style = (clip: Clip) => normalizeTextStyle(clip.textStyle);
const MAIN = { kind: 'main' } as const;

describe('paint-layer drops', () => {
  const keys = ['fill', 'stroke:inner', 'stroke:outer', 'extrusion'];

  it.each([
    { name: 'released at its own index', key: 'stroke:inner', index: 1, want: undefined },
    { name: 'released just below itself', key: 'stroke:inner', index: 2, want: undefined },
    { name: 'moved to the top', key: 'stroke:outer', index: 0, want: ['stroke:outer', 'fill', 'stroke:inner', 'extrusion'] },
    { name: 'moved past the last row', key: 'fill', index: 4, want: ['stroke:inner', 'stroke:outer', 'extrusion', 'fill'] },
    { name: 'moved down by two', key: 'stroke:inner', index: 3, want: ['fill', 'stroke:outer', 'stroke:inner', 'extrusion'] },
    { name: 'a key outside the group', key: 'glow', index: 0, want: undefined },
  ])('$name', ({ key, index, want }) => {
    expect(reorderedPaintKeys(keys, key, index)).toEqual(want);
  });

  it('counts the rows whose middle lies above the pointer', () => {
    expect(paintDropIndex([10, 30, 50], 5)).toBe(0);
    expect(paintDropIndex([10, 30, 50], 31)).toBe(2);
    expect(paintDropIndex([10, 30, 50], 90)).toBe(3);
  });

  it('writes the moved list as the paint order of that object only', () => {
    const before = card();
    const group = orderedPaintKeys(style(before)).filter((key) => key !== 'glow' && !key.startsWith('shadow:'));
    expect(dropPaintLayer(before, MAIN, group, group[1], 1)).toBe(before);
    const moved = dropPaintLayer(before, MAIN, group, 'extrusion', 0);
    expect(style(moved).paintOrder?.[0]).toBe('extrusion');
    expect(orderedPaintKeys(style(moved))[0]).toBe('extrusion');
  });
});

describe('surface drops', () => {
  const base = normalizeTextStyle(card().textStyle);

  it.each<{ name: string; surface: SurfaceKey; host: string; want: Record<string, unknown> | undefined }>([
    { name: 'a bevel on the extrusion', surface: 'bevel', host: 'extrusion', want: { bevel: expect.objectContaining({ target: 'extrusion', enabled: true }) } },
    { name: 'an inner shadow on a stroke', surface: 'innerShadow', host: 'stroke:outer', want: { innerShadow: expect.objectContaining({ target: 'stroke:outer' }) } },
    {
      name: 'lighting on a stroke',
      surface: 'lighting',
      host: 'stroke:inner',
      want: { lighting: expect.objectContaining({ onBorder: true, onFace: true, anchor: 'stroke:inner' }) },
    },
    { name: 'lighting on the extrusion', surface: 'lighting', host: 'extrusion', want: { lighting: expect.objectContaining({ onSides: true, anchor: 'extrusion' }) } },
    { name: 'a bevel where it already lies', surface: 'bevel', host: 'fill', want: undefined },
    { name: 'lighting already on its anchor', surface: 'lighting', host: 'fill', want: undefined },
    { name: 'a stroke the style does not have', surface: 'bevel', host: 'stroke:gone', want: undefined },
    { name: 'a host that cannot carry surfaces', surface: 'bevel', host: 'glow', want: undefined },
  ])('$name', ({ surface, host, want }) => {
    expect(surfaceDropChange(base, surface, host)).toEqual(want);
  });

  it('hangs the bevel on the extrusion in the card', () => {
    expect(style(dropSurface(card(), MAIN, 'bevel', 'extrusion')).bevel?.target).toBe('extrusion');
  });

  it('edits the style of an extra layer, not the main text', () => {
    const withLayer = card({
      textGraphicLayers: [{ id: 'star', name: '星', enabled: true, contentSource: 'custom', text: '★', style: { strokes: [stroke('s1', 0)] }, editableDomains: [] }],
    });
    const next = dropSurface(withLayer, { kind: 'layer', layerId: 'star' }, 'lighting', 'stroke:s1');
    const layer = normalizeGraphicLayers(next.textGraphicLayers, next.textStyle)![0];
    expect(layer.style.lighting).toMatchObject({ onBorder: true, anchor: 'stroke:s1' });
    expect(style(next).lighting).toEqual(style(withLayer).lighting);
  });
});

describe('eyes', () => {
  const enterNode: StudioNode = { id: 'main/motion/enter', kind: 'enter', label: '入場', eye: 'part', part: 'enter', used: true, visible: true, target: MAIN };

  it('hiding the enter part keeps it used, marked hidden, and its animation kept', () => {
    const before = card({ enterAnimation: { enabled: true, type: 'pop', duration: 0.5 } });
    const hidden = toggleEye(before, enterNode);
    expect(effectVisibility(hidden, 'enter')).toEqual({ used: true, visible: false });
    expect(hidden.enterAnimation).toMatchObject({ enabled: false, type: 'pop' });
    expect(rowMarks({ ...enterNode, visible: false })).toMatchObject({ hidden: true, unused: false });
    const shown = toggleEye(hidden, { ...enterNode, visible: false });
    expect(effectVisibility(shown, 'enter')).toEqual({ used: true, visible: true });
    expect(style(shown).hiddenEffects ?? []).not.toContain('motion:enter');
  });

  it('switches layers, stickers, decorations and the matte by their own flags', () => {
    const before = card(
      {
        textGraphicLayers: [{ id: 'l1', name: '層', enabled: true, contentSource: 'clip', style: {}, editableDomains: [] }],
        textCardStickers: [
          {
            id: 's1',
            objectKey: 'k',
            name: '貼',
            path: '/a.png',
            mediaType: 'image',
            width: 10,
            height: 10,
            loop: false,
            xPercent: 50,
            yPercent: 50,
            scale: 1,
            rotation: 0,
            opacity: 1,
          },
        ],
        trackMatte: { sourceClipId: 'm', enabled: true, channel: 'alpha' },
      },
      { decorations: [{ version: 1, id: 'd1', kind: 'arrow', enabled: true }] },
    );
    const layerOff = toggleEye(before, { id: 'layer:l1', kind: 'object', label: '層', target: { kind: 'layer', layerId: 'l1' }, layerEnabled: true });
    expect(normalizeGraphicLayers(layerOff.textGraphicLayers, layerOff.textStyle)![0].enabled).toBe(false);
    const stickerOff = toggleEye(before, { id: 'sticker:s1', kind: 'sticker-item', label: '貼', eye: 'sticker', stickerId: 's1', visible: true });
    expect((stickerOff.textCardStickers as { hidden?: boolean }[])[0].hidden).toBe(true);
    const decorationOff = toggleEye(before, { id: 'decoration:d1', kind: 'decoration-item', label: '箭頭', eye: 'decoration', decorationId: 'd1', visible: true });
    expect(style(decorationOff).decorations?.[0].enabled).toBe(false);
    const matteOff = toggleEye(before, { id: 'main/matte', kind: 'matte', label: '軌道遮罩', eye: 'matte', used: true, visible: true });
    expect(matteOff.trackMatte?.enabled).toBe(false);
  });

  it('hides and shows a look entry through the effect stack', () => {
    const node: StudioNode = { id: 'main/look/stroke:outer', kind: 'look-item', label: '字邊', styleKey: 'stroke:outer', canHide: true, visible: true, target: MAIN };
    const hidden = toggleEye(card(), node);
    expect(style(hidden).strokes.find((entry) => entry.id === 'outer')?.enabled).toBe(false);
    expect(style(hidden).hiddenEffects).toContain('stroke:outer');
  });
});

describe('row menus and the add menu', () => {
  it('removing an effect selects the object look; deleting a layer selects the main font', () => {
    const withLayer = card({
      textGraphicLayers: [{ id: 'l1', name: '層', enabled: true, contentSource: 'clip', style: { glow: { enabled: true } }, editableDomains: [] }],
    });
    const removed = removeLookEntry(withLayer, {
      id: 'layer:l1/look/glow',
      kind: 'look-item',
      label: '字暈光',
      styleKey: 'glow',
      canRemove: true,
      target: { kind: 'layer', layerId: 'l1' },
    });
    expect(removed.section).toBe('layer:l1/look');
    expect(normalizeGraphicLayers(removed.card.textGraphicLayers, removed.card.textStyle)![0].style.glow.enabled).toBe(false);
    const deleted = deleteLayer(withLayer, { id: 'layer:l1', kind: 'object', label: '層', target: { kind: 'layer', layerId: 'l1' } });
    expect(deleted).toEqual({ card: expect.not.objectContaining({ textGraphicLayers: expect.anything() }), section: 'main/font' });
  });

  it('adds a layer and selects its font; the frame switches the box on', () => {
    const added = addFromMenu(card(), 'layer');
    const layers = normalizeGraphicLayers(added.card.textGraphicLayers, added.card.textStyle)!;
    expect(added.section).toBe(`layer:${layers[0].id}/font`);
    const framed = addFromMenu(card({}, { backgroundBox: { enabled: false }, hiddenEffects: ['backgroundBox'] }), 'frame');
    expect(framed.section).toBe('main/frame');
    expect(style(framed.card).backgroundBox.enabled).toBe(true);
    expect(style(framed.card).hiddenEffects ?? []).not.toContain('backgroundBox');
    expect(addFromMenu(card(), 'sticker').section).toBe('stickers');
  });
});

describe('outline rows', () => {
  const nodes: StudioNode[] = [
    { id: 'main', kind: 'object', label: '好耶', target: MAIN, children: [{ id: 'main/font', kind: 'font', label: '字型與文字', target: MAIN }] },
    {
      id: 'layer:l1',
      kind: 'object',
      label: '層',
      target: { kind: 'layer', layerId: 'l1' },
      children: [{ id: 'layer:l1/font', kind: 'font', label: '字型與文字' }],
    },
    { id: 'main/matte', kind: 'matte', label: '軌道遮罩', used: false },
    { id: 'decorations', kind: 'decorations', label: '指示與反應', children: [{ id: 'decoration:d1', kind: 'decoration-item', label: '箭頭' }] },
    { id: 'stickers', kind: 'stickers', label: '貼紙', children: [{ id: 'sticker:s1', kind: 'sticker-item', label: '貼' }] },
    { id: 'library/save-style', kind: 'save-style', label: '存成樣式' },
    { id: 'library/save', kind: 'save-object', label: '存成字卡' },
  ];

  it('starts with the layers collapsed and lists decorations and stickers without their groups', () => {
    const layout = outlineLayout(nodes, initialCollapsed(nodes));
    expect(layout.rows.map((row) => [row.node.id, row.depth])).toEqual([
      ['main', 0],
      ['main/font', 1],
      ['layer:l1', 0],
      ['decoration:d1', 0],
      ['sticker:s1', 0],
    ]);
    expect(layout.rows[2]).toMatchObject({ hasChildren: true, collapsed: true });
    expect(layout.matte.map((row) => row.node.id)).toEqual(['main/matte']);
    expect(layout.saves.map((node) => node.id)).toEqual(['library/save-style', 'library/save']);
  });
});
