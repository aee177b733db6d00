// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { normalizeEnterAnimation, normalizeExitAnimation } from '../../../project/ui/model/text/textAnimation.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { motionSummary, styleSummary, styleThumbnail } from './presetPreview.ts';

const PREFIX = 'data:image/svg+xml;utf8,';

/** The thumbnail's SVG text and its parsed document; fails on markup that does not parse. */
function thumbnail(style: unknown, sample: string, highlight?: { count: number; color: string }) {
  const url = styleThumbnail(normalizeTextStyle(style), sample, highlight);
  expect(url.startsWith(PREFIX)).toBe(true);
  const svg = decodeURIComponent(url.slice(PREFIX.length));
  const document = new DOMParser().parseFromString(svg, 'image/svg+xml');
  expect(document.getElementsByTagName('parsererror')).toHaveLength(0);
  expect(document.documentElement.getAttribute('xmlns')).toBe('http://www.w3.org/2000/svg');
  return { svg, document };
}

describe('styleThumbnail', () => {
  it('is an SVG data URL whose sample text is escaped', () => {
    const { svg, document } = thumbnail({ fontFamily: '"Fancy" Sans, serif', fontSize: 200 }, '<b>"A" & B</b>');
    expect(svg).toContain('&lt;b&gt;&quot;A&quot; &amp; B&lt;/b&gt;');
    const text = document.getElementsByTagName('text')[0];
    expect(text.textContent).toBe('<b>"A" & B</b>');
    expect(text.getAttribute('font-family')).toBe('"Fancy" Sans, -apple-system, BlinkMacSystemFont, sans-serif');
    expect(text.getAttribute('font-size')).toBe('38');
    expect(document.getElementsByTagName('svg')[0].getAttribute('width')).toBe('280');
  });

  it.each([
    ['a script in the fill', 'javascript:alert(1)', '#ffffff'],
    ['a named colour', 'red', '#ffffff'],
    ['short hex', ' #abc ', '#abc'],
    ['rgba', 'rgba(1, 2, 3, 0.5)', 'rgba(1, 2, 3, 0.5)'],
  ])('uses only safe fill colours: %s', (_name, color, want) => {
    const { document } = thumbnail({ color, backgroundBox: { enabled: false } }, 'x');
    expect(document.getElementsByTagName('text')[0].getAttribute('fill')).toBe(want);
  });

  it('falls back to black for a box colour it cannot use and draws the box with its opacity and border', () => {
    const { document } = thumbnail(
      { backgroundColor: 'url(#evil)', backgroundBox: { enabled: true, color: '"><script>', opacity: 0.5, borderRadius: 40, borderWidth: 30, borderColor: '#123456' } },
      'x',
    );
    const box = document.getElementsByTagName('rect')[2];
    expect([box.getAttribute('fill'), box.getAttribute('fill-opacity'), box.getAttribute('rx'), box.getAttribute('stroke-width')]).toEqual([
      '#000000',
      '0.5',
      '18',
      '12',
    ]);
    expect(document.getElementsByTagName('script')).toHaveLength(0);
  });

  it('draws a thought callout as a round box with three bubbles, and the first shadows and stroke of the text', () => {
    const style = {
      backgroundBox: { enabled: true, color: '#ffffff', borderWidth: 2 },
      callout: { enabled: true, shape: 'thought', direction: 'bottom', position: 50 },
      strokes: [
        { enabled: false, width: 4 },
        { color: '#ff0000', width: 20 },
      ],
      shadows: [{ color: '#000000', blur: 8, x: 2, y: 4 }, { opacity: 0 }],
    };
    const { document } = thumbnail(style, 'x');
    expect(document.getElementsByTagName('rect')[2].getAttribute('rx')).toBe('29');
    const circles = Array.from(document.getElementsByTagName('circle'), (circle) => [circle.getAttribute('cy'), circle.getAttribute('r')]);
    expect(circles).toEqual([
      ['93', '7'],
      ['103', '4.5'],
      ['112', '2.8'],
    ]);
    const text = document.getElementsByTagName('text')[0];
    expect([text.getAttribute('stroke'), text.getAttribute('stroke-width')]).toEqual(['#ff0000', '8']);
    expect(document.getElementsByTagName('feDropShadow')).toHaveLength(1);
    expect(document.getElementsByTagName('feDropShadow')[0].getAttribute('stdDeviation')).toBe('4');
  });

  it('colours the first characters of the sample with a highlight', () => {
    const { document } = thumbnail({ color: '#ffffff' }, '重點在這裡', { count: 2, color: '#ffd23f' });
    const span = document.getElementsByTagName('tspan')[0];
    expect([span.textContent, span.getAttribute('fill')]).toEqual(['重點', '#ffd23f']);
    expect(document.getElementsByTagName('text')[0].textContent).toBe('重點在這裡');
  });
});

describe('summaries', () => {
  it('lists at most six lines of a style, its effects joined last', () => {
    const boxed = normalizeTextStyle({
      fontFamily: 'Noto Sans TC, sans-serif',
      fontSize: 71.6,
      fontWeight: '900',
      align: 'right',
      strokes: [{ width: 3 }, { width: 0 }, { width: 5, enabled: false }],
      backgroundBox: { enabled: false },
      glow: { enabled: true },
      mediaFill: { enabled: true, matte: { kind: 'shape', shape: 'ellipse' } },
      shadows: [{}, {}],
    });
    expect(styleSummary(boxed)).toEqual(['Noto Sans TC 72px', 'Weight 900', '靠右', '1 層外框', '無底框', '橢圓遮罩 + 2 層陰影 + 發光']);
    const callout = normalizeTextStyle({ callout: { enabled: true, shape: 'speech' }, glow: { enabled: true } });
    expect(styleSummary(callout)).toEqual(['Inter 200px', 'Weight 800', '置中', '無外框', '底框', '對話框']);
  });

  it('names a motion by its labels, durations and easing', () => {
    const enter = normalizeEnterAnimation({ enabled: false });
    const exit = normalizeExitAnimation({ enabled: true, type: 'blurOut', duration: 0.35, easing: 'easeInCubic' });
    expect(motionSummary(enter, exit)).toEqual(['進 無', '出 模糊退場', '出場 0.35s', 'easeInCubic']);
    expect(motionSummary(enter, normalizeExitAnimation({}))).toEqual(['進 無', '出 無', '無動作']);
  });
});
