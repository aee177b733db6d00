import { describe, expect, it } from 'vitest';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import {
  addStackEntry,
  buildStyleStack,
  canAddStackEntry,
  duplicateStackEntry,
  removeStackEntry,
  setStackEntryVisible,
  type StackChange,
  type StackSubject,
} from './styleStack.ts';
import { filledTextStyle, isTextClip } from './filledTextStyle.ts';

const stroke = (id: string, order: number, extra: Record<string, unknown> = {}) => ({ id, enabled: true, color: '#000000', width: 8, opacity: 1, order, ...extra });

function subjectOf(stored: Record<string, unknown>, advancedText?: unknown): StackSubject {
  return { style: normalizeTextStyle(stored), advancedText };
}

/** The stored style with a change merged, as the inspector commits it. */
function applied(stored: Record<string, unknown>, change: StackChange | undefined): Record<string, unknown> {
  expect(change).toBeDefined();
  return { ...normalizeTextStyle(stored), ...change!.style } as Record<string, unknown>;
}

const FULL = {
  color: '#ffcc00',
  strokes: [stroke('outer', 1, { color: '#ffffff', width: 20, position: 'outside' }), stroke('inner', 0)],
  shadows: [
    { id: 'far', enabled: true, color: '#000000', blur: 10, opacity: 0.5, x: 12, y: 12, order: 1, intensity: 1.5 },
    { id: 'near', enabled: true, color: '#222222', blur: 0, opacity: 0.8, x: 4, y: 4, order: 0 },
  ],
  glow: { enabled: true, color: '#42d1b6', blur: 30, intensity: 2, opacity: 0.8 },
  bevel: { enabled: true, target: 'stroke:inner', width: 6, angle: 120 },
  lighting: { enabled: true, angle: 300, height: 45 },
  goldDust: { enabled: true, amount: 40, size: 5 },
  backgroundBox: { enabled: true, borderRadius: 24, opacity: 0.5 },
};

describe('buildStyleStack', () => {
  it('lists gold dust first, the layers in paint order with surface effects under their layer, and the box last', () => {
    const stack = buildStyleStack(subjectOf(FULL));
    expect(stack.map((entry) => [entry.key, entry.parentKey ?? null, entry.summary])).toEqual([
      ['goldDust', null, '多寡 40 · 大小 5'],
      ['fill', null, '單色 #ffcc00'],
      ['lighting', 'fill', '方向 300° · 高度 45°'],
      ['stroke:inner', null, '粗細 8 · 中間'],
      ['bevel', 'stroke:inner', '內斜角 · 大小 6 · 120°'],
      ['stroke:outer', null, '粗細 20 · 外側'],
      ['shadow:near', null, '偏移 4, 4 · 模糊 0'],
      ['shadow:far', null, '偏移 12, 12 · 模糊 10 · 濃度 150%'],
      ['glow', null, '範圍 30 · 濃度 2'],
      ['backgroundBox', null, '圓角 24 · 透明度 50%'],
    ]);
    expect(stack[1]).toMatchObject({ canHide: true, canRemove: false, canDuplicate: false, visible: true });
    expect(stack.find((entry) => entry.key === 'stroke:inner')).toMatchObject({ canDuplicate: true, canRemove: true, id: 'inner' });
  });

  it('follows a stored paint order, and puts a surface effect whose layer is gone under the fill', () => {
    const stack = buildStyleStack(subjectOf({ ...FULL, paintOrder: ['glow', 'stroke:outer', 'fill'], bevel: { enabled: true, target: 'stroke:gone' } }));
    const keys = stack.map((entry) => entry.key);
    // Keys the stored order lacks follow their neighbour in the default order, as the card draws them.
    expect(keys).toEqual(['goldDust', 'glow', 'stroke:outer', 'shadow:near', 'shadow:far', 'fill', 'bevel', 'lighting', 'stroke:inner', 'backgroundBox']);
    expect(stack.find((entry) => entry.key === 'bevel')?.parentKey).toBe('fill');
  });

  it('shows the extrusion only when allowed, and the box not when the host hides the frame', () => {
    const advanced = { extrusionEnabled: true, extrusionDepth: 12, extrusionAngle: 30 };
    const subject = subjectOf({ backgroundBox: { enabled: true } }, advanced);
    expect(buildStyleStack(subject).find((entry) => entry.key === 'extrusion')?.summary).toBe('深度 12 · 30°');
    expect(buildStyleStack({ ...subject, allowExtrusion: false, hideFrame: true }).map((entry) => entry.key)).not.toContain('extrusion');
    expect(buildStyleStack({ ...subject, hideFrame: true }).map((entry) => entry.key)).not.toContain('backgroundBox');
  });

  it('summarises paint, media fill and a callout frame', () => {
    const stack = buildStyleStack(
      subjectOf({
        gradient: { enabled: true, colors: ['#ff0000', '#0000ff'], angle: 90 },
        strokes: [stroke('a', 0, { offsetX: 3, scale: 1.5, hollow: true, gradient: { enabled: true, colors: ['#111111', '#eeeeee'] } })],
      }),
    );
    expect(stack.find((entry) => entry.key === 'fill')).toMatchObject({ summary: '漸層色', swatch: 'linear-gradient(90deg, #ff0000, #0000ff)' });
    expect(stack.find((entry) => entry.key === 'stroke:a')?.summary).toBe('粗細 8 · 中間 · 位移 3, 0 · 縮放 150% · 漸層色 · 鏤空');
  });
});

describe('the stack edits', () => {
  it('adds a black 6 px first stroke, then a white one 6 px wider over a black top stroke', () => {
    const first = addStackEntry(subjectOf({ strokes: [] }), 'stroke');
    expect(first?.style.strokes).toEqual([{ id: 'stroke_1', enabled: true, color: '#000000', width: 6, opacity: 1, order: 0 }]);
    expect(first?.openKey).toBe('stroke:stroke_1');
    const second = addStackEntry(subjectOf({ strokes: [stroke('stroke_2', 3, { width: 10 })] }), 'stroke');
    expect((second?.style.strokes as unknown[])[1]).toEqual({ id: 'stroke_3', enabled: true, color: '#ffffff', width: 16, opacity: 1, order: 4 });
  });

  it('refuses a ninth stroke and duplicating at eight', () => {
    const eight = subjectOf({ strokes: Array.from({ length: 8 }, (_, index) => stroke(`s${index}`, index)) });
    expect(canAddStackEntry(eight, 'stroke')).toBe(false);
    expect(addStackEntry(eight, 'stroke')).toBeUndefined();
    expect(duplicateStackEntry(eight, 'stroke:s0')).toBeUndefined();
    const copy = duplicateStackEntry(subjectOf({ strokes: [stroke('s0', 2, { enabled: false })] }), 'stroke:s0');
    expect((copy?.style.strokes as unknown[])[1]).toMatchObject({ id: 'stroke_2', enabled: true, order: 3, width: 8 });
  });

  it('hiding the glow keeps its entry with the eye off; removing it takes it out and off', () => {
    const stored = { glow: { enabled: true, color: '#ff00ff', blur: 20, intensity: 1, opacity: 0.9 } };
    const hidden = applied(stored, setStackEntryVisible(subjectOf(stored), 'glow', false, stored));
    expect(hidden.hiddenEffects).toEqual(['glow']);
    expect(buildStyleStack(subjectOf(hidden)).find((entry) => entry.key === 'glow')).toMatchObject({ visible: false, swatch: '#ff00ff' });
    const shown = applied(hidden, setStackEntryVisible(subjectOf(hidden), 'glow', true, hidden));
    expect(normalizeTextStyle(shown)).toMatchObject({ glow: { enabled: true, blur: 20 } });
    expect(normalizeTextStyle(shown).hiddenEffects).toBeUndefined();
    const removed = applied(hidden, removeStackEntry(subjectOf(hidden), 'glow'));
    expect(normalizeTextStyle(removed).glow.enabled).toBe(false);
    expect(buildStyleStack(subjectOf(removed)).map((entry) => entry.key)).not.toContain('glow');
  });

  it('hides and removes one stroke or shadow of a list, and never removes the fill', () => {
    const stored = { strokes: [stroke('a', 0), stroke('b', 1)] };
    const hidden = applied(stored, setStackEntryVisible(subjectOf(stored), 'stroke:a', false));
    expect((hidden.strokes as { enabled: boolean }[]).map((entry) => entry.enabled)).toEqual([false, true]);
    expect(buildStyleStack(subjectOf(hidden)).map((entry) => entry.key)).toContain('stroke:a');
    const removed = applied(hidden, removeStackEntry(subjectOf(hidden), 'stroke:a'));
    expect((removed.strokes as { id: string }[]).map((entry) => entry.id)).toEqual(['b']);
    expect(removed.hiddenEffects).toBeUndefined();
    expect(removeStackEntry(subjectOf(stored), 'fill')).toBeUndefined();
    expect(applied(stored, setStackEntryVisible(subjectOf(stored), 'fill', false)).hiddenEffects).toEqual(['fill']);
  });

  it('switches effects on from the start values, a glow at least 16 wide and 0.8 opaque', () => {
    const glow = addStackEntry(subjectOf({}), 'glow', {});
    expect(glow?.style.glow).toEqual({ enabled: true, color: '#42d1b6', blur: 16, intensity: 1, opacity: 0.8 });
    const box = addStackEntry(subjectOf({ backgroundColor: '#336699cc', backgroundBox: { enabled: false } }), 'backgroundBox', { backgroundColor: '#336699cc' });
    expect(box?.style.backgroundBox).toMatchObject({ enabled: true, color: '#336699', opacity: 0.62, borderRadius: 10, paddingX: 14, paddingY: 8 });
    expect(addStackEntry(subjectOf({ glow: { enabled: true } }), 'glow')).toBeUndefined();
    const shadow = addStackEntry(subjectOf({ shadow: { enabled: false } }), 'shadow');
    expect(shadow?.style.shadows).toEqual([{ id: 'shadow_1', enabled: true, color: '#000000', blur: 6, opacity: 0.45, x: 0, y: 3, order: 0 }]);
    const extrusion = addStackEntry(subjectOf({}), 'extrusion');
    expect(extrusion?.advancedText?.extrusionEnabled).toBe(true);
  });
});

describe('filledTextStyle and isTextClip', () => {
  it('shows what the renderer draws: no stroke for a style that stores none, the default outline for one that leaves strokes out', () => {
    expect(filledTextStyle({ strokes: [] }).strokes).toEqual([]);
    expect(filledTextStyle(undefined).strokes).toEqual([{ id: 'stroke_default', enabled: true, color: '#000000', width: 4, opacity: 0.78, order: 0 }]);
    expect(buildStyleStack({ style: filledTextStyle(undefined) }).map((entry) => entry.key)).toEqual([
      'fill',
      'stroke:stroke_default',
      'shadow:legacy-shadow',
      'backgroundBox',
    ]);
    expect(filledTextStyle({ shadow: { enabled: false }, backgroundBox: { enabled: false } })).toMatchObject({
      shadow: { enabled: false },
      backgroundBox: { enabled: false },
    });
  });

  it.each([
    ['text track', {}, 'video', 'text', true],
    ['subtitle asset', {}, 'subtitle', 'video', true],
    ['a text key', { text: 'hi' }, 'generated', 'video', true],
    ['an advanced text', { advancedText: {} }, 'generated', 'video', true],
    ['tracking on a generated asset', { textTracking: {} }, 'generated', 'video', true],
    ['tracking on a video', { textTracking: {} }, 'video', 'video', false],
    ['a plain video', { label: 'x' }, 'video', 'video', false],
  ])('%s', (_name, clip, assetType, trackType, want) => {
    expect(isTextClip(clip, assetType, trackType)).toBe(want);
  });
});
