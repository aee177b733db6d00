import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { applyCurvesTable, curvesLookupTable, curvesSamples, curvesSignature, curveTables, normalizeCurvesEffect, setClipCurves } from './curves.ts';

const curves = (channels: object, fields: object = {}) => normalizeCurvesEffect({ type: 'curves', enabled: true, channels, ...fields })!;

describe('curves effect', () => {
  it.each([
    {
      name: 'a single point gains both ends',
      points: [{ x: 0.5, y: 0.7 }],
      want: [
        { x: 0, y: 0 },
        { x: 0.5, y: 0.7 },
        { x: 1, y: 1 },
      ],
    },
    {
      name: 'near neighbours keep the later y',
      points: [
        { x: 0.3, y: 0.2 },
        { x: 0.30005, y: 0.6 },
      ],
      want: [
        { x: 0, y: 0 },
        { x: 0.3, y: 0.6 },
        { x: 1, y: 1 },
      ],
    },
    {
      name: 'empty becomes the straight line',
      points: [],
      want: [
        { x: 0, y: 0 },
        { x: 1, y: 1 },
      ],
    },
    {
      name: 'values are clamped and sorted',
      points: [
        { x: 2, y: -1 },
        { x: 'a', y: 0.5 },
      ],
      want: [
        { x: 0, y: 0.5 },
        { x: 1, y: 0 },
      ],
    },
  ])('$name', ({ points, want }) => {
    expect(curves({ rgb: points }).channels.rgb).toEqual(want);
  });

  it('reads a blank id as "curves" and anything but true as off', () => {
    expect(normalizeCurvesEffect({ type: 'curves', id: ' ', enabled: 'yes', channels: {} })).toMatchObject({ id: 'curves', enabled: false });
  });

  it('maps every byte to itself with the default curves', () => {
    const table = curvesLookupTable(curves({}));
    const pixels = Uint8Array.from({ length: 1024 }, (_, index) => index % 256);
    const copy = pixels.slice();
    applyCurvesTable(table, pixels);
    expect(pixels).toEqual(copy);
  });

  it('runs the channel curve before the master and keeps alpha apart', () => {
    const effect = curves({
      r: [
        { x: 0, y: 0.5 },
        { x: 1, y: 0.5 },
      ],
      rgb: [
        { x: 0, y: 1 },
        { x: 1, y: 0 },
      ],
      a: [
        { x: 0, y: 1 },
        { x: 1, y: 1 },
      ],
    });
    const [first] = curveTables(effect, 2);
    expect(first[0]).toBeCloseTo(0.5, 9);
    expect(first[1]).toBe(1);
    expect(first[3]).toBe(1);
    const pixel = Uint8Array.of(0, 0, 0, 0);
    applyCurvesTable(curvesLookupTable(effect), pixel);
    expect([...pixel]).toEqual([128, 255, 255, 255]);
  });

  it('stays monotone between points that would overshoot', () => {
    const effect = curves({
      rgb: [
        { x: 0, y: 0 },
        { x: 0.1, y: 0.9 },
        { x: 0.2, y: 0.95 },
        { x: 1, y: 1 },
      ],
    });
    const reds = curveTables(effect, 64).map((sample) => sample[0]);
    reds.slice(1).forEach((value, index) => expect(value).toBeGreaterThanOrEqual(reds[index] - 1e-12));
  });

  it('sends 192 samples to five decimals and signs only enabled and channels', () => {
    const samples = curvesSamples(curves({}));
    expect(samples).toHaveLength(192);
    expect(samples.slice(3, 6)).toEqual([0.01587, 0.01587, 0.01587]);
    expect(curvesSignature(curves({}, { id: 'a' }))).toBe(curvesSignature(curves({}, { id: 'b' })));
  });

  it('keeps one curves entry, the new one last', () => {
    const clip = {
      id: 'c',
      video: { effects: [curves({}, { id: 'old' }), { type: 'effect', id: 'korvel.blur', enabled: true, params: {} }, curves({}, { id: 'older' })] },
    } as unknown as Clip;
    const next = setClipCurves(clip, { id: 'new', enabled: true, channels: {} });
    expect(next.video?.effects.map((effect) => effect.id)).toEqual(['korvel.blur', 'new']);
  });
});
