import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip';
import { normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document';
import type { ReframeAnalysisResult } from '../../../preview/ui/reframe/model/reframePath';
import { clipNeedsReframe, createReframeController, type ReframeServices } from './reframeRun';

function project(aspect: '16:9' | '9:16' = '9:16'): ProjectDocument {
  const size = aspect === '9:16' ? { width: 1080, height: 1920 } : { width: 1920, height: 1080 };
  return normalizeProjectDocument({
    id: 'project_1',
    name: 'p',
    fps: 30,
    projectRootPath: '/work/p',
    styleGuide: { aspectRatio: aspect, canvasSize: size },
    tracks: [{ id: 'v1', type: 'video' }],
    assets: [{ id: 'asset_w', type: 'video', name: 'walk.avi', path: '/m/walk.avi', durationFrames: 900, fps: 30, width: 1920, height: 1080 }],
    clips: [0, 1, 2].map((i) => ({
      id: `clip_${i}`,
      label: `段 ${i + 1}`,
      assetId: 'asset_w',
      trackId: 'v1',
      timelineStartFrame: i * 100,
      sourceInFrame: 0,
      sourceOutFrame: 100,
    })),
  });
}

const analysis: ReframeAnalysisResult = {
  width: 1920,
  height: 1080,
  analyzedDurationSeconds: 3.3,
  samples: Array.from({ length: 10 }, (_unused, i) => ({ t: i * 0.33, people: [{ x: 0.1 + i * 0.07, y: 0.2, w: 0.1, h: 0.4, c: 0.9 }], faces: [], salient: [] })),
  shotChanges: [],
  warning: null,
};

function harness(document: ProjectDocument, analyse?: ReframeServices['analyse']) {
  const state = { document, reports: [] as [string, string][], cancels: [] as string[], commits: 0 };
  const controller = createReframeController({
    document: () => state.document,
    selectedClipIds: () => ['clip_1'],
    commit: (clips: readonly Clip[]) => {
      state.commits += 1;
      state.document = { ...state.document, clips };
      return true;
    },
    report: (tone, message) => state.reports.push([tone, message]),
    analyse: analyse ?? (async () => analysis),
    cancelAnalysis: async (id) => {
      state.cancels.push(id);
      return true;
    },
    now: () => 1000,
    changed: () => undefined,
  });
  return { state, controller };
}

describe('reframe commands', () => {
  it('a wide clip needs reframing only on a canvas of another shape', () => {
    expect(clipNeedsReframe(project('16:9'), project('16:9').clips[0])).toBe(false);
    expect(clipNeedsReframe(project('9:16'), project('9:16').clips[0])).toBe(true);
  });

  it('follows the subject on every chosen clip in one commit', async () => {
    const { state, controller } = harness(project());
    expect(await controller.runReframe(['clip_0', 'clip_2'], { mode: 'follow', detectShotChanges: true })).toBe(true);
    expect(state.commits).toBe(1);
    const followed = state.document.clips.filter((clip) => (clip.reframe as { mode?: string } | undefined)?.mode === 'follow').map((clip) => clip.id);
    expect(followed).toEqual(['clip_0', 'clip_2']);
    expect(state.document.clips[0].motion?.length).toBeGreaterThan(1);
    expect(state.reports).toEqual([['success', '已用「自動跟拍」處理 2 段影片，偵測到 0 個換卡。可在右側「構圖」調整，Ctrl+Z 可復原。']]);
  });

  it('a cancel during the second of three clips keeps the first and says the rest was cancelled', async () => {
    let calls = 0;
    let controllerRef: ReturnType<typeof createReframeController> | undefined;
    const { state, controller } = harness(project(), async (request) => {
      calls += 1;
      if (calls === 2) {
        controllerRef!.cancelReframe();
        throw new Error('已取消構圖分析。');
      }
      expect(request.requestId).toBe(`reframe_clip_${calls - 1}_1000`);
      return analysis;
    });
    controllerRef = controller;
    expect(await controller.runReframe(['clip_0', 'clip_1', 'clip_2'], { mode: 'follow', detectShotChanges: false })).toBe(true);
    expect(calls).toBe(2);
    expect(state.cancels).toEqual(['reframe_clip_1_1000']);
    expect(state.document.clips.map((clip) => clip.reframe !== undefined)).toEqual([true, false, false]);
    expect(state.reports[0][1]).toBe('已用「自動跟拍」處理 1 段影片，其餘已取消。可在右側「構圖」調整，Ctrl+Z 可復原。');
    expect(controller.job()).toBeNull();
  });

  it('reports the first failure and a missing source file by the clip label', async () => {
    const doc = project();
    const missing = { ...doc, assets: [{ ...doc.assets[0], path: 'relative.avi', sourcePath: undefined }], projectRootPath: undefined } as ProjectDocument;
    const { state, controller } = harness(missing);
    expect(await controller.runReframe(['clip_0'], { mode: 'follow' })).toBe(false);
    expect(state.reports).toEqual([['error', '重新構圖失敗：段 1：找不到「段 1」的原始影片檔。']]);
    expect(await controller.runReframe(['gone'], { mode: 'fill' })).toBe(false);
  });

  it('opens the dialog with the clips that need it and the selected ones among them', () => {
    const { state, controller } = harness(project('16:9'));
    controller.openReframeDialogForSelection();
    expect(state.reports).toEqual([['error', '目前沒有比例跟畫面不同的影片，不需要重新構圖。']]);
    controller.offerReframeAfterFormatChange(project('9:16'), '直式 9:16');
    expect(controller.dialog()).toBeNull();
    const tall = harness(project('9:16'));
    tall.controller.offerReframeAfterFormatChange(tall.state.document, '直式 9:16');
    expect(tall.controller.dialog()).toEqual({ clipIds: ['clip_0', 'clip_1', 'clip_2'], selectedClipIds: ['clip_1'], formatLabel: '直式 9:16' });
  });

  it('resets reframed clips whose source now has the canvas shape', async () => {
    const { state, controller } = harness(project('9:16'));
    await controller.runReframe(['clip_0'], { mode: 'blur' });
    const wide = { ...state.document, styleGuide: { ...state.document.styleGuide, aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } } } as ProjectDocument;
    state.document = wide;
    controller.offerReframeAfterFormatChange(wide, '橫式 16:9');
    expect(state.document.clips[0].reframe).toBeUndefined();
    expect(state.reports.at(-1)).toEqual(['success', '畫面比例跟素材一樣了，1 段影片已回到完整畫面。']);
  });

  it('a pick inside the picture re-runs the clip on that point; one outside does nothing', async () => {
    const { state, controller } = harness(project('9:16'));
    controller.setPickClipId('clip_0');
    // The wide picture fits the tall canvas as a band across its middle: y 0.1 lies above it.
    expect(controller.handleReframePick(0.5, 0.1, 10, () => undefined)).toBe(false);
    expect(controller.pickClipId()).toBeNull();
    controller.setPickClipId('clip_0');
    expect(controller.handleReframePick(0.25, 0.5, 15, () => undefined)).toBe(true);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(state.document.clips[0].reframe).toMatchObject({ mode: 'follow', subject: 'point', pickPoint: { x: 0.25, y: 0.5, timeSeconds: 0.5 } });
  });
});
