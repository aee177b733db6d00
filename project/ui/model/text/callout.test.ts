import { describe, expect, it } from 'vitest';
import { fitCalloutFrame, newTextDecoration, normalizeCaptionLayout, normalizeTextCallout, normalizeTextDecorations, scaleCallout } from './callout.ts';

describe('callout', () => {
  it.each([
    ['position 5', { position: 5 }, { position: 10 }],
    ['width 500 without a frame', { width: 500 }, { width: 160 }],
    ['width 500 with a frame', { width: 500, frame: {} }, { width: 500 }],
    ['null height counts as 0', { height: null }, { height: 4 }],
    ['unknown shape and direction', { shape: 'star', direction: 'up' }, { shape: 'speech', direction: 'bottom' }],
  ])('%s', (_name, input, expected) => {
    expect(normalizeTextCallout(input)).toMatchObject(expected);
  });

  it.each([
    [{ cornerRadius: -3 }, { version: 1, cornerRadius: 0, fit: 'text', width: 640, height: 180 }],
    [{ cornerRadius: '8' }, { version: 1, cornerRadius: 64, fit: 'text', width: 640, height: 180 }],
    [
      { roughness: 3, fit: 'manual', width: 10 },
      { version: 1, roughness: 2, fit: 'manual', width: 24, height: 180 },
    ],
    [{}, { version: 1, fit: 'text', width: 640, height: 180 }],
  ])('frame %j', (frame, expected) => {
    expect(normalizeTextCallout({ frame }).frame).toEqual(expected);
  });

  it('scales tail and frame, and keeps a missing callout missing', () => {
    expect(scaleCallout({ width: 40, height: 20, frame: { cornerRadius: 10, width: 100, height: 50 } }, 2)).toMatchObject({
      width: 80,
      height: 40,
      frame: { cornerRadius: 20, width: 200, height: 100 },
    });
    expect(scaleCallout({ width: 40 }, -1)?.width).toBe(40);
    expect(scaleCallout(undefined, 2)).toBeUndefined();
  });

  it('fits a frame to the measured box', () => {
    expect(fitCalloutFrame({}, 'fixedWidth', { width: 300, height: 90 })).toMatchObject({ enabled: true, frame: { fit: 'fixedWidth', width: 300, height: 90 } });
  });
});

describe('decorations', () => {
  it('makes ids unique and names entries without one by position', () => {
    const list = normalizeTextDecorations([{ kind: 'arrow', id: 'a' }, { kind: 'circle', id: 'a' }, { kind: 'underline' }, { kind: 'star' }]);
    expect(list?.map((decoration) => decoration.id)).toEqual(['a', 'a_1', 'dec_2']);
    expect(normalizeTextDecorations([{ kind: 'star' }])).toBeUndefined();
    expect(normalizeTextDecorations('x')).toBeUndefined();
  });

  it.each([
    [{ count: 0.4 }, 'count', 1],
    [{ count: 30 }, 'count', 12],
    [{}, 'count', 2],
    [{ label: 123 }, 'label', '攝影'],
    [{ label: '' }, 'label', ''],
    [{ spread: 200 }, 'spread', 170],
    [{ color: '#abc' }, 'color', '#FFE37A'],
    [{ fontSize: 0 }, 'fontSize', 1],
    [{ bend: '5' }, 'bend', 10],
  ])('reaction %j: %s is %j', (input, key, expected) => {
    const [decoration] = normalizeTextDecorations([{ kind: 'reaction', ...input }]) ?? [];
    expect((decoration as unknown as Record<string, unknown>)[key]).toEqual(expected);
  });

  it('gives each kind its default points and scales a new one', () => {
    const [arrow] = normalizeTextDecorations([{ kind: 'arrow', start: { target: 'canvas', anchor: 'zz', x: 'a' } }]) ?? [];
    expect(arrow.start).toEqual({ target: 'canvas', anchor: 'tr', x: 30, y: -20 });
    expect(arrow.bend).toBe(-65);
    const scaled = newTextDecoration('circle', 2, 'dec_x');
    expect(scaled).toMatchObject({ id: 'dec_x', start: { anchor: 'tl', x: -48, y: -48 }, bend: 20, width: 16, fontSize: 76, spread: 65 });
  });
});

describe('caption layout', () => {
  it.each([
    [{ preferredCharactersPerLine: '30' }, 'preferredCharactersPerLine', 36],
    [{ preferredCharactersPerLine: 50 }, 'preferredCharactersPerLine', 42],
    [{ preferredCharactersPerLine: 20.5 }, 'preferredCharactersPerLine', 21],
    [{ maxLines: '1' }, 'maxLines', 2],
    [{ maxLines: 1 }, 'maxLines', 1],
    [{ avoidOrphans: 'yes' }, 'avoidOrphans', undefined],
    [{ enabled: 1 }, 'enabled', true],
  ])('%j: %s is %j', (input, key, expected) => {
    expect((normalizeCaptionLayout(input) as unknown as Record<string, unknown>)[key]).toEqual(expected);
  });
});
