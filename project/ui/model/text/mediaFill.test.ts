import { describe, expect, it } from 'vitest';
import {
  copyTextMatte,
  defaultTextMatte,
  mediaFillAssets,
  mediaFillStatus,
  normalizeMediaFill,
  normalizeTextMatte,
  switchMatteKind,
  type TextMattePen,
} from './mediaFill.ts';

const assets = [
  { id: 'video', type: 'video' },
  { id: 'picture', type: 'image' },
  { id: 'solid', type: 'generated', generatedKind: 'image', solidColor: '#000000' },
  { id: 'generated', type: 'generated', generatedKind: 'image' },
  { id: 'song', type: 'audio' },
];

describe('media fill', () => {
  it('reads a fill and leaves a blank asset id out', () => {
    expect(normalizeMediaFill({ enabled: true, assetId: '  ', fit: 'stretch', offsetXPercent: 'x', offsetYPercent: -300, loop: null })).toEqual({
      enabled: true,
      fit: 'cover',
      offsetXPercent: 0,
      offsetYPercent: -100,
      loop: true,
      matte: { kind: 'text', channel: 'alpha', inverted: false, opacity: 1, maskOnlyFill: true },
    });
    expect(normalizeMediaFill(0)).toBeUndefined();
  });

  it('offers images, videos and generated pictures that are not solids', () => {
    expect(mediaFillAssets(assets).map((asset) => asset.id)).toEqual(['video', 'picture', 'generated']);
  });

  it.each([
    ['no fill', undefined, '關閉'],
    ['a disabled fill', { enabled: false, assetId: 'video' }, '關閉'],
    ['no asset', { enabled: true, assetId: '   ' }, '請選素材'],
    ['an asset that cannot fill', { enabled: true, assetId: 'song' }, '素材離線'],
    ['a picture in the text', { enabled: true, assetId: 'picture' }, '圖片填字'],
    ['a video through an inverted ellipse', { enabled: true, assetId: 'video', matte: { kind: 'shape', shape: 'ellipse', inverted: true } }, '影片 · 橢圓遮罩 · 反相'],
    ['a video through a pen path', { enabled: true, assetId: 'video', matte: { kind: 'pen' } }, '影片 · 鋼筆遮罩'],
  ])('status with %s', (_name, fill, status) => {
    expect(mediaFillStatus(normalizeMediaFill(fill), assets)).toBe(status);
  });
});

describe('text matte', () => {
  it.each([
    ['width 2', { kind: 'shape', widthPercent: 2 }, { widthPercent: 5 }],
    ['rotation 270', { kind: 'shape', rotation: 270 }, { rotation: 180 }],
    ['opacity null', { kind: 'shape', opacity: null }, { opacity: 0 }],
    ['an unknown shape', { kind: 'shape', shape: 'star' }, { shape: 'rectangle' }],
    ['maskOnlyFill given as 0', { maskOnlyFill: 0 }, { kind: 'text', maskOnlyFill: false }],
  ])('%s', (_name, input, expected) => {
    expect(normalizeTextMatte(input)).toMatchObject(expected);
  });

  it('reads pen points: at most 64, unique ids, tangents only when given', () => {
    const twoPoints = normalizeTextMatte({ kind: 'pen', closed: true, points: [{}, {}] }) as TextMattePen;
    expect(twoPoints.closed).toBe(false);
    const many = normalizeTextMatte({ kind: 'pen', points: Array.from({ length: 70 }, () => ({})) }) as TextMattePen;
    expect(many.points).toHaveLength(64);
    const repeated = normalizeTextMatte({
      kind: 'pen',
      points: [{ id: 'a', inTangent: null }, { id: 'a', outTangent: { xPercent: 500 } }, { id: ' a ' }],
    }) as TextMattePen;
    expect(repeated.points.map((point) => point.id)).toEqual(['a', 'pen_2_2', 'pen_3_3']);
    expect('inTangent' in repeated.points[0]).toBe(false);
    expect(repeated.points[1].outTangent).toEqual({ xPercent: 100, yPercent: 0 });
  });

  it('switches kinds keeping inversion and opacity, and reuses a matte of the same family', () => {
    const shape = normalizeTextMatte({ kind: 'shape', shape: 'ellipse', xPercent: 10, inverted: true, opacity: 0.5 });
    expect(switchMatteKind('rectangle', shape)).toMatchObject({ kind: 'shape', shape: 'rectangle', xPercent: 10, inverted: true, opacity: 0.5 });
    expect(switchMatteKind('text', shape)).toEqual({ kind: 'text', channel: 'alpha', inverted: true, opacity: 0.5, maskOnlyFill: true });
    const pen = switchMatteKind('pen', shape) as TextMattePen;
    expect(pen.points.map((point) => point.id)).toEqual(['pen_1', 'pen_2', 'pen_3', 'pen_4']);
    expect(pen).toMatchObject({ closed: true, inverted: true, opacity: 0.5 });
  });

  it('copies pen points into new records', () => {
    const pen = defaultTextMatte('pen') as TextMattePen;
    const copy = copyTextMatte(pen) as TextMattePen;
    expect(copy).toEqual(pen);
    expect(copy.points[1]).not.toBe(pen.points[1]);
    expect(copy.points[1].inTangent).not.toBe(pen.points[1].inTangent);
  });
});
