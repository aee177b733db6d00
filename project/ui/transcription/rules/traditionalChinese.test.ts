import { describe, expect, it } from 'vitest';
import { applyTraditionalWords, toTraditionalChineseAll, traditionalWordPairs } from './traditionalChinese.ts';

describe('the Taiwan word table', () => {
  it.each([
    // Row 1 takes 什么 first, so row 2 never sees 为什么; OpenCC turns the 为 later.
    ['为什么', '为什麼'],
    ['软件设置', '軟體設定'],
    ['视频项目', '影片專案'],
    ['这个时间轴里面', '這個時間軸裡面'],
    ['我们开会', '我们开会'],
  ])('%s → %s', (text, want) => expect(applyTraditionalWords(text)).toBe(want));

  it('holds 36 rows, the last mapping a word to itself', () => {
    expect(traditionalWordPairs).toHaveLength(36);
    expect(traditionalWordPairs.at(-1)).toEqual(['那些', '那些']);
  });
});

describe('the service step', () => {
  it('sends the table’s result in one request and refuses an answer of another shape', async () => {
    const sent: unknown[] = [];
    const answering = (text: (sentText: string) => string) => ({
      baseUrl: 'http://service',
      token: 'secret',
      fetch: async (_url: string, init?: RequestInit) => {
        const body = JSON.parse(String(init?.body)) as { text: string; config: string };
        sent.push(body);
        return Response.json({ text: text(body.text) });
      },
    });
    expect(
      await toTraditionalChineseAll(
        ['软件', '为什么'],
        answering((text) => text.replace('为', '為')),
      ),
    ).toEqual(['軟體', '為什麼']);
    expect(sent).toEqual([{ text: '軟體\n为什麼', config: 's2tw' }]);
    await expect(
      toTraditionalChineseAll(
        ['a', 'b'],
        answering(() => 'a'),
      ),
    ).rejects.toThrow('簡轉繁沒有完成');
  });
});
