import { describe, expect, it } from 'vitest';
import { stickerBox, stickersOf, type LibraryObject, type PositionTarget } from '../../../../../project/ui/objectLibrary/index.ts';
import { cardClip } from '../../sound/testing/studioPanelProps.ts';
import { matchingStickers, offsetSliders, placementAt, stickerOf, withStickerAnchor, withStickerLink } from './stickerEdits.ts';

const canvas = { width: 1920, height: 1080 };
const object = (key: string, type: string, name: string, category = '', tags: string[] = [], description = ''): LibraryObject => ({
  key,
  version: 1,
  type,
  name,
  description,
  category,
  tags,
  files: { main: `${key}.png` },
});

describe('the stickers a search finds', () => {
  const objects = [
    object('tear', 'sticker', '眼淚', '表情', ['哭', 'Sad']),
    object('heart', 'sticker', 'Heart', '愛心'),
    object('card', 'textCard', '眼淚字卡'),
    object('note', 'sticker', '音符', '', [], '有眼淚的說明'),
  ];
  it.each([
    ['', ['tear', 'heart', 'note']],
    ['  眼淚 ', ['tear']],
    ['sad', ['tear']],
    ['HEART', ['heart']],
    ['愛心', ['heart']],
    ['沒有', []],
  ])('%j finds %j (stickers only, by name, category and tags)', (query, keys) => {
    expect(matchingStickers(objects, query).map((found) => found.key)).toEqual(keys);
  });
});

describe('linking a sticker anew', () => {
  // A title moved and turned by its transform, so each link places the sticker differently.
  const sticker = {
    id: 's1',
    objectKey: 'tear',
    name: '眼淚',
    path: '/lib/tear.png',
    mediaType: 'image',
    width: 300,
    height: 300,
    loop: false,
    xPercent: 4,
    yPercent: -14,
    scale: 0.6,
    rotation: 10,
    opacity: 1,
  };
  const clip = cardClip({ transform: { scale: 1.5, xPercent: 10, yPercent: -5, rotation: 20, opacity: 1 }, textCardStickers: [sticker] });
  const boxAt = (card: typeof clip) => {
    const { style, transform, context } = placementAt(card, 0, canvas, 30);
    return stickerBox(stickerOf(card, 's1')!, style, transform, context);
  };

  // Within a twentieth of a percent: the stored offsets are rounded.
  it.each(['text', 'frame', 'canvas'] as const)('to %s keeps it where it is on screen, anchor "tr"', (target: PositionTarget) => {
    const linked = withStickerLink(clip, 's1', target, 0, canvas, 30);
    expect(stickerOf(linked, 's1')?.positionLink).toEqual({ target, anchor: 'tr' });
    const before = boxAt(clip);
    const after = boxAt(linked);
    for (const key of Object.keys(before) as (keyof typeof before)[]) expect(after[key], key).toBeCloseTo(before[key] as number, 1);
    // And back again from that link to another.
    const again = withStickerLink(linked, 's1', target === 'canvas' ? 'text' : 'canvas', 0, canvas, 30);
    const back = boxAt(again);
    for (const key of Object.keys(before) as (keyof typeof before)[]) expect(back[key], key).toBeCloseTo(before[key] as number, 1);
  });

  it('keeps the anchor it had, and a new frame anchor starts at no offset', () => {
    const framed = withStickerAnchor(withStickerLink(clip, 's1', 'frame', 0, canvas, 30), 's1', 'bl');
    expect(stickerOf(framed, 's1')).toMatchObject({ positionLink: { target: 'frame', anchor: 'bl' }, xPercent: 0, yPercent: 0 });
    expect(stickerOf(withStickerLink(framed, 's1', 'canvas', 0, canvas, 30), 's1')?.positionLink).toEqual({ target: 'canvas', anchor: 'bl' });
  });

  it('leaves the clip alone for a sticker that is gone or a link it already has', () => {
    expect(withStickerLink(clip, 'gone', 'frame', 0, canvas, 30)).toBe(clip);
    const linked = withStickerLink(clip, 's1', 'text', 0, canvas, 30);
    expect(withStickerLink(linked, 's1', 'text', 0, canvas, 30)).toBe(linked);
    expect(stickersOf(withStickerAnchor(clip, 'gone', 'bl'))).toEqual(stickersOf(clip));
  });

  it.each([
    [undefined, '水平（相對字卡）', '垂直（相對字卡）', -14],
    ['text', '水平（相對字卡）', '垂直（相對字卡）', 0],
    ['frame', '水平（錨點偏移）', '垂直（錨點偏移）', 0],
    ['canvas', '水平（畫面中心）', '垂直（畫面中心）', 0],
  ] as const)('labels the offset of a %s link', (target, x, y, resetY) => {
    expect(offsetSliders({ ...sticker, ...(target ? { positionLink: { target, anchor: 'tr' } } : {}) } as never)).toEqual({ x, y, resetY });
  });
});
