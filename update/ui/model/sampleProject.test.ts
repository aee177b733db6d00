import { describe, expect, it } from 'vitest';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { buildSampleProject, SAMPLE_BACKGROUND, SAMPLE_CARDS, SAMPLE_PROJECT_NAME, sampleCardFrames } from './sampleProject.ts';

const now = new Date('2026-12-17T10:00:00.000Z');

describe('the sample project', () => {
  it('holds five centred white cards of three seconds on v1 with one tutorial marker each', () => {
    const project = buildSampleProject(now);
    expect(project.id).toBe(`project_sample_${now.getTime()}`);
    expect(project.name).toBe(SAMPLE_PROJECT_NAME);
    expect(project.styleGuide).toMatchObject({
      aspectRatio: '16:9',
      canvasSize: { width: 1920, height: 1080 },
      solidBackground: { enabled: true, color: SAMPLE_BACKGROUND },
      language: 'zh-TW',
    });
    expect(project.clips.map((clip) => [clip.text, clip.trackId, clip.timelineStartFrame, clip.sourceOutFrame - clip.sourceInFrame, clip.label, clip.source])).toEqual([
      ['歡迎使用柯維迅裁', 'v1', 0, 90, '開始', 'user'],
      ['雙擊字卡就能改字', 'v1', 90, 90, '改字', 'user'],
      ['B 刀片・Delete 刪除', 'v1', 180, 90, '剪接', 'user'],
      ['Ctrl+Shift+A 叫 AI 幫你剪', 'v1', 270, 90, 'AI', 'user'],
      ['做好了就輸出', 'v1', 360, 90, '輸出', 'user'],
    ]);
    for (const clip of project.clips)
      expect(clip.textStyle).toMatchObject({ fontSize: 120, fontWeight: '800', color: '#ffffff', align: 'center', xPercent: 50, yPercent: 50 });
    expect(project.assets).toHaveLength(5);
    expect(project.assets.every((asset) => asset.type === 'generated')).toBe(true);
    expect(project.markers).toEqual(
      SAMPLE_CARDS.map((card, index) => ({
        id: `marker_sample_${index + 1}`,
        frame: index * 90,
        label: card.label,
        color: card.color,
        note: card.note,
        source: 'user',
        createdAt: now.toISOString(),
      })),
    );
  });

  it('makes cards of three seconds at the project frame rate', () => {
    const at24 = buildSampleProject(now, (date) => ({ ...createNewProject(date), fps: 24 }));
    expect(at24.clips.map((clip) => clip.timelineStartFrame)).toEqual([0, 72, 144, 216, 288]);
    expect(sampleCardFrames(24)).toBe(72);
    expect(sampleCardFrames(29.97)).toBe(90);
    expect(sampleCardFrames(25.1)).toBe(75);
    expect(sampleCardFrames(23.5)).toBe(71);
  });
});
