import { describe, expect, it } from 'vitest';
import type { ReadabilityReport } from '../../../../pages/ui/readability/readability.ts';
import { planReadabilitySamples, summarizeReadabilityAudit, type AuditedSample, type SamplePlanInput } from './readabilitySamples.ts';

const caption = (timelineStartFrame: number, length: number) => ({ timelineStartFrame, length });
const kinds = (input: SamplePlanInput) => planReadabilitySamples(input).map((sample) => `${sample.kind}@${sample.frame}`);

describe('planReadabilitySamples', () => {
  it.each<[string, SamplePlanInput, readonly string[]]>([
    ['a 30-frame caption at 30 fps gets no quarters', { captionClip: caption(100, 30), visualClips: [], fps: 30 }, ['start@100', 'middle@115', 'end@129']],
    [
      'a 60-frame caption at 30 fps gets its quarters',
      { captionClip: caption(0, 60), visualClips: [], fps: 30 },
      ['start@0', 'quarter@15', 'middle@30', 'three-quarter@44', 'end@59'],
    ],
    [
      'an edit point at the second frame turns the start into edit-before',
      { captionClip: caption(100, 30), visualClips: [caption(101, 200)], fps: 30 },
      ['edit-before@100', 'edit-after@101', 'middle@115', 'end@129'],
    ],
    [
      'a clip covering the whole caption adds no edit point',
      { captionClip: caption(100, 30), visualClips: [caption(0, 500)], fps: 30 },
      ['start@100', 'middle@115', 'end@129'],
    ],
    [
      'an edit point on the first frame is not inside the caption',
      { captionClip: caption(100, 30), visualClips: [caption(100, 10), caption(130, 10)], fps: 30 },
      ['start@100', 'edit-before@109', 'edit-after@110', 'middle@115', 'end@129'],
    ],
    [
      'a shot change beats an edit point on the same frame',
      { captionClip: caption(0, 30), visualClips: [caption(10, 100)], fps: 30, detectedBoundaries: [{ frame: 10, score: 62.4 }] },
      ['start@0', 'shot-before@9', 'shot-after@10', 'middle@15', 'end@29'],
    ],
    ['a negative start counts from frame 0', { captionClip: caption(-5, 1), visualClips: [], fps: 30 }, ['start@0']],
  ])('%s', (_name, input, want) => {
    expect(kinds(input)).toEqual(want);
  });

  it('labels shot changes with their rounded score', () => {
    const samples = planReadabilitySamples({ captionClip: caption(0, 30), visualClips: [], fps: 30, detectedBoundaries: [{ frame: 20, score: 62.6 }] });
    expect(samples.filter((sample) => sample.kind.startsWith('shot')).map((sample) => [sample.id, sample.label])).toEqual([
      ['shot-before:19', '偵測鏡頭前一格 · 變化 63 分'],
      ['shot-after:20', '偵測鏡頭後一格 · 變化 63 分'],
    ]);
  });

  it('with many cuts keeps the three required frames and the six of highest priority, earliest first', () => {
    const samples = planReadabilitySamples({
      captionClip: caption(0, 300),
      visualClips: [caption(40, 40), caption(120, 40), caption(200, 40)],
      fps: 30,
      detectedBoundaries: [
        { frame: 250, score: 40 },
        { frame: 100, score: 80 },
      ],
    });
    expect(samples).toHaveLength(9);
    expect(samples.map((sample) => `${sample.kind}@${sample.frame}`)).toEqual([
      'start@0',
      'edit-before@39',
      'edit-after@40',
      'shot-before@99',
      'shot-after@100',
      'middle@150',
      'shot-before@249',
      'shot-after@250',
      'end@299',
    ]);
  });
});

const analysis = (score: number, grade: ReadabilityReport['grade']): ReadabilityReport => ({
  score,
  grade,
  contrastRatio: 3.2,
  tone: 'bright',
  complexity: 'busy',
  averageLuminance: 0.7,
  luminanceSpread: 0.5,
  edgeRatio: 0.3,
  region: { x: 0.1, y: 0.7, width: 0.8, height: 0.2 },
  zones: [],
  issues: [],
  fixes: [],
});
const ready = (frame: number, score: number, grade: ReadabilityReport['grade']): AuditedSample => ({
  id: `start:${frame}`,
  frame,
  kind: 'start',
  label: '字幕開始',
  status: 'ready',
  analysis: analysis(score, grade),
  sourceLabel: 'x',
});
const unavailable = (frame: number): AuditedSample => ({ id: `end:${frame}`, frame, kind: 'end', label: '字幕結束', status: 'unavailable', message: 'timeout' });

describe('summarizeReadabilityAudit', () => {
  it('takes the worst sample (the earlier one on a tie), the rounded mean of the graded ones and the counts', () => {
    const summary = summarizeReadabilityAudit([ready(30, 90, 'good'), unavailable(40), ready(20, 55, 'poor'), ready(10, 55, 'poor'), ready(25, 70, 'attention')]);
    expect(summary).toMatchObject({ grade: 'poor', averageScore: 68, checkedCount: 4, unavailableCount: 1, riskyCount: 3 });
    expect(summary?.worstSample.frame).toBe(10);
    expect(summary?.samples.map((sample) => sample.frame)).toEqual([10, 20, 25, 30, 40]);
  });

  it('gives no summary when no sample could be graded', () => {
    expect(summarizeReadabilityAudit([unavailable(1), unavailable(2)])).toBeNull();
    expect(summarizeReadabilityAudit([])).toBeNull();
  });
});
