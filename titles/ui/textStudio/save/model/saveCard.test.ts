import { describe, expect, it } from 'vitest';
import { readTextCardFile, type SaveTextCardRequest } from '../../../../../project/ui/objectLibrary/index.ts';
import { cardClip } from '../../sound/testing/studioPanelProps.ts';
import { cardSaveRequest, saveCard, splitCardTags } from './saveCard.ts';
import { defaultStyleName, saveCardStyle } from './saveStyle.ts';
import { EMPTY_TEXT_PRESET_LIBRARY } from '../../../../../pages/ui/textPresets/textPresets.ts';

const canvas = { width: 1920, height: 1080 };
const sticker = (id: string, objectKey: string) => ({
  id,
  objectKey,
  name: id,
  path: `/lib/${id}.png`,
  mediaType: 'image',
  width: 200,
  height: 400,
  loop: false,
  xPercent: 5,
  yPercent: -10,
  scale: 0.5,
  rotation: 0,
  opacity: 1,
});

describe('the tags of a saved card', () => {
  it.each([
    ['哭，可憐、綜藝', ['哭', '可憐', '綜藝']],
    [' 哭 ,可憐\t綜藝\n', ['哭', '可憐', '綜藝']],
    ['，、, ', []],
    ['', []],
    ['love,,heart', ['love', 'heart']],
  ])('%j gives %j', (text, want) => {
    expect(splitCardTags(text)).toEqual(want);
  });
});

describe('the request that saves a card', () => {
  it('names the card, sends three tags and a template without the sticker that names no library object', () => {
    const clip = cardClip({
      textCardStickers: [sticker('kept', 'pack/tear'), sticker('own', '')],
      textSound: { enabled: true, source: 'builtin', soundId: 'ding', volume: 0.6, mode: 'start', offsetSeconds: 0.2 },
    });
    const request = cardSaveRequest(
      clip,
      { name: '  可憐的小狗哭了，眼淚停不下來一直掉一直掉了  ', category: '綜藝', tags: '哭，可憐、綜藝' },
      canvas,
      30,
    ) as SaveTextCardRequest;
    expect(request.name).toBe('可憐的小狗哭了，眼淚停不下來一直掉一直掉');
    expect(request.tags).toEqual(['哭', '可憐', '綜藝']);
    expect(request.template.stickers).toEqual([{ object: 'pack/tear', xPercent: 5, yPercent: -10, heightRatio: 0.1852 }]);
    expect(request.template.clip.textSound).toEqual({ enabled: true, source: 'builtin', soundId: 'ding', volume: 0.6, mode: 'start', offsetSeconds: 0.2 });
    expect(request.template).toMatchObject({ authorFps: 30, designCanvas: canvas, sampleText: '可憐的小狗哭了', durationSeconds: 3 });
    // What the library keeps reads back as a card.
    expect(readTextCardFile(JSON.parse(JSON.stringify(request.template)))?.stickers).toHaveLength(1);
  });

  it('keeps a project sound file out of the card', () => {
    const clip = cardClip({ textSound: { enabled: true, source: 'asset', assetId: 'bell', volume: 1, mode: 'start' } });
    const request = cardSaveRequest(clip, { name: 'x', category: '標題', tags: '' }, canvas, 30) as SaveTextCardRequest;
    expect(request.template.clip.textSound).toBeUndefined();
    expect(request.tags).toEqual([]);
  });

  it('asks for a name when the field is blank', () => {
    expect(cardSaveRequest(cardClip(), { name: '   ', category: '標題', tags: '哭' }, canvas, 30)).toEqual({ error: '請輸入名稱' });
  });

  it.each([
    ['a key', async () => 'my/card_1', { ok: true, message: '已存進物件資料庫的「我的字卡」（my/card_1）' }],
    ['a failure', async () => Promise.reject(new Error('存不進物件資料庫')), { ok: false, message: '存不進物件資料庫' }],
  ])('answers %s with the panel message', async (_name, save, want) => {
    const request = cardSaveRequest(cardClip(), { name: 'x', category: '標題', tags: '' }, canvas, 30) as SaveTextCardRequest;
    expect(await saveCard(request, save)).toEqual(want);
  });
});

describe('saving the card look as a style', () => {
  it('adds a preset of the look for the canvas, named uniquely, with the text start as its sample', () => {
    const clip = cardClip({ advancedText: { enabled: true } });
    const first = saveCardStyle(EMPTY_TEXT_PRESET_LIBRARY, clip, '  ', { width: 1080, height: 1920 }, 30, new Date(1000));
    expect(first.name).toBe('可憐的小狗哭了');
    expect(first.message).toBe('已存成「可憐的小狗哭了」，在「我的樣式」裡。');
    const [preset] = first.library.textStyles;
    expect(preset).toMatchObject({ presetName: '可憐的小狗哭了', designCanvas: { width: 1080, height: 1920 }, preview: { sampleText: '可憐的小狗哭了' } });
    expect(preset.style.fontSize).toBe(80);
    expect(preset.advancedText).toBeDefined();
    const second = saveCardStyle(first.library, clip, '可憐的小狗哭了', { width: 1080, height: 1920 }, 30, new Date(2000));
    expect(second.library.textStyles).toHaveLength(2);
    expect(second.name).not.toBe(first.name);
  });

  it.each([
    ['', '我的樣式'],
    ['  一二三四五六七八九十甲乙丙  ', '一二三四五六七八九十甲乙'],
  ])('starts the name field of text %j as %j', (text, want) => {
    expect(defaultStyleName(cardClip({ text }))).toBe(want);
  });
});
