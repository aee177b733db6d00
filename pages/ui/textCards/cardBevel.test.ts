import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { toMarkup, walk, type PaintElement } from '../textPaint/markup.ts';
import { textOverlayElement, type GpuPaths } from './textCardRenderer.ts';

// The bevel and the perspective side as a card lays them out: which drawing is chosen, where it
// lies in the stack and what the drawing after layout is handed.

const NO_GPU: GpuPaths = { profileBevel: false, extrusion: false };
const ALL_GPU: GpuPaths = { profileBevel: true, extrusion: true };

function card(style: Record<string, unknown>, gpu: GpuPaths, clipExtra: Record<string, unknown> = {}): PaintElement {
  const clip = {
    id: 'clip_1',
    assetId: '',
    trackId: 'v2',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: 't',
    text: 'ab',
    ...clipExtra,
  } as unknown as Clip;
  return textOverlayElement({
    canvasSize: { width: 1920, height: 1080 },
    clip,
    fps: 30,
    playheadFrame: 10,
    previewScale: 0.5,
    style: { color: '#ffd758', shadows: [], strokes: [{ id: 's1', enabled: true, color: '#000000', width: 4, opacity: 1, order: 0 }], ...style },
    text: 'ab',
    gpu,
  });
}

const find = (root: PaintElement, test: (node: PaintElement) => boolean) => [...walk(root)].find(test);
const byKey = (root: PaintElement, key: string) => find(root, (node) => node.key === key);
const zIndex = (node: PaintElement | undefined) => Number(node?.style?.['z-index']);

describe('the bevel of a card', () => {
  const profile = { enabled: true, engine: 'profile', profile: 'chamfer', width: 8, depth: 4, opacity: 0.6, target: 'stroke:s1' };

  it('draws the offset-stroke surface filter on its host layer where the GPU path is missing, lengths at the preview scale', () => {
    const root = card({ bevel: { ...profile, angle: 0, technique: 'chisel', size: 2 } }, NO_GPU);
    const group = byKey(root, 'surface-bevel')!;
    expect(group.attrs?.['data-surface-target']).toBe('stroke:s1');
    expect(zIndex(group)).toBe(zIndex(byKey(root, 'stroke:s1')) + 1);
    const id = /url\(#([^)]+)\)/.exec(String(group.style?.filter))![1];
    const filter = find(root, (node) => node.tag === 'filter' && node.attrs?.id === id)!;
    // Inner style, light from the right: the highlight part moves left by width × scale, blurred by soften × scale.
    const offsets = [...walk(filter)].filter((node) => node.tag === 'feOffset').map((node) => [node.attrs?.dx, node.attrs?.dy]);
    expect(offsets).toEqual([
      ['-4', '0'],
      ['4', '0'],
    ]);
    expect([...walk(filter)].find((node) => node.tag === 'feGaussianBlur')?.attrs?.stdDeviation).toBe('0.5');
  });

  it('computes a profile bevel on the GPU from an unseen copy of its host, with its parameters for the drawing after layout', () => {
    const root = card({ bevel: profile }, ALL_GPU);
    const group = byKey(root, 'surface-bevel')!;
    const clone = find(group, (node) => node.attrs?.['data-surface-clone'] !== undefined)!;
    expect(clone.style?.opacity).toBe(0);
    expect(clone.children?.[0]).toMatchObject({ attrs: { 'data-text-stroke-id': 's1' } });
    // The mask is read from the character pieces, so every character carries its offset.
    expect([...walk(clone)].filter((node) => node.attrs?.['data-text-offset'] !== undefined).map((node) => node.attrs?.['data-text-offset'])).toEqual([0, 1]);
    const canvas = find(group, (node) => node.tag === 'canvas')!;
    expect(canvas.attrs?.class).toBe('subtitle-text-profile-bevel');
    expect(canvas.attrs?.['data-bevel-width']).toBe('4');
    const params = JSON.parse(String(canvas.attrs?.['data-bevel-params']));
    expect(params.profile).toHaveLength(65);
    expect(params.profile[32]).toBe(0.5);
    expect(toMarkup(root)).toContain('data-bevel-params="{&quot;profile&quot;');
  });

  it('is lit by the title lighting instead of drawn as a surface when the light reaches it', () => {
    const lighting = { enabled: true, onFace: false, onBorder: false, onSides: false, onBevel: true };
    const root = card({ bevel: profile, lighting }, ALL_GPU);
    expect(byKey(root, 'surface-bevel')).toBeUndefined();
    const lit = byKey(root, 'light-bevel')!;
    expect(zIndex(lit)).toBe(zIndex(byKey(root, 'stroke:s1')) + 1);
    expect(lit.style?.opacity).toBe(0.6);
    expect(String(lit.style?.filter)).toMatch(/^url\(#tlight-/);
    // Without the light on the bevel, it is a surface again; a switched-off bevel draws nothing.
    expect(byKey(card({ bevel: profile, lighting: { ...lighting, onBevel: false, onFace: true } }, ALL_GPU), 'surface-bevel')).toBeDefined();
    expect([...walk(card({ bevel: { ...profile, enabled: false } }, ALL_GPU))].some((node) => node.key?.includes('bevel'))).toBe(false);
  });
});

describe('the perspective side of a card', () => {
  const advancedText = {
    extrusionEnabled: true,
    extrusionMode: 'perspective',
    extrusionPerspectiveDepth: 600,
    extrusionVanishY: 20,
    extrusionColors: ['#E3A135', '#65371A'],
  };

  it('is ray-marched on the GPU from an unseen copy of the text where WebGL 2 is offered', () => {
    const root = card({}, ALL_GPU, { advancedText });
    const side = byKey(root, 'ordered-extrusion')!;
    const shape = find(side, (node) => node.attrs?.['data-extrusion-shape'] !== undefined)!;
    expect(shape.style?.opacity).toBe(0);
    const canvas = find(side, (node) => node.tag === 'canvas')!;
    expect(canvas.attrs?.['data-mask-image']).toBe('');
    expect(JSON.parse(String(canvas.attrs?.['data-extrusion']))).toEqual({
      camera: 1920 * 1.39 * 0.5,
      depth: 300,
      vanishX: 0.5,
      vanishY: 0.2,
      stops: [
        { color: '#E3A135', position: 0 },
        { color: '#65371A', position: 100 },
      ],
      color: '#E3A135',
      lutKey: '#E3A135@0,#65371A@100',
    });
    expect(find(side, (node) => node.attrs?.['data-mask-transform'] !== undefined)).toBeUndefined();
  });

  it('is drawn as scaled copies without WebGL 2', () => {
    const side = byKey(card({}, NO_GPU, { advancedText }), 'ordered-extrusion')!;
    expect(find(side, (node) => node.tag === 'canvas')).toBeUndefined();
    expect([...walk(side)].filter((node) => node.attrs?.['data-mask-transform'] !== undefined).length).toBeGreaterThanOrEqual(2);
  });
});

describe('the corner pin of a card', () => {
  it('warps the whole text plane from the source corners to the destination corners over the shown canvas', () => {
    const quad = (dx: number) => ({
      topLeft: { xPercent: 10 + dx, yPercent: 10 },
      topRight: { xPercent: 90 + dx, yPercent: 10 },
      bottomRight: { xPercent: 90 + dx, yPercent: 90 },
      bottomLeft: { xPercent: 10 + dx, yPercent: 90 },
    });
    const clip = { id: 'clip_1', assetId: '', trackId: 'v2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 't', text: 'ab' } as unknown as Clip;
    const props = { canvasSize: { width: 1920, height: 1080 }, clip, fps: 30, playheadFrame: 0, previewScale: 0.5, style: {}, text: 'ab', gpu: NO_GPU };
    const plane = (root: PaintElement) => find(root, (node) => node.attrs?.class === 'subtitle-perspective-plane')!;
    const pinned = plane(textOverlayElement({ ...props, perspectiveTransform: { source: quad(0), destination: quad(10) } }));
    // 10 % of the 960 shown pixels to the right.
    expect(pinned.style?.transform).toBe('matrix3d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 96, 0, 0, 1)');
    expect(pinned.style?.['transform-origin']).toBe('0 0');
    expect(plane(textOverlayElement(props)).style?.transform).toBeUndefined();
  });
});
