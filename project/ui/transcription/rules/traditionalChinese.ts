// Simplified to Traditional Chinese as written in Taiwan: a short table of whole words that carry
// Taiwan usage (軟體, 設定, 專案, 影片 …) replaced first, then OpenCC's character conversion "s2tw",
// which the local service runs. Several texts go in one request, so a conversion is whole or
// fails as a whole: a caller never gets half of its texts converted.
import { jsonPost, requestServiceJson, type LocalServiceOptions } from '../../../../pages/ground/bridge/localService.ts';
import { SERVICE_ROUTES } from '../../../../runtime/scripts/service-routes.mjs';

export const CONVERT_NO_ANSWER = '簡轉繁沒有完成（輸出服務沒有回應）';

/** Whole-word replacements, applied in this order, each on the result of the one before. */
export const traditionalWordPairs: readonly (readonly [string, string])[] = [
  ['什么', '什麼'],
  ['为什么', '為什麼'],
  ['怎么样', '怎麼樣'],
  ['这样', '這樣'],
  ['这里', '這裡'],
  ['那里', '那裡'],
  ['里面', '裡面'],
  ['听写', '聽寫'],
  ['听打', '聽打'],
  ['导入', '導入'],
  ['轨道', '軌道'],
  ['时间轴', '時間軸'],
  ['剪辑', '剪輯'],
  ['录音', '錄音'],
  ['声音', '聲音'],
  ['软件', '軟體'],
  ['设置', '設定'],
  ['项目', '專案'],
  ['视频', '影片'],
  ['资料', '資料'],
  ['内容', '內容'],
  ['时候', '時候'],
  ['问题', '問題'],
  ['发现', '發現'],
  ['说明', '說明'],
  ['说错', '說錯'],
  ['重来', '重來'],
  ['继续', '繼續'],
  ['应该', '應該'],
  ['还是', '還是'],
  ['实际', '實際'],
  ['现在', '現在'],
  ['这个', '這個'],
  ['那个', '那個'],
  ['这些', '這些'],
  ['那些', '那些'],
];

/** The text with the table's words replaced, row by row. */
export function applyTraditionalWords(text: string): string {
  return traditionalWordPairs.reduce((result, [simplified, replacement]) => result.replaceAll(simplified, replacement), text);
}

/** OpenCC's configuration for Simplified to Traditional with Taiwan characters. */
export const OPENCC_CONFIG = 's2tw';

/** The texts after the word table and the service's OpenCC, in order; rejects (converting none) when the service fails. */
export async function toTraditionalChineseAll(texts: readonly string[], options: LocalServiceOptions = {}): Promise<string[]> {
  if (texts.length === 0) return [];
  // One request: the texts one a line (line breaks inside a text travel as their own lines).
  const lines = texts.map((text) => applyTraditionalWords(text).split('\n'));
  let reply: unknown;
  try {
    reply = await requestServiceJson(SERVICE_ROUTES.textConvert, jsonPost({ text: lines.flat().join('\n'), config: OPENCC_CONFIG }), CONVERT_NO_ANSWER, options);
  } catch {
    throw new Error(CONVERT_NO_ANSWER);
  }
  const converted = typeof reply === 'object' && reply !== null && typeof (reply as { text?: unknown }).text === 'string' ? (reply as { text: string }).text : undefined;
  const out = converted?.split('\n');
  if (!out || out.length !== lines.flat().length) throw new Error(CONVERT_NO_ANSWER);
  let at = 0;
  return lines.map((parts) => {
    const text = out.slice(at, at + parts.length).join('\n');
    at += parts.length;
    return text;
  });
}

/** One text to Traditional Chinese (the word table, then OpenCC). */
export async function toTraditionalChinese(text: string, options: LocalServiceOptions = {}): Promise<string> {
  return (await toTraditionalChineseAll([text], options))[0]!;
}
