// The two offline planners and the annotation brief: caption clean-up with shifted markers, the
// sample plan, stroke reduction, where a drawing lies and what it covers, and the keyword rules.
import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { fixtureDocument } from '../../agent/executorFixture.ts';
import { annotationPrompt, buildAnnotation, planFromAnnotationOffline, type AnnotationStroke } from './annotationBrief.ts';
import { validateEditPlan } from './editPlans.ts';
import { planFromProjectOffline, subtitleCleanupOperations } from './offlinePlanner.ts';

const caption = (id: string, start: number, length: number, text: string): Clip => ({
  id,
  assetId: 'asset_t',
  trackId: 'v2',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: length,
  label: id,
  source: 'user',
  text,
});

const withClips = (clips: readonly Clip[], fps = 30): ProjectDocument => ({ ...fixtureDocument(), fps, clips });
const NOW = new Date('2026-12-18T00:00:00.000Z');

describe('caption clean-up', () => {
  it('cuts a 2 s gap 6 frames inside each caption and moves later markers left by the cut', () => {
    const ops = subtitleCleanupOperations(withClips([caption('s1', 0, 30, '大家好'), caption('s2', 90, 30, '今天聊剪接'), caption('s3', 130, 10, '我')]));
    expect(ops).toEqual([
      { op: 'delete_range', startFrame: 36, endFrame: 84, trackIds: ['v1', 'a1', 'v2'], reason: '字幕段落間長空白 60 frames' },
      { op: 'add_marker', frame: 82, label: '待檢查: s3', color: 'yellow', note: '疑似片段口誤，請人工確認是否要刪除。' },
    ]);
  });

  it('merges a test caption touching the gaps around it into one deletion with every reason', () => {
    // At 2 fps the margin is 0 frames, so the gaps reach the test caption's edges.
    const ops = subtitleCleanupOperations(withClips([caption('s1', 0, 2, '開場白'), caption('s2', 10, 2, '感謝觀看！'), caption('s3', 20, 2, '下一段')], 2));
    expect(ops).toEqual([
      {
        op: 'delete_range',
        startFrame: 2,
        endFrame: 20,
        trackIds: ['v1', 'a1', 'v2'],
        reason: '字幕段落間長空白 8 frames / 疑似誤觸或測試輸出 / 字幕段落間長空白 8 frames',
      },
    ]);
  });

  it('a project without anything to clean up gets the sample plan of the chosen clip, which validates', () => {
    const base = fixtureDocument();
    // A 5 s clip: longer than 4 s, so the plan trims a second off its end.
    const document = { ...base, clips: base.clips.map((clip) => (clip.id === 'c1' ? { ...clip, sourceOutFrame: 150 } : clip)).filter((clip) => clip.id !== 'c2') };
    const plan = planFromProjectOffline(document, '幫我新增音訊', document.clips[0], NOW);
    expect(plan).toMatchObject({ id: `ai_plan_${NOW.getTime()}`, provider: 'mock', prompt: '幫我新增音訊' });
    expect(plan.operations.map((op) => (op as { op: string }).op)).toEqual([
      'trim_clip',
      'set_transform',
      'add_motion_keyframe',
      'add_motion_keyframe',
      'add_text',
      'export_clip',
      'generate_image',
      'generate_music',
      'add_audio',
    ]);
    expect(plan.operations[0]).toEqual({ op: 'trim_clip', clipId: 'c1', sourceOutFrame: 120 });
    expect(validateEditPlan(document, plan).operationResults.filter((result) => !result.valid)).toEqual([]);
  });
});

const stroke = (tool: AnnotationStroke['tool'], points: readonly (readonly [number, number])[]): AnnotationStroke => ({
  id: `stroke_${tool}`,
  tool,
  points: points.map(([x, y]) => ({ x, y })),
});

const canvas = { width: 1920, height: 1080 };

describe('annotation brief', () => {
  it('keeps 48 of 200 points, the first and the last among them, clamped and rounded', () => {
    const points = Array.from({ length: 200 }, (_, i) => [i / 2 - 0.04, 120] as const);
    const brief = buildAnnotation(fixtureDocument(), { frame: 10, note: '', strokes: [stroke('pen', points)], canvas });
    const kept = brief.strokes[0].points;
    expect(kept).toHaveLength(48);
    expect(kept[0]).toEqual({ x: 0, y: 100 });
    expect(kept[47]).toEqual({ x: 99.5, y: 100 });
  });

  it.each([
    [
      [
        [10, 10],
        [20, 20],
      ],
      '畫面左上',
    ],
    [
      [
        [45, 45],
        [55, 55],
      ],
      '畫面正中央',
    ],
    [
      [
        [80, 40],
        [90, 60],
      ],
      '畫面右側',
    ],
    [
      [
        [40, 80],
        [60, 90],
      ],
      '畫面下方',
    ],
    [[], '整個畫面'],
  ] as const)('a drawing over %j lies in %s', (points, label) => {
    const strokes = points.length > 0 ? [stroke('pen', points)] : [];
    expect(buildAnnotation(fixtureDocument(), { frame: 10, note: '', strokes, canvas }).regionLabel).toBe(label);
  });

  it('names the clips under the drawing, text first, and writes them into the prompt', () => {
    const brief = buildAnnotation(fixtureDocument(), {
      frame: 320,
      note: '字太小',
      strokes: [
        stroke('circle', [
          [30, 20],
          [70, 45],
        ]),
      ],
      canvas,
    });
    expect(brief.targets).toEqual([]);
    expect(annotationPrompt(brief)).toContain('圈選範圍內沒有可辨識的 clip。');
    const onTitle = buildAnnotation(fixtureDocument(), {
      frame: 320,
      note: '字太小',
      strokes: [
        stroke('circle', [
          [30, 70],
          [70, 95],
        ]),
      ],
      canvas,
    });
    expect(onTitle.targets.map((target) => [target.clipId, target.kind, target.frameOffset])).toEqual([['t1', 'text', 20]]);
    const prompt = annotationPrompt(onTitle);
    expect(prompt).toContain('使用者說：字太小');
    expect(prompt).toContain('- text clipId=t1 「標題」');
    expect(prompt.split('\n')).toHaveLength(10);
  });
});

describe('annotation rules planner', () => {
  const over = (document: ProjectDocument, note: string, points: readonly (readonly [number, number])[], frame = 320) =>
    planFromAnnotationOffline(document, buildAnnotation(document, { frame, note, strokes: [stroke('circle', points)], canvas }), NOW);

  it('"太小" with "看不清" on a title gives the readability style and no larger font', () => {
    const document = fixtureDocument();
    const plan = over(document, '字太小又看不清', [
      [30, 70],
      [70, 95],
    ]);
    expect(plan.operations).toHaveLength(1);
    const [op] = plan.operations as { op: string; textStyle: Record<string, unknown> }[];
    expect(op.op).toBe('set_text_style');
    expect(op.textStyle.fontSize).toBeUndefined();
    expect(op.textStyle).toMatchObject({ color: '#ffffff', shadow: { enabled: true, blur: 10 } });
    expect(plan.summary).toBe('加上白字黑框與陰影，提高可讀性');
  });

  it('"字太小" alone enlarges the font by 30 % and the plan validates', () => {
    const document = fixtureDocument();
    const plan = over(document, '字太小', [
      [30, 70],
      [70, 95],
    ]);
    const [op] = plan.operations as { textStyle: { fontSize: number } }[];
    expect(op.textStyle.fontSize).toBeGreaterThan(0);
    expect(plan.summary).toBe(`字級放大到 ${op.textStyle.fontSize}px`);
    expect(validateEditPlan(document, plan).valid).toBe(true);
  });

  it('"拉近一點" over a region 20 % wide on the video zooms to 1.8 toward it', () => {
    const document = fixtureDocument();
    const plan = over(
      document,
      '拉近一點',
      [
        [60, 20],
        [80, 30],
      ],
      10,
    );
    expect(plan.operations).toEqual([{ op: 'set_transform', clipId: 'c1', transform: { scale: 1.8, xPercent: -36, yPercent: 40 } }]);
    expect(plan.summary).toBe('畫面放大 1.8 倍並對準圈選處');
  });

  it('an unclear note leaves a yellow marker at the frame', () => {
    const plan = over(
      fixtureDocument(),
      '嗯',
      [
        [60, 20],
        [80, 30],
      ],
      10,
    );
    expect(plan.operations).toEqual([
      { op: 'add_marker', frame: 10, label: 'AI 圈選待處理', color: 'yellow', note: '畫面右上：嗯（AI 無法判斷要怎麼改，請補充說明或手動調整）' },
    ]);
    expect(plan).toMatchObject({ model: 'annotation-rules-v1', prompt: '圈選修改：嗯' });
  });
});
