import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { rotateByDrag, scaleByDrag, snapToGuides, textCanvasRect } from './canvasGeometry.ts';
import { backgroundBoxCss, colorTextWithOpacity, glowLayers, glowPasses, isVisibleBackground } from './cardPaint.ts';
import { addGraphicLayer, applyStyleGroups, expandGraphicLayers, normalizeGraphicLayers, removeGraphicLayer, setLayerMotionMode } from './graphicLayers.ts';

const clip = (extra: Record<string, unknown> = {}): Clip =>
  ({
    id: 'clip_1',
    assetId: '',
    trackId: 'v2',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: '標題',
    source: 'generated',
    text: '主標題',
    ...extra,
  }) as unknown as Clip;

describe('graphic layers', () => {
  it('makes repeated ids unique and keeps the first seven', () => {
    const layers = normalizeGraphicLayers([{ id: 'a' }, { id: 'a' }, { id: ' b c! ' }, {}], {})!;
    expect(layers.map((layer) => layer.id)).toEqual(['a', 'a_2', 'b-c', 'layer_4']);
    expect(layers[3].name).toBe('文字層 5');
    expect(
      normalizeGraphicLayers(
        Array.from({ length: 9 }, () => ({})),
        {},
      ),
    ).toHaveLength(7);
    expect(normalizeGraphicLayers([], {})).toBeUndefined();
  });

  it('adds up to seven layers and refuses the eighth', () => {
    let current = clip({ textStyle: normalizeTextStyle({ fontSize: 100, yPercent: 80 }) });
    current = addGraphicLayer(current);
    const first = (current.textGraphicLayers as { text: string; style: { fontSize: number; yPercent: number; color: string } }[])[0];
    expect(first).toMatchObject({ text: '補充文字', style: { fontSize: 42, yPercent: 67, color: '#8FE8D5' } });
    for (let n = 0; n < 6; n += 1) current = addGraphicLayer(current);
    expect(current.textGraphicLayers).toHaveLength(7);
    expect(addGraphicLayer(current)).toBe(current);
    const emptied = removeGraphicLayer(addGraphicLayer(clip()), 'layer_1');
    expect('textGraphicLayers' in emptied).toBe(false);
  });

  it('expands layers into clips of their own: the clip first, chunks only for clip-sourced layers', () => {
    const chunks = [{ id: 'c1', startOffset: 0, endOffset: 1 }];
    const parent = clip({
      textChunks: chunks,
      textRuns: [{ startOffset: 0, endOffset: 1, style: { color: '#ff0000' } }],
      transform: { rotation: 10 },
      textGraphicLayers: [
        { id: 'same', contentSource: 'clip', rotation: 5 },
        { id: 'own', text: '副標', enabled: true },
        { id: 'off', enabled: false },
      ],
    });
    const [base, same, own] = expandGraphicLayers(parent);
    expect(expandGraphicLayers(parent)).toHaveLength(3);
    expect('textGraphicLayers' in base).toBe(false);
    expect(same).toMatchObject({ id: 'clip_1::text-layer::same', text: '主標題', textChunks: chunks, transform: { rotation: 15, scale: 1 } });
    expect(own).toMatchObject({ id: 'clip_1::text-layer::own', text: '副標', label: '標題 · 文字層 3' });
    expect(own.textChunks).toBeUndefined();
    expect(own.textRuns).toBeUndefined();
  });

  it('copies the clip motion into an independent layer and drops it again on follow', () => {
    const enterAnimation = { enabled: true, type: 'fadeIn', duration: 0.5 };
    const parent = clip({ enterAnimation, textGraphicLayers: [{ id: 'a' }] });
    const independent = setLayerMotionMode(parent, 'a', 'independent');
    expect((independent.textGraphicLayers as { enterAnimation: { type: string } }[])[0].enterAnimation.type).toBe('fadeIn');
    expect(setLayerMotionMode(independent, 'a', 'independent')).toBe(independent);
    expect((setLayerMotionMode(independent, 'a', 'follow').textGraphicLayers as object[])[0]).not.toHaveProperty('motionMode');
  });

  it('copies exactly the keys of the chosen groups', () => {
    const source = { shadows: [1], shadow: { enabled: true }, color: '#fff', backgroundBox: { enabled: true }, backgroundColor: 'red' };
    expect(applyStyleGroups({ color: '#000' }, source, ['shadow'])).toEqual({ color: '#000', shadows: [1], shadow: { enabled: true } });
    expect(applyStyleGroups({}, source, ['backgroundBox'])).toEqual({ backgroundBox: { enabled: true }, backgroundColor: 'red' });
  });
});

describe('card paint', () => {
  it.each([
    ['#abc', 0.5, '#aabbcc80'],
    ['rgb(1, 2, 3)', 2, 'rgba(1, 2, 3, 1)'],
    ['red', 0.5, 'red'],
  ])('colour %s at opacity %d is %s', (color, opacity, want) => {
    expect(colorTextWithOpacity(color, opacity)).toBe(want);
  });

  it.each([
    [2.5, [1, 1, 0.5]],
    [0, []],
    [7, [1, 1, 1]],
    [Number.NaN, [1]],
  ])('glow intensity %d gives passes %j', (intensity, passes) => {
    expect(glowPasses(intensity)).toEqual(passes);
  });

  it('spreads a two-colour glow over four samples per pass', () => {
    const layers = glowLayers({ enabled: true, color: '#ffffff', colors: ['#000000', '#ffffff'], opacity: 0.8, blur: 20, intensity: 1.5 });
    expect(layers).toHaveLength(8);
    expect(layers[0]).toEqual({ color: '#000000', opacity: 0.8, blur: 5 });
    expect(layers[7]).toEqual({ color: '#FFFFFF', opacity: 0.4, blur: 20 });
  });

  it.each([
    ['transparent', false],
    ['rgba(0, 0, 0, 0)', false],
    ['rgba(0 0 0 / 0%)', false],
    ['#11223300', false],
    ['rgba(0, 0, 0, 0.5)', true],
    ['#112233', true],
  ])('background %s visible: %s', (color, visible) => {
    expect(isVisibleBackground(color)).toBe(visible);
  });

  it('rounds a thought bubble and gives a full-width box its width', () => {
    const box = normalizeTextStyle({ backgroundBox: { enabled: true, color: '#000000', opacity: 0.5, widthMode: 'full', borderWidth: 2 } }).backgroundBox;
    expect(backgroundBoxCss(box, { enabled: true, shape: 'thought' })).toMatchObject({ 'border-radius': '50%', width: '100%', border: '2px solid #00000080' });
  });
});

describe('canvas geometry', () => {
  it('snaps a rotation near a right angle and in 15° steps with the modifier', () => {
    // Dragging from 3 o'clock sweeps the pointer around the centre at (0, 0).
    const sweep = (degrees: number, snapStep = false) =>
      rotateByDrag(0, 0, 0, 100, 0, 100 * Math.cos((degrees * Math.PI) / 180), 100 * Math.sin((degrees * Math.PI) / 180), { snapStep });
    expect(sweep(88)).toBe(90);
    expect(sweep(84)).toBe(84);
    expect(sweep(22, true)).toBe(15);
  });

  it('doubles the scale at twice the distance and stays within its limits', () => {
    expect(scaleByDrag(1, 0, 0, 10, 0, 20, 0)).toBe(2);
    expect(scaleByDrag(5, 0, 0, 10, 0, 100, 0)).toBe(10);
    expect(scaleByDrag(1, 0, 0, 0, 0, 0, 0)).toBe(0.05);
  });

  it('snaps a left edge 10 px from the left third but not one 15 px away', () => {
    const third = 1920 * 0.333333;
    const near = snapToGuides(third + 10 + 100, 200, 200, 100, 1920, 1080, 0, 0);
    expect(near?.snapXPercent).toBe(33.3333);
    expect(near?.snapYPercent).toBeUndefined();
    expect(snapToGuides(third + 15 + 100, 200, 200, 100, 1920, 1080, 0, 0)).toBeUndefined();
  });

  it('estimates a title box from its characters', () => {
    const rect = textCanvasRect('中文ab', { fontSize: 100, xPercent: 50, yPercent: 50 }, { scale: 2 }, 1000, 1000);
    expect(rect.width).toBeCloseTo((200 + 110) * 2);
    expect(rect.height).toBeCloseTo(118 * 2);
    expect(rect.x + rect.width / 2).toBeCloseTo(500);
  });
});
