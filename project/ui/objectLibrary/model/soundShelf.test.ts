import { describe, expect, it } from 'vitest';
import { isShelfSound, soundImportSummary, type SoundImportResult } from './soundShelf.ts';

const ok = (path: string): SoundImportResult => ({ ok: true, path });
const failed = (path: string, error: string): SoundImportResult => ({ ok: false, path, error });

describe('the sound import summary', () => {
  it.each<[string, SoundImportResult[], string]>([
    ['all added', [ok('/a/x.wav'), ok('/a/y.mp3')], '已加入 2 個音效到「我的音效」。'],
    ['none added, none failed', [], '沒有加入任何音效。'],
    [
      'exactly three failures: all named, no ellipsis',
      [ok('/s/ok.wav'), failed('/s/a.txt', '格式'), failed('C:\\music\\b.wma', '壞檔'), failed('c.ogg', '找不到')],
      '已加入 1 個音效到「我的音效」；3 個失敗：a.txt（格式）、b.wma（壞檔）、c.ogg（找不到）',
    ],
    [
      'four failures: the first three, then an ellipsis',
      [failed('/1.txt', 'e1'), failed('/2.txt', 'e2'), failed('/3.txt', 'e3'), failed('/4.txt', 'e4')],
      '沒有加入任何音效；4 個失敗：1.txt（e1）、2.txt（e2）、3.txt（e3）…',
    ],
  ])('%s', (_name, results, summary) => {
    expect(soundImportSummary(results)).toBe(summary);
  });
});

describe('the shelf', () => {
  it.each([
    [{ type: 'sound', pack: 'my-sounds', key: 'my-sounds/a' }, true],
    [{ type: 'sound', key: 'my-sounds/a' }, true],
    [{ type: 'sound', pack: 'korvel-basic', key: 'korvel-basic/chime' }, false],
    [{ type: 'textCard', pack: 'my-sounds', key: 'my-sounds/card' }, false],
  ])('%o deletable: %s', (object, deletable) => {
    expect(isShelfSound(object)).toBe(deletable);
  });
});
