// The models of the AI subtitle tools: which captions they work on, the script alignment (its
// acceptance cases, punctuation-only captions, the widening band, tidying a slice), applying the
// script to translated captions, candidate script paths, and translating and restoring.
import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { captionSourceText, subtitleClipsForTool } from './captionScope.ts';
import { alignCharacters, alignScriptToCaptions, applyScriptText, cleanScriptSlice, scriptCandidatePaths } from './scriptAlignment.ts';
import { applyTranslations, restoreSourceTexts } from './translation.ts';

const caption = (id: string, text: string, extra: Partial<Clip> = {}): Clip =>
  ({ id, assetId: 'a', trackId: 't1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30, label: text, text, source: 'user', ...extra }) as Clip;

describe('the captions a tool works on', () => {
  const clips = [
    caption('b', '二', { trackId: 't2', timelineStartFrame: 50 }),
    caption('a', '一', { trackId: 't2', timelineStartFrame: 10 }),
    caption('c', '三', { trackId: 't3', timelineStartFrame: 0 }),
    caption('d', '四', { trackId: 't3', timelineStartFrame: 5 }),
    caption('blank', '  ', { trackId: 't3' }),
  ];
  const project = { clips } as unknown as ProjectDocument;
  it.each([
    ['the selected captions by start', ['d', 'c', 'blank'], ['c', 'd'], true],
    ['the busiest track, the first in clip order on a tie', [], ['a', 'b'], false],
  ])('%s', (_, selected, ids, fromSelection) => {
    const scope = subtitleClipsForTool(project, selected);
    expect(scope.clips.map((clip) => clip.id)).toEqual(ids);
    expect(scope.selected).toBe(fromSelection);
  });
});

describe('script alignment', () => {
  it('takes the wording and punctuation from the script', () => {
    expect(alignScriptToCaptions(['你好嗎', '我很好'], '你好嗎？我很好。')).toEqual({ texts: ['你好嗎？', '我很好。'], similarity: 1, changed: 2 });
  });

  it('finds an unrelated script below the acceptance threshold', () => {
    const result = alignScriptToCaptions(['今天天氣很好', '我們去爬山'], 'The quarterly report is due on Friday morning.');
    expect(result.similarity).toBeLessThan(0.6);
  });

  it('corrects a misheard word and keeps the caption split where the captions were cut', () => {
    const result = alignScriptToCaptions(['大家好我是小明', '今天來聊剪接'], '大家好，我是曉明。\n今天來聊剪輯，\n');
    expect(result.texts).toEqual(['大家好，我是曉明。', '今天來聊剪輯']);
    expect(result.changed).toBe(2);
    expect(result.similarity).toBeCloseTo((2 * 11) / 26);
  });

  it('gives a punctuation-only caption the previous anchor: the previous keeps its text, it takes the stretch up to the next', () => {
    expect(alignScriptToCaptions(['你好嗎', '……', '我很好'], '你好嗎？我很好。').texts).toEqual(['你好嗎', '你好嗎？', '我很好。']);
  });

  it('aligns lists whose lengths differ by more than the narrowest band', () => {
    const a = [...'abcdefghij'];
    const b = [...'x'.repeat(150), ...a];
    const { mapping, similarity } = alignCharacters(a, b);
    expect([...mapping]).toEqual(a.map((_, index) => 150 + index));
    expect(similarity).toBeCloseTo(20 / 170);
    expect(alignCharacters([], b)).toMatchObject({ similarity: 0 });
  });

  it.each([
    ['第一行 \n  第二行', '第一行第二行'],
    ['好 \t  的', '好 的'],
    ['結束了。……', '結束了。'],
    ['真的嗎?...', '真的嗎?'],
    ['然後，', '然後'],
    ['  標題：  ', '標題'],
  ])('tidies %j into %j', (slice, tidy) => {
    expect(cleanScriptSlice(slice)).toBe(tidy);
  });

  it('writes the script text into the source of a translated caption and keeps its translation line', () => {
    const plain = applyScriptText(caption('p', '你好'), '你好！');
    expect([plain.text, plain.label]).toEqual(['你好！', '你好！']);
    const bilingual = applyScriptText(caption('b', '你好\nHello', { translation: { source: '你好', target: 'en', mode: 'bilingual' } }), '你好！');
    expect([bilingual.text, bilingual.label, captionSourceText(bilingual)]).toEqual(['你好！\nHello', '你好\nHello', '你好！']);
    const replaced = applyScriptText(caption('r', 'Hello', { translation: { source: '你好', target: 'en', mode: 'replace' } }), '你好！');
    expect([replaced.text, captionSourceText(replaced)]).toEqual(['Hello', '你好！']);
  });

  it('looks for a script beside the transcribed media', () => {
    const asset = (entry: Partial<Asset>) => ({ id: entry.name, path: '', ...entry }) as Asset;
    const assets = [
      asset({ type: 'subtitle', name: 'talk.mp4.SRT' }),
      asset({ type: 'video', name: 'talk.mp4', path: '/copies/talk.mp4', sourcePath: '/home/me/talk.mp4' }),
      asset({ type: 'subtitle', name: 'voice.wav.srt' }),
      asset({ type: 'audio', name: 'voice.wav', path: 'relative/voice.wav' }),
      asset({ type: 'video', name: 'other.mp4', path: '/home/me/other.mp4' }),
    ];
    expect(scriptCandidatePaths(assets)).toEqual(['/home/me/talk.txt']);
  });
});

describe('caption translation', () => {
  const captions = [caption('a', ' 你好 '), caption('b', '謝謝')];
  it('writes a bilingual translation under the source, skips a blank line, and restores exactly', () => {
    const translated = applyTranslations(captions, ['  Hello ', '   '], 'en', 'bilingual');
    expect(translated).toHaveLength(1);
    expect(translated[0]).toMatchObject({ id: 'a', text: '你好\nHello', label: ' 你好 ', translation: { source: '你好', target: 'en', mode: 'bilingual' } });
    const [restored] = restoreSourceTexts(translated);
    expect(restored.text).toBe('你好');
    expect('translation' in restored).toBe(false);
    expect(restoreSourceTexts(captions)).toEqual([]);
  });

  it('translates a translated caption again from its source, never stacking', () => {
    const [first] = applyTranslations(captions, ['Hello'], 'en', 'bilingual');
    const [second] = applyTranslations([first], ['こんにちは'], 'ja', 'replace');
    expect(second).toMatchObject({ text: 'こんにちは', translation: { source: '你好', target: 'ja', mode: 'replace' } });
  });
});
