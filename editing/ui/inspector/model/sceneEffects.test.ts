import { describe, expect, it } from 'vitest';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { insertSceneEffect, sceneEffects, sceneTextClips } from './sceneEffects.ts';

const byId = (id: string) => sceneEffects.find((entry) => entry.id === id)!;
const HD = { width: 1920, height: 1080 };

describe('scene clips', () => {
  it('staggers the elements from the playhead and ends them together', () => {
    const specs = sceneTextClips(byId('scene_question'), 100, 30);
    expect(specs.map((spec) => [spec.timelineStartFrame, spec.durationFrames, spec.label])).toEqual([
      [100, 60, '情境・黑人問號 1'],
      [105, 55, '情境・黑人問號 2'],
      [109, 51, '情境・黑人問號 3'],
    ]);
    expect(specs[0].enterAnimation).toMatchObject({ enabled: true, type: 'popIn', duration: 0.3 });
    expect(specs[0].loopAnimation).toMatchObject({ enabled: true, type: 'sway' });
  });

  it('draws elements above 160 px at 160 and enlarges them by the transform', () => {
    const [uhd] = sceneTextClips(byId('scene_shock'), 0, 30, { width: 3840, height: 2160 });
    expect(uhd.textStyle.fontSize).toBe(160);
    expect(uhd.transform?.scale).toBe(1.5);
    const [hd, word] = sceneTextClips(byId('scene_shock'), 0, 30, HD);
    expect(hd.textStyle.fontSize).toBe(120);
    expect(hd.transform).toBeUndefined();
    expect(hd.textStyle.fontFamily).toContain('Noto Color Emoji');
    expect(word.exitAnimation).toMatchObject({ type: 'fadeOut' });
    expect(word.loopAnimation).toBeUndefined();
  });
});

describe('inserting a scene', () => {
  const video: Asset = { id: 'v', type: 'video', name: 'v.mp4', path: '/m/v.mp4', durationFrames: 300, fps: 30 } as Asset;
  const picture: Clip = { id: 'pic', assetId: 'v', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300, label: '主畫面', source: {} } as Clip;

  it('adds the elements as text clips and moves the camera of the picture under the playhead', () => {
    const document = { ...createNewProject(new Date(0)), assets: [video], clips: [picture] };
    const result = insertSceneEffect(document, byId('scene_shock'), 30, HD, 1000);
    if (!result.ok) throw new Error(result.error);
    expect(result.clipIds).toHaveLength(2);
    const added = result.project.clips.filter((clip) => result.clipIds.includes(clip.id));
    expect(added.map((clip) => [clip.text, clip.timelineStartFrame])).toEqual([
      ['‼️', 30],
      ['震驚', 35],
    ]);
    expect(added[0].enterAnimation).toMatchObject({ type: 'stampIn' });
    expect(result.project.clips.find((clip) => clip.id === 'pic')?.motion?.length).toBeGreaterThan(0);
    expect(result.message).toBe('已插入情境動畫「震驚」（2 個元件，鏡頭效果套在「主畫面」；可 Ctrl+Z 復原）。');
  });

  it('refuses a camera-only scene without a picture, and notes the skipped camera otherwise', () => {
    const empty = createNewProject(new Date(0));
    expect(insertSceneEffect(empty, byId('scene_camera_shake'), 0, HD, 1000)).toEqual({ ok: false, error: '播放頭下沒有影片或圖片片段，無法套用鏡頭效果。' });
    const result = insertSceneEffect(empty, byId('scene_angry'), 0, HD, 1000);
    expect(result.ok && result.message).toBe('已插入情境動畫「生氣」（2 個元件（播放頭下沒有影片，略過鏡頭效果）；可 Ctrl+Z 復原）。');
  });
});
