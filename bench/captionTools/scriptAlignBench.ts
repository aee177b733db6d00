// Times the script correction's alignment: a 50,000-character narration script against 1,000
// caption characters (50 captions of 20, taken from the script's first stretch with one misheard
// character in ten). The band widens with the length difference, so this is the table's largest
// shape a real script meets. One call runs one alignment and answers its time, so a driver can
// alternate browsers call by call. The same code runs in Node and in browsers (bundled per target).
import { alignScriptToCaptions } from '../../editing/ui/ai/captionTools/scriptAlignment.ts';

export interface ScriptAlignCase {
  readonly scriptCharacters: number;
  readonly captionCharacters: number;
}

export interface ScriptAlignRun {
  readonly ms: number;
  readonly similarity: number;
  readonly changed: number;
  /** Cells of the banded table: (captions + 1) × (2w + 1). */
  readonly cells: number;
  readonly problems: readonly string[];
}

const WORDS = '今天我們要來聊聊怎麼把一支口播影片剪得更緊湊讓觀眾一直看下去首先要把停頓和重複的句子拿掉再把重點放大';
const PUNCTUATION = ['，', '。', '！', '？', '、'];

function scriptOf(length: number): string {
  let text = '';
  let count = 0;
  for (let i = 0; count < length; i += 1) {
    text += WORDS[(i * 7 + Math.floor(i / WORDS.length)) % WORDS.length];
    count += 1;
    if (i % 13 === 12) text += PUNCTUATION[i % PUNCTUATION.length];
    if (i % 97 === 96) text += '\n';
  }
  return text;
}

function captionsOf(script: string, characters: number): string[] {
  const letters = [...script].filter((point) => /[\p{L}\p{N}]/u.test(point)).slice(0, characters);
  const misheard = letters.map((point, index) => (index % 10 === 5 ? '聽' : point));
  const captions: string[] = [];
  for (let at = 0; at < misheard.length; at += 20) captions.push(misheard.slice(at, at + 20).join(''));
  return captions;
}

export function runScriptAlign(options: ScriptAlignCase): ScriptAlignRun {
  const script = scriptOf(options.scriptCharacters);
  const captions = captionsOf(script, options.captionCharacters);
  const started = performance.now();
  const result = alignScriptToCaptions(captions, script);
  const ms = performance.now() - started;
  const w = Math.max(60, Math.abs(options.captionCharacters - options.scriptCharacters) + 60);
  const problems = result.changed === 0 ? ['the alignment changed no caption'] : [];
  return { ms, similarity: result.similarity, changed: result.changed, cells: (options.captionCharacters + 1) * (2 * w + 1), problems };
}
