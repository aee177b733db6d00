import { describe, expect, it } from 'vitest';
import type { SrtCue } from '../../model/srt.ts';
import {
  applyTranscriptRules,
  BUILT_IN_RULE_SETS,
  countReadingUnits,
  newRule,
  readCaptionRuleSet,
  splitAtPunctuation,
  SPLIT_MARKS,
  trimPunctuation,
  type CaptionRule,
} from './transcriptRules.ts';

const split = (overrides: Partial<CaptionRule> = {}): CaptionRule => ({ ...newRule('split_punctuation', 's'), ...overrides }) as CaptionRule;
const cue = (index: number, startFrame: number, endFrame: number, text: string): SrtCue => ({ index, startFrame, endFrame, text });
const SPEECH = '他說：「我不會，也不想學。」然後就走了。';

describe('splitAtPunctuation', () => {
  it.each([
    ['quoted speech stays whole and ends at 。」', SPEECH, true, ['他說：「我不會，也不想學。」', '然後就走了。']],
    ['unbalanced quotes split inside', '他說：「我不會，也不想學。然後就走了。', true, ['他說：', '「我不會，', '也不想學。', '然後就走了。']],
    ['quote awareness off splits inside', SPEECH, false, ['他說：', '「我不會，', '也不想學。', '」然後就走了。']],
    ['a run of marks stays together', '真的嗎？！好。', true, ['真的嗎？！', '好。']],
    ['straight quotes pair up', 'He said: "no, never!" Then left!', true, ['He said: "no, never!"', 'Then left!']],
    ['the remainder is the last piece', '第一句，第二句', true, ['第一句，', '第二句']],
    ['a closer without a mark before it does not end the piece', '叫「小明」的人來了。', true, ['叫「小明」的人來了。']],
  ])('%s', (_name, text, aware, want) => {
    expect(splitAtPunctuation(text, SPLIT_MARKS, aware)).toEqual(want);
  });
});

describe('countReadingUnits', () => {
  it.each([
    ['他說：「我不會」', 5],
    ['hello world, 123!', 3],
    ['ひらがなカタカナ한국', 10],
    // A Latin run goes on through the letters after it, CJK ones included.
    ['iPhone手機', 1],
    ['，。！ ', 0],
  ])('%s → %i', (text, want) => expect(countReadingUnits(text)).toBe(want));
});

describe('trimPunctuation', () => {
  it.each([
    ['all marks go, decimals and thousands stay', '價格 3.5 元，共 1,000 個。', '，,。．.', 'all', '價格 3.5 元共 1,000 個'],
    ['full-width digits keep their separator too', '３．５，好。', '，。．', 'all', '３．５好'],
    ['only the trailing run in scope end', '好，我們走吧。！', '，。！', 'end', '好，我們走吧'],
    ['blanks after the trailing run', '走吧。  ', '。', 'end', '走吧'],
    ['a caption of punctuation only keeps its text', '……。', '…。', 'all', '……。'],
    ['a number at the end keeps its point', '約 2.5', '.', 'end', '約 2.5'],
  ])('%s', (_name, text, marks, scope, want) => {
    expect(trimPunctuation(text, marks, scope as 'all' | 'end')).toBe(want);
  });
});

describe('applyTranscriptRules', () => {
  const demo = BUILT_IN_RULE_SETS[0]!.rules;

  it('splits the example in two, the frames shared by reading units', () => {
    expect(applyTranscriptRules([cue(7, 0, 140, SPEECH)], [split()], 30)).toEqual([cue(1, 0, 90, '他說：「我不會，也不想學。」'), cue(2, 90, 140, '然後就走了。')]);
  });

  it('keeps a cue whole when each piece would get fewer than 6 frames', () => {
    expect(applyTranscriptRules([cue(1, 0, 10, SPEECH)], [split()], 30)).toEqual([cue(1, 0, 10, SPEECH)]);
    expect(applyTranscriptRules([cue(1, 0, 12, SPEECH)], [split()], 30)).toHaveLength(2);
  });

  it('joins short pieces forward and a short rest onto the last piece', () => {
    const cues = applyTranscriptRules([cue(1, 0, 300, '好，是的，我們明天一起去公園散步，對。')], [split({ minChars: 5 })], 30);
    expect(cues.map((entry) => entry.text)).toEqual(['好，是的，我們明天一起去公園散步，對。']);
    const two = applyTranscriptRules([cue(1, 0, 300, '好，是的，我們明天一起去，公園散步好嗎，對。')], [split({ minChars: 5 })], 30);
    expect(two.map((entry) => entry.text)).toEqual(['好，是的，我們明天一起去，', '公園散步好嗎，對。']);
  });

  it('fills gaps shorter than the limit only: a gap of exactly the limit and overlaps stay', () => {
    const gap = { ...newRule('fill_gap', 'g'), maxGapSeconds: 1 } as CaptionRule;
    const cues = [cue(1, 0, 30, '一'), cue(2, 59, 90, '二'), cue(3, 120, 150, '三'), cue(4, 140, 170, '四')];
    expect(applyTranscriptRules(cues, [gap], 30).map((entry) => [entry.startFrame, entry.endFrame])).toEqual([
      [0, 59],
      [59, 90],
      [120, 150],
      [140, 170],
    ]);
  });

  it('sorts by start, runs only enabled rules in order, and renumbers', () => {
    const trim = { ...newRule('trim_end_punctuation', 't'), scope: 'end' } as CaptionRule;
    const off = { ...split(), enabled: false } as CaptionRule;
    const cues = applyTranscriptRules([cue(9, 60, 90, '後來呢？'), cue(3, 0, 30, '先說，這樣。')], [off, trim], 30);
    expect(cues).toEqual([cue(1, 0, 30, '先說，這樣'), cue(2, 60, 90, '後來呢')]);
  });

  it('the demo set splits then fills; the none set changes nothing', () => {
    const cues = [cue(1, 0, 140, SPEECH), cue(2, 150, 180, '好。')];
    expect(applyTranscriptRules(cues, demo, 30).map((entry) => [entry.startFrame, entry.endFrame, entry.text])).toEqual([
      [0, 90, '他說：「我不會，也不想學。」'],
      [90, 150, '然後就走了。'],
      [150, 180, '好。'],
    ]);
    expect(applyTranscriptRules(cues, BUILT_IN_RULE_SETS[1]!.rules, 30)).toEqual(cues);
  });
});

describe('readCaptionRuleSet', () => {
  it('takes a user set, clamps parameters, drops unknown rules; refuses built-in ids and nameless sets', () => {
    const set = readCaptionRuleSet({
      id: 'rules_a',
      name: '訪談',
      rules: [
        { id: 'x', type: 'split_punctuation', enabled: true, minChars: 99 },
        { id: 'y', type: 'shout' },
        { id: 'z', type: 'fill_gap', maxGapSeconds: -1 },
      ],
    });
    expect(set?.rules).toEqual([
      { id: 'x', type: 'split_punctuation', enabled: true, marks: SPLIT_MARKS, minChars: 50, keepQuotes: true },
      { id: 'z', type: 'fill_gap', enabled: false, maxGapSeconds: 0 },
    ]);
    expect(readCaptionRuleSet({ id: 'none', name: 'x', rules: [] })).toBeNull();
    expect(readCaptionRuleSet({ id: 'a', name: '', rules: [] })).toBeNull();
  });
});
