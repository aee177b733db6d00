import { describe, expect, it } from 'vitest';
import { builtInTextPacks } from './builtInTextPacks.ts';
import { posterFrameInputId, posterPercent, posterRatioFromFileName, posterSeekSeconds } from './posterFrame.ts';
import { normalizeTextPack, type TextPack } from './textPack.ts';
import { artworkColor, gradientCharacterColor, graphicLayerArtworkStyle, textPackArtworkStyle } from './textPackArtworkStyle.ts';

const base = builtInTextPacks()[0]!;
function packWith(style: Record<string, unknown>, payload: Record<string, unknown> = {}, sampleText = '柯維迅裁'): TextPack {
  return normalizeTextPack({ ...base, id: 'user-text-pack-art', preview: { ...base.preview, sampleText }, payload: { ...base.payload, ...payload, style } }, 'user');
}

describe('the live artwork of a pack', () => {
  it('colours characters along the gradient, mixing neighbours channel by channel', () => {
    // Character 6 of 12 over three colours sits 0.09 of the way from the second to the third.
    expect(gradientCharacterColor(['#000000', '#000000', '#ffffff'], 6, 12)).toBe('#171717');
    expect(gradientCharacterColor(['#ff0000', '#0000ff'], 0, 5)).toBe('#ff0000');
    expect(gradientCharacterColor(['#ff0000', '#0000ff'], 4, 5)).toBe('#0000ff');
    expect(gradientCharacterColor(['#ff0000'], 3, 5)).toBe('#ff0000');
    expect(gradientCharacterColor(['red', '#0000ff'], 1, 3)).toBe('red');
    expect(gradientCharacterColor([], 1, 3)).toBeUndefined();
  });

  it.each([
    ['#FF0000', 0.5, '#FF000080'],
    ['#00ff00', 2, '#00ff00ff'],
    ['rgba(1, 2, 3, 0.4)', 0.5, 'rgba(1, 2, 3, 0.4)'],
    ['u\\72l(x)', 1, 'transparent'],
    ['image-set("x.png")', 1, 'transparent'],
  ])('writes %s at opacity %s as %s', (color, opacity, want) => {
    expect(artworkColor(color, opacity)).toBe(want);
  });

  it('scales the font into the variant’s range', () => {
    const size = (fontSize: number, variant: 'card' | 'dialog') => textPackArtworkStyle(packWith({ fontSize }), variant).text.fontSize;
    expect(size(100, 'card')).toBe('18px');
    expect(size(400, 'card')).toBe('28px');
    expect(size(400, 'dialog')).toBe('48px');
    expect(size(20, 'card')).toBe('13px');
  });

  it('draws stroke, shadow copies, glow and the extrusion side as text paint', () => {
    const pack = packWith(
      {
        fontSize: 100,
        strokes: [
          { id: 'off', enabled: false, color: '#00ff00', width: 9, opacity: 1, order: 0 },
          { id: 's', enabled: true, color: '#102030', width: 30, opacity: 1, order: 1 },
        ],
        shadows: [{ id: 'd', order: 0, enabled: true, color: '#000000', blur: 10, opacity: 0.5, x: 10, y: 20, intensity: 1.5 }],
        glow: { enabled: true, color: '#ff00ff', blur: 5, opacity: 1, intensity: 1 },
      },
      { advancedText: { extrusionEnabled: true, extrusionDepth: 10, extrusionAngle: 0, extrusionColor: '#333333' } },
    );
    const { text, layout } = textPackArtworkStyle(pack, 'card');
    expect(text.WebkitTextStroke).toBe('2.5px #102030ff');
    expect(text.paintOrder).toBe('stroke fill');
    const shadows = String(text.textShadow).split(/, (?=-?\d)/);
    // One whole copy and one at half its opacity, then the glow at its least blur, then two side steps.
    expect(shadows.slice(0, 3)).toEqual(['1.8px 3.6px 1.8px #00000080', '1.8px 3.6px 1.8px #00000040', '0 0 2px #ff00ffff']);
    expect(shadows.slice(3)).toEqual(['1px 0px 0 #333333', '2px 0px 0 #333333']);
    expect(layout.transformStyle).toBe('preserve-3d');
  });

  it('splits the sample into characters only for a gradient or a curve, and sets the loop’s variables', () => {
    expect(textPackArtworkStyle(packWith({ color: '#ffffff' })).characters).toBeUndefined();
    const gradient = textPackArtworkStyle(packWith({ gradient: { enabled: true, colors: ['#ff0000', '#0000ff'], angle: 0 } }, {}, 'a b'));
    expect(gradient.characters).toEqual([
      { text: 'a', color: '#ff0000' },
      { text: '\u00a0', color: '#800080' },
      { text: 'b', color: '#0000ff' },
    ]);
    expect(gradient.text.color).toBe('#ff0000');
    const curved = textPackArtworkStyle(
      packWith({}, { advancedText: { curve: 50 }, loopAnimation: { enabled: true, type: 'float', duration: 2, intensity: 50 } }, 'abc'),
    );
    expect(curved.characters?.map((character) => character.transform)).toEqual([
      'translateY(0em) rotate(-16deg)',
      'translateY(-0.36em) rotate(0deg)',
      'translateY(0em) rotate(16deg)',
    ]);
    expect(curved.loopClassName).toBe('motion-preview-loop motion-preview-loop-float');
    expect(curved.loop).toMatchObject({ '--text-loop-duration': '2s', '--text-loop-scale': 1.0275, '--text-loop-shift': '-5px', '--text-loop-opacity': 0.84 });
    expect(textPackArtworkStyle(packWith({})).loopClassName).toBe('motion-preview-loop');
  });

  it('draws the box only when it is on, within the variant’s limits', () => {
    expect(textPackArtworkStyle(packWith({ backgroundBox: { enabled: false } })).box).toBeUndefined();
    const box = textPackArtworkStyle(
      packWith({
        backgroundBox: { enabled: true, color: '#000000', opacity: 0.5, borderRadius: 200, paddingX: 10, paddingY: 100, borderWidth: 40, borderColor: '#ffffff' },
      }),
      'card',
    ).box;
    expect(box).toEqual({ background: '#00000080', border: '2px solid #ffffff', borderRadius: '10px', padding: '18px 5px' });
  });

  it('places a graphic layer by its percentages with a stroke of at most 2 px', () => {
    const layer = graphicLayerArtworkStyle(
      { fontSize: 20, xPercent: 30, yPercent: 70, widthPercent: 40, strokes: [{ id: 's', enabled: true, color: '#000000', width: 40, opacity: 1, order: 0 }] } as never,
      'card',
    );
    expect(layer).toMatchObject({ fontSize: '8px', left: '30%', top: '70%', width: '40%', transform: 'translate(-50%, -50%)', WebkitTextStroke: '2px #000000ff' });
  });
});

describe('the poster frame of a short clip', () => {
  it.each([
    ['短影片 38% 影格.png', 0.38],
    ['短影片 150% 影格.png', 1],
    ['短影片 1000% 影格.png', 0.5],
    ['poster.png', 0.5],
    [undefined, 0.5],
  ])('reads %s as ratio %s', (name, ratio) => {
    expect(posterRatioFromFileName(name)).toBe(ratio);
  });

  it('seeks short of the end and counts percents and ids as the range shows them', () => {
    expect(posterSeekSeconds(1, 10)).toBeCloseTo(9.99, 6);
    expect(posterSeekSeconds(0.25, 2)).toBe(0.5);
    expect(posterSeekSeconds(0.5, Number.NaN)).toBe(0);
    expect(posterSeekSeconds(Number.NaN, 4)).toBe(2);
    expect(posterPercent(0.375)).toBe(38);
    expect(posterPercent(7)).toBe(100);
    expect(posterFrameInputId('user pack/motion.webm')).toBe('text-pack-poster-frame-user-pack-motion-webm');
  });
});
