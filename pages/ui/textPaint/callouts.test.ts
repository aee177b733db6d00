import { describe, expect, it } from 'vitest';
import { normalizeTextCallout } from '../../../project/ui/model/text/callout.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { CalloutFrame, CalloutTail, burstPath, calloutFramePath, thoughtBubbles } from './callouts.ts';
import { toMarkup, walk } from './markup.ts';

const callout = (extra: Record<string, unknown> = {}) => normalizeTextCallout({ enabled: true, width: 34, height: 24, ...extra });

describe('callout frames', () => {
  it('keeps a speech tail base inside a narrow box while its tip points at the 10% mark', () => {
    const path = calloutFramePath('speech', 100, 60, 12, callout({ position: 10 }));
    // base from 0 to 34 along the bottom edge, tip 24 below at x = 10
    expect(path).toContain('L 0 60 L 10 84 L 34 60');
  });

  it('gives a label square corners on its tail side and a speech bubble round ones', () => {
    const label = calloutFramePath('label', 200, 60, 12, callout({ position: 50 }));
    expect(label).toContain('L 0 60 Q 0 60 0 60');
    expect(label).toContain('L 200 60 Q 200 60 200 60');
    const speech = calloutFramePath('speech', 200, 60, 12, callout({ position: 50 }));
    expect(speech).toContain('L 0 48 Q 0 60 12 60');
  });

  it.each([
    ['top', 'L 83 0 L 100 -24 L 117 0'],
    ['left', 'L 0 13 L -24 30 L 0 47'],
    ['right', 'L 200 13 L 224 30 L 200 47'],
  ])('points a %s tail away from the box', (direction, piece) => {
    expect(calloutFramePath('speech', 200, 60, 0, callout({ direction, position: 50 }))).toContain(piece);
  });

  it('draws a 100 × 50 burst with 3 spikes top and bottom, 2 on each side, 6 long', () => {
    const path = burstPath(100, 50);
    expect(path.match(/ -6(?= |$)/g)).toHaveLength(3 + 2);
    expect(path.match(/L [\d.]+ 56 /g)).toHaveLength(3);
    expect(path.match(/L 106 /g)).toHaveLength(2);
  });

  it('rounds plain shapes with the frame radius, limited to half the box', () => {
    const framed = normalizeTextCallout({ enabled: true, shape: 'round', frame: { cornerRadius: 500 } });
    expect(calloutFramePath('round', 300, 80, 10, framed)).toBe('M 40 0 H 260 Q 300 0 300 40 V 40 Q 300 80 260 80 H 40 Q 0 80 0 40 V 40 Q 0 0 40 0 Z');
    expect(calloutFramePath('speech', 300, 80, 10, { ...callout(), enabled: false })).toMatch(/^M 10 0 H 290/);
  });

  it('places three shrinking thought bubbles farther and farther from the box', () => {
    const bubbles = thoughtBubbles(400, 100, callout({ direction: 'bottom', position: 50 }));
    expect(bubbles.map((b) => b.r)).toEqual([8.16, 8.16 * 0.66, 8.16 * 0.4]);
    expect(bubbles[0].cy).toBeGreaterThan(100);
    expect(bubbles[1].cy).toBeGreaterThan(bubbles[0].cy);
    expect(bubbles[2].cy).toBeGreaterThan(bubbles[1].cy);
  });
});

describe('callout elements', () => {
  const box = normalizeTextStyle({ backgroundBox: { color: '#ffffff', opacity: 0.9, borderWidth: 4, borderColor: '#112233' } }).backgroundBox;

  it('draws a framed thought callout with its bubbles over the measured box', () => {
    const frame = CalloutFrame(normalizeTextCallout({ enabled: true, shape: 'thought', frame: {} }), box, { width: 400, height: 120 }, 0.5)!;
    expect(frame.attrs).toMatchObject({ 'data-text-frame': 'thought', width: '200', height: '60', viewBox: '0 0 400 120' });
    expect([...walk(frame)].filter((node) => node.tag === 'circle')).toHaveLength(3);
    expect(CalloutFrame(callout(), box, { width: 10, height: 10 })).toBeUndefined();
  });

  it('draws a frameless tail beside the box, overlapping its border', () => {
    const tail = CalloutTail(callout({ direction: 'bottom', position: 30 }), box)!;
    expect(tail.style).toMatchObject({ top: 'calc(100% - 4px)', left: '30%', transform: 'translateX(-50%)' });
    expect(toMarkup(tail)).toContain('<polygon points="0,0 34,0 17,28"');
    const thought = CalloutTail(callout({ shape: 'thought', direction: 'right' }), box)!;
    expect([...walk(thought)].filter((node) => node.tag === 'circle')).toHaveLength(3);
    expect(CalloutTail(normalizeTextCallout({ enabled: true, frame: {} }), box)).toBeUndefined();
    expect(CalloutTail(callout(), { ...box, enabled: false })).toBeUndefined();
  });
});
