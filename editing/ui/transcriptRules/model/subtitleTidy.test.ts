import { describe, expect, it } from 'vitest';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { BUILT_IN_RULE_SETS, COMMON_TRIM_MARKS, type CaptionRuleSet } from '../../../../project/ui/transcription/rules/transcriptRules.ts';
import { makeClip } from '../../timeline/ops/fixtures.ts';
import { moveTextRuns, previewSubtitleTidy, stampRuleHistory, tidyNotice } from './subtitleTidy.ts';

const caption = (id: string, trackId: string, start: number, length: number, text: string, extra = {}) =>
  makeClip(id, trackId, start, 0, length, { text, label: text, ...extra });
const project = (clips: ReturnType<typeof caption>[]) => ({ ...createNewProject(new Date(0)), fps: 30, clips });
const SPEECH = '他說：「我不會，也不想學。」然後就走了。';
const demo = BUILT_IN_RULE_SETS[0]!;
const trimOnly: CaptionRuleSet = {
  id: 'rules_t',
  name: '去句尾',
  builtIn: false,
  rules: [{ id: 't', type: 'trim_end_punctuation', enabled: true, marks: COMMON_TRIM_MARKS, scope: 'end' }],
};

describe('previewSubtitleTidy', () => {
  it('splits on the busiest track: the first piece keeps the id, the next gets "_r2"; translated captions stay out', () => {
    const doc = project([
      caption('c1', 'v2', 0, 140, SPEECH, { timelineDurationFrames: 140, textRuns: [] }),
      caption('c2', 'v2', 150, 30, '好。'),
      caption('c3', 'v2', 200, 30, 'Hi', { translation: { source: '嗨', target: 'en', mode: 'replace' } }),
      caption('t1', 'v3', 0, 30, '標題'),
    ]);
    const preview = previewSubtitleTidy(doc, [], demo)!;
    expect(preview).toMatchObject({ scopeLabel: '字幕最多的軌道 V2', removeIds: ['c1', 'c2'], before: 2, after: 3, changed: 2 });
    expect(preview.clips.map((clip) => [clip.id, clip.timelineStartFrame, clip.sourceOutFrame, clip.text])).toEqual([
      ['c1', 0, 90, '他說：「我不會，也不想學。」'],
      ['c1_r2', 90, 60, '然後就走了。'],
      ['c2', 150, 30, '好。'],
    ]);
    expect(preview.clips[0]).not.toHaveProperty('timelineDurationFrames');
    expect(preview.clips[0]).not.toHaveProperty('textRuns');
  });

  it('a caption split again next to the piece an earlier tidy made gets an id of its own', () => {
    // A first tidy with a higher minimum left "a" and "a_r2"; with 5 the rest of "a" splits again.
    const doc = project([caption('a', 'v2', 0, 120, '一二三四五，六七八九十，'), caption('a_r2', 'v2', 120, 60, '甲乙丙丁戊。'), caption('a_r3', 'v3', 0, 30, '標題')]);
    const preview = previewSubtitleTidy(doc, ['a', 'a_r2'], demo)!;
    expect(preview.clips.map((clip) => [clip.id, clip.text])).toEqual([
      ['a', '一二三四五，'],
      ['a_r4', '六七八九十，'],
      ['a_r2', '甲乙丙丁戊。'],
    ]);
    expect(preview.changed).toBe(2);
  });

  it('trim-only sets change words alone, move styled runs, and leave unchanged captions as they are', () => {
    const runs = [
      { id: 'a', startOffset: 0, endOffset: 2, style: { color: '#ff0000' } },
      { id: 'b', startOffset: 4, endOffset: 5, style: {} },
    ];
    const doc = project([caption('c1', 'v2', 0, 30, '好啊，走。', { textRuns: runs }), caption('c2', 'v2', 40, 30, '沒事')]);
    const preview = previewSubtitleTidy(doc, ['c1', 'c2'], trimOnly)!;
    expect(preview).toMatchObject({ scopeLabel: '選取的字幕', before: 2, after: 2, changed: 1 });
    expect(preview.clips[0]).toMatchObject({ text: '好啊，走', label: '好啊，走', textRuns: [runs[0]] });
    expect(preview.clips[1]).toBe(doc.clips[1]);
  });

  it('has nothing to preview without captions', () => {
    expect(previewSubtitleTidy(project([makeClip('v', 'v1', 0, 0, 30)]), [], demo)).toBeNull();
  });
});

describe('moveTextRuns', () => {
  it.each([
    ['a run over removed marks shrinks', '好，走。', '好走', [0, 4], [0, 2]],
    ['a run past the end maps to the new length', '走。', '走', [1, 9], []],
    ['a run only over removed characters goes', '，好', '好', [0, 1], []],
  ])('%s', (_name, before, after, [start, end], want) => {
    const moved = moveTextRuns([{ id: 'r', startOffset: start!, endOffset: end!, style: {} }], before, after);
    expect(moved.map((run) => [run.startOffset, run.endOffset]).flat()).toEqual(want);
  });
});

describe('applying a tidy', () => {
  it('stamps a history entry on new and changed captions only, and words the notice', () => {
    const doc = project([caption('c1', 'v2', 0, 140, SPEECH), caption('c2', 'v2', 150, 30, '好。')]);
    const preview = previewSubtitleTidy(doc, [], demo)!;
    const clips = stampRuleHistory(preview, doc, demo, new Date(5000));
    expect(clips[0]!.subtitleRuleHistory).toEqual([
      { appliedAt: new Date(5000).toISOString(), ruleSet: demo, beforeText: SPEECH, afterText: '他說：「我不會，也不想學。」', startFrame: 0, endFrame: 90 },
    ]);
    expect(clips[1]!.subtitleRuleHistory).toMatchObject([{ beforeText: '', afterText: '然後就走了。', startFrame: 90, endFrame: 150 }]);
    expect(clips[2]).not.toHaveProperty('subtitleRuleHistory');
    expect(tidyNotice(demo, preview)).toMatch(/^已用「示範：標點斷句＋補空隙」整理現有字幕：2 句 → 3 句，變更 2 句；可以 (⌘|Ctrl\+)Z 復原。$/u);
  });
});
