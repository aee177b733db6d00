import { describe, expect, it } from 'vitest';
import type { Clip } from '../../model/clip.ts';
import { readLibraryIndex } from './libraryObjects.ts';
import { buildTextCardTemplate, cardPreviewStyle, cardStickersFromCard, readTextCardFile, textCardClipContent } from './textCards.ts';

const card = readTextCardFile({
  authorFps: 24,
  designCanvas: { width: 1920, height: 1080 },
  sampleText: '範例',
  durationSeconds: 2.5,
  stickers: [
    { object: 'star', xPercent: 3, yPercent: -9, heightRatio: 0.2, rotation: 15, positionLink: { target: 'frame', anchor: 'tr' } },
    { object: 'gone', xPercent: 0, yPercent: 0, heightRatio: 0.1 },
  ],
  clip: {
    text: '  大標題 ',
    textStyle: {
      fontFamily: 'Noto Sans TC',
      fontSize: 120,
      letterSpacing: 4,
      strokes: [{ id: 's', enabled: true, width: 8, offsetX: 2, color: '#000' }],
      glow: { enabled: true, blur: 20, color: '#ff0' },
      shadow: { blur: 6, x: 2, y: 4 },
      backgroundBox: { enabled: true, paddingX: 20, paddingY: 10, borderRadius: 12, heightPx: 100, color: '#123456' },
    },
    textRuns: [{ id: 'r', start: 0, end: 1, style: { fontSize: 160 } }],
    dynamicCaption: { mode: 'word', timings: [{ id: 't1', startOffset: 0, endOffset: 1, startFrame: 8, endFrame: 20 }] },
    enterAnimation: { preset: 'fade' },
    textSound: { enabled: true, source: 'builtin', soundId: 'ding', mode: 'perChar' },
  },
})!;
const object = { name: '標題卡' };
const portrait = { width: 1080, height: 1920 };

describe('text card on a canvas', () => {
  const content = textCardClipContent(object, card, portrait, 30);
  const style = content.patch.textStyle as Record<string, Record<string, unknown> & { [key: string]: unknown }>;

  it('scales a 1920 × 1080 card on a 1080 × 1920 canvas by 0.5625', () => {
    expect(style.fontSize).toBe(67.5);
    expect(style.letterSpacing).toBe(2.25);
    expect((style.strokes as unknown as Record<string, unknown>[])[0]).toMatchObject({ width: 4.5, offsetX: 1.13 });
    expect(style.glow).toMatchObject({ blur: 11.25 });
    expect(style.shadow).toMatchObject({ blur: 3.38, x: 1.13, y: 2.25 });
    expect(style.backgroundBox).toMatchObject({ paddingX: 11.25, paddingY: 5.63, borderRadius: 6.75, heightPx: 56.25, color: '#123456' });
    expect((content.patch.textRuns as { style: { fontSize: number } }[])[0].style.fontSize).toBe(90);
  });

  it('retimes a caption authored at 24 fps by 1.25 in a 30 fps project', () => {
    const caption = content.patch.dynamicCaption as { timings: { startFrame: number; endFrame: number; startOffset: number }[] };
    expect(caption.timings[0]).toMatchObject({ startFrame: 10, endFrame: 25, startOffset: 0 });
  });

  it('gives the trimmed text, the object name as label, the length and the sound', () => {
    expect(content).toMatchObject({ text: '大標題', label: '標題卡', durationFrames: 75 });
    expect(content.patch.enterAnimation).toEqual({ preset: 'fade' });
    expect(content.patch.textSound).toEqual({ enabled: true, volume: 0.8, mode: 'perChar', offsetSeconds: 0, source: 'builtin', soundId: 'ding' });
    expect(textCardClipContent(object, card, portrait, 30, 'objlib:card@v1#sound').patch.textSound).toMatchObject({ source: 'asset', assetId: 'objlib:card@v1#sound' });
  });

  it.each([
    ['the sample text', { text: '  ' }, '範例'],
    ['the object name', { text: '' }, '標題卡'],
  ])('falls back to %s', (_name, clip, text) => {
    const blank = { ...card, sampleText: text === '標題卡' ? ' ' : card.sampleText, clip: { ...card.clip, ...clip } };
    expect(textCardClipContent(object, blank, portrait, 30).text).toBe(text);
  });

  it.each([
    ['"builtin"', { source: 'builtin' }],
    ['no source (built-in by default)', {}],
  ])('keeps a built-in sound whose record names %s, card to clip and clip to card', (_name, source) => {
    const stored = { enabled: true, soundId: 'ding', mode: 'perChar', ...source };
    const withSound = { ...card, clip: { ...card.clip, textSound: stored } };
    expect(textCardClipContent(object, withSound, portrait, 30).patch.textSound).toEqual({
      enabled: true,
      volume: 0.8,
      mode: 'perChar',
      offsetSeconds: 0,
      source: 'builtin',
      soundId: 'ding',
    });
    const clip: Clip = {
      id: 'c',
      assetId: 'a',
      trackId: 'v2',
      timelineStartFrame: 0,
      sourceInFrame: 0,
      sourceOutFrame: 30,
      label: 'L',
      text: '你好',
      source: 'user',
      textSound: stored,
    };
    expect(buildTextCardTemplate(clip, portrait, 30).clip.textSound).toEqual({ enabled: true, source: 'builtin', soundId: 'ding', mode: 'perChar' });
  });

  it('leaves a disabled sound out', () => {
    const quiet = { ...card, clip: { ...card.clip, textSound: { enabled: false, source: 'builtin', soundId: 'pop' } } };
    expect(textCardClipContent(object, quiet, portrait, 30, 'objlib:x@v1#sound').patch).not.toHaveProperty('textSound');
  });

  it('does not count a reply without a clip as a card', () => {
    expect(readTextCardFile({ sampleText: 'x' })).toBeUndefined();
    expect(readTextCardFile('<html>')).toBeUndefined();
  });

  it('styles the thumbnail sample text for its width', () => {
    expect(cardPreviewStyle(card, 480)).toEqual({
      fontFamily: '"Noto Sans TC", \'PingFang TC\', sans-serif',
      fontSize: 30,
      fontWeight: 700,
      color: '#fff',
      WebkitTextStroke: '4px #000',
      paintOrder: 'stroke fill',
      textShadow: '0 0 5px #ff0',
      backgroundColor: '#123456',
      padding: '2.5px 5px',
      borderRadius: 3,
    });
    expect(cardPreviewStyle({ ...card, clip: { text: 'x', textStyle: {} } }, 480)).toBeUndefined();
  });
});

describe('text card files', () => {
  const index = readLibraryIndex({
    root: '/lib',
    objects: [{ key: 'star', type: 'sticker', name: 'Star', files: { main: 'star.png' }, media: { width: 200, height: 400 } }],
  });

  it('turns the card stickers into clip stickers sized by the canvas height and lists missing ones', () => {
    const { stickers, missing } = cardStickersFromCard(card, index, portrait);
    expect(missing).toEqual(['gone']);
    expect(stickers).toHaveLength(1);
    expect(stickers[0]).toMatchObject({
      objectKey: 'star',
      path: '/lib/star.png',
      xPercent: 3,
      yPercent: -9,
      scale: 0.96,
      rotation: 15,
      opacity: 1,
      positionLink: { target: 'frame', anchor: 'tr' },
    });
  });

  it('builds a card from a title clip and reads it back into the same stickers', () => {
    const [sticker] = cardStickersFromCard(card, index, portrait).stickers;
    const clip: Clip = {
      id: 'c',
      assetId: 'a',
      trackId: 'v2',
      timelineStartFrame: 0,
      sourceInFrame: 0,
      sourceOutFrame: 45,
      label: 'L',
      text: ' 你好 ',
      source: 'user',
      textStyle: card.clip.textStyle as Clip['textStyle'],
      textSound: { enabled: true, source: 'asset', assetId: 'x' },
      textCardStickers: [{ ...sticker, opacity: 0.5 }],
    };
    const template = buildTextCardTemplate(clip, portrait, 30);
    expect(template).toMatchObject({ authorFps: 30, designCanvas: portrait, sampleText: '你好', durationSeconds: 1.5 });
    expect(template.clip).toEqual({ text: '你好', textStyle: card.clip.textStyle });
    expect(template.stickers).toEqual([
      { object: 'star', positionLink: { target: 'frame', anchor: 'tr' }, xPercent: 3, yPercent: -9, heightRatio: 0.2, rotation: 15, opacity: 0.5 },
    ]);
    const again = cardStickersFromCard(readTextCardFile(JSON.parse(JSON.stringify(template)))!, index, portrait).stickers[0];
    expect({ ...again, id: sticker.id }).toEqual({ ...sticker, opacity: 0.5 });
  });
});
