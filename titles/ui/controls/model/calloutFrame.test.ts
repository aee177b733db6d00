import { describe, expect, it } from 'vitest';
import { normalizeTextStyle, type TextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import {
  applyFramePreset,
  chooseFrameShape,
  disableCalloutFrame,
  enableBareCallout,
  enableCalloutFrame,
  FRAME_COLOR_PRESETS,
  isShapeChosen,
  shapePreviewMarkup,
  tailLabels,
} from './calloutFrame.ts';

const style = (input: object = {}): TextStyle => normalizeTextStyle({ fontSize: 200, ...input });

describe('switching the frame on', () => {
  it('gives a 200 px style without a frame the cream frame sized to its font', () => {
    const on = enableCalloutFrame(style({ gradient: { enabled: true, colors: ['#000000', '#ffffff'] } }));
    expect(on.color).toBe('#26344A');
    expect(on.gradient?.enabled).toBe(false);
    expect(on.backgroundBox).toMatchObject({ enabled: true, color: '#FFF9ED', borderColor: '#53647C', opacity: 1, borderWidth: 5, borderRadius: 80 });
    expect(on.backgroundBox.paddingX).toBeGreaterThanOrEqual(56);
    expect(on.backgroundBox.paddingY).toBeGreaterThanOrEqual(32);
    expect(on.callout).toMatchObject({ enabled: true, shape: 'speech', width: 100, height: 70 });
    expect(on.callout.frame).toEqual({ version: 1, cornerRadius: 80, roughness: 1, fit: 'text', width: 640, height: 180 });
    // The result is a style as the normaliser keeps it.
    expect(normalizeTextStyle(on).callout).toEqual(on.callout);
  });

  it('keeps larger padding, and limits padding and tail on very large fonts', () => {
    const padded = enableCalloutFrame(style({ backgroundBox: { paddingX: 90, paddingY: 50 } }));
    expect([padded.backgroundBox.paddingX, padded.backgroundBox.paddingY]).toEqual([90, 50]);
    const huge = enableCalloutFrame(style({ fontSize: 1000 }));
    expect([huge.backgroundBox.paddingX, huge.backgroundBox.paddingY, huge.callout.width, huge.callout.height]).toEqual([120, 120, 160, 120]);
    const small = enableCalloutFrame(style({ fontSize: 20 }));
    expect([small.callout.width, small.callout.height]).toEqual([34, 24]);
  });

  it('only enables the box of a callout that already has a frame', () => {
    const framed = style({
      color: '#ff0000',
      backgroundBox: { enabled: false, color: '#123456', borderRadius: 7 },
      callout: { shape: 'thought', width: 300, height: 200, frame: { fit: 'manual', width: 500, height: 300, cornerRadius: 9 } },
    });
    const on = enableCalloutFrame(framed);
    expect(on.color).toBe('#ff0000');
    expect(on.backgroundBox).toEqual({ ...framed.backgroundBox, enabled: true });
    expect(on.callout).toEqual({ ...framed.callout, enabled: true });
  });

  it('chooses a shape on top, and switching off keeps the frame', () => {
    const burst = chooseFrameShape(style(), 'burst');
    expect(burst.callout.shape).toBe('burst');
    expect(isShapeChosen(burst, 'burst')).toBe(true);
    const off = disableCalloutFrame(burst);
    expect([off.backgroundBox.enabled, off.callout.enabled]).toEqual([false, false]);
    expect(off.callout.frame).toEqual(burst.callout.frame);
    expect(isShapeChosen(off, 'burst')).toBe(false);
  });

  it('enables a callout without a style, with a text-sized frame when a shape is chosen', () => {
    const plain = style().callout;
    expect(enableBareCallout(plain)).toEqual({ ...plain, enabled: true });
    expect(enableBareCallout(plain, 'hand')).toEqual({ ...plain, enabled: true, shape: 'hand', frame: { version: 1, fit: 'text', width: 640, height: 180 } });
  });
});

describe('frame colour presets', () => {
  it.each([
    [40, 3],
    [400, 10],
    [2000, 24],
  ])('at font size %s set a border of %s with the preset colours', (fontSize, borderWidth) => {
    const mint = FRAME_COLOR_PRESETS.find((preset) => preset.id === 'mint')!;
    const painted = applyFramePreset(style({ fontSize, backgroundBox: { opacity: 0.3 } }), mint);
    expect(painted.color).toBe('#214D46');
    expect(painted.backgroundBox).toMatchObject({ enabled: true, color: '#BFEBDD', borderColor: '#388875', opacity: 1, borderWidth });
    expect(painted.gradient).toBeUndefined();
  });
});

describe('shape previews and tail labels', () => {
  it('draws each shape through the callout renderer at 0.65 scale', () => {
    const speech = shapePreviewMarkup('speech');
    expect(speech).toContain('data-text-frame="speech"');
    expect(speech).toContain('width="78"');
    expect(speech).toContain('fill="#FFF9ED"');
    expect(shapePreviewMarkup('thought').match(/<circle/g)).toHaveLength(3);
    expect(shapePreviewMarkup('burst')).not.toBe(shapePreviewMarkup('round'));
  });

  it.each([
    ['speech', '尾巴長度'],
    ['thought', '氣泡距離'],
    ['label', '尖角長度'],
  ] as const)('names the %s tail height "%s", and other shapes have no tail', (shape, height) => {
    expect(tailLabels(shape)?.height).toBe(height);
    expect(tailLabels('round')).toBeUndefined();
    expect(tailLabels('burst')).toBeUndefined();
  });
});
