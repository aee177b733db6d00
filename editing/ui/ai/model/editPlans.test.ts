// AI edit plans: every operation is checked on one draft (later ones still run after a failure), an
// invalid plan changes nothing, and export paths stay inside the render folder.
import { describe, expect, it } from 'vitest';
import { fixtureDocument } from '../../agent/executorFixture.ts';
import { applyEditPlan, PLAN_FAILED_VALIDATION, summarizeEditPlan, validateEditPlan, type EditPlan } from './editPlans.ts';
import { describeOperation } from './planDescriptions.ts';

const plan = (operations: readonly unknown[]): EditPlan => ({ id: 'ai_plan_1', provider: 'mock', createdAt: '2026-12-18T00:00:00.000Z', operations });

describe('validation', () => {
  it('reports every operation when the second fails, and applying then changes nothing', () => {
    const document = fixtureDocument();
    const steps = plan([
      { op: 'add_marker', frame: 10, label: 'A' },
      { op: 'set_transform', clipId: 'c1', transform: { scale: 12 } },
      { op: 'delete_clip', clipId: 't1' },
    ]);
    const report = validateEditPlan(document, steps);
    expect(report.valid).toBe(false);
    expect(report.operationResults).toEqual([
      { index: 0, op: 'add_marker', valid: true, message: 'will add marker A @ 10' },
      { index: 1, op: 'set_transform', valid: false, message: 'transform.scale must be between 0.25 and 10' },
      { index: 2, op: 'delete_clip', valid: true, message: 'will delete t1' },
    ]);
    expect(() => applyEditPlan(document, steps)).toThrow(PLAN_FAILED_VALIDATION);
    expect(document).toEqual(fixtureDocument());
  });

  it.each([
    [{ op: 'export_clip', clipId: 'c1', outputPath: '../a.mp4' }, 'export_clip outputPath must stay inside render-output'],
    [{ op: 'export_clip', clipId: 'c1', outputPath: '/abs/a.mp4' }, 'export_clip outputPath must stay inside render-output'],
    [{ op: 'export_clip', clipId: 'c1', outputPath: 'clips/a.mov' }, 'export_clip outputPath must end with .mp4 for video clips'],
    [{ op: 'export_clip', clipId: 'c1a', outputPath: 'a.mp4' }, 'export_clip outputPath must end with .m4a for audio clips'],
    [{ op: 'add_marker', frame: 3, label: 'x', color: 'purple' }, 'unsupported marker color: purple'],
    [{ op: 'generate_music', label: 'm', trackId: 'a3', timelineStartFrame: 0, durationFrames: 30 }, 'a3 does not accept generated image clips'],
    [{ op: 'frobnicate' }, 'unsupported operation: frobnicate'],
    [{ op: 'move_clip', clipId: 't1', trackId: 'v1', timelineStartFrame: 150 }, 'clip overlaps c2'],
  ])('%j fails with its message', (operation, message) => {
    const [result] = validateEditPlan(fixtureDocument(), plan([operation])).operationResults;
    expect(result).toMatchObject({ valid: false, message });
  });
});

describe('application', () => {
  it('adds a default track in display order and records the plan', () => {
    const applied = applyEditPlan(
      fixtureDocument(),
      plan([{ op: 'create_clip', assetId: 'asset_b', trackId: 'v4', sourceInFrame: 0, sourceOutFrame: 30, timelineStartFrame: 0 }]),
      {
        now: 5,
        random: () => 0.5,
      },
    );
    expect(applied.tracks.map((track) => track.id)).toEqual(['v4', 'v2', 'v1', 'a1', 'a2']);
    expect(applied.tracks[0].name).toBe('V4 Remotion Visual');
    expect(applied.clips.at(-1)).toMatchObject({ trackId: 'v4', source: 'ai', label: 'broll.mp4' });
    expect(applied.aiActions?.at(-1)).toMatchObject({ id: 'ai_plan_1', status: 'applied', summary: '建立 clip 1' });
  });

  it('ripple-deletes a range using clip timeline ends', () => {
    const document = fixtureDocument();
    const fast = { ...document, clips: document.clips.map((clip) => (clip.id === 'c2' ? { ...clip, speed: 2 } : clip)) };
    const applied = applyEditPlan(fast, plan([{ op: 'delete_range', startFrame: 120, endFrame: 140, trackIds: ['v1'] }]));
    expect(applied.clips.filter((clip) => clip.trackId === 'v1').map((clip) => clip.timelineStartFrame)).toEqual([0, 100, 120]);
  });

  it('summarises by kind in first-appearance order', () => {
    expect(summarizeEditPlan(plan([]))).toBe('沒有產生任何剪輯操作。');
    expect(summarizeEditPlan(plan([{ op: 'add_marker' }, { op: 'delete_clip' }, { op: 'add_marker' }]))).toBe('新增 marker 2 / 刪除 clip 1');
  });
});

describe('operation descriptions', () => {
  it.each([
    [{ op: 'set_text_style', clipId: 't1', textStyle: { fontSize: 80, color: '#ff0000', shadow: {} } }, '文字 「標題」：調整字級80px、字色#ff0000、陰影'],
    [{ op: 'set_text_motion', clipId: 't1', enterAnimation: { type: 'fadeIn' }, exitAnimation: null }, '文字 「標題」：動作 出現淡入 → 尾巴移除'],
    [{ op: 'add_marker', frame: 95, label: '重點', note: '換鏡頭' }, '在 00:00:03:05 加標記「重點」：換鏡頭'],
    [{ op: 'move_clip', clipId: 'c2', trackId: 'v2', timelineStartFrame: 30 }, '移動 「c2」 到 V2 00:00:01:00'],
    [{ op: 'set_transform', clipId: 'c1', transform: { scale: 1.5, rotation: 10 } }, '畫面 「c1」：縮放 1.5x、旋轉 10°'],
    [{ op: 'export_clip', clipId: 'c1' }, 'export_clip'],
  ])('%j reads "%s"', (operation, text) => {
    expect(describeOperation(fixtureDocument(), operation)).toBe(text);
  });
});
