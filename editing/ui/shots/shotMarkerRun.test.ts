import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document';
import type { Marker } from '../../../project/ui/model/markers';
import type { ShotReviewSpan } from '../../../preview/ui/shots/model/shotReview';
import { markShotChanges } from './shotMarkerRun';

const project = (markers: unknown[] = []) =>
  normalizeProjectDocument({
    id: 'project_1',
    name: 'p',
    fps: 30,
    tracks: [{ id: 'v1', type: 'video' }],
    assets: [{ id: 'asset_a', type: 'video', name: 'a.mp4', path: '/m/a.mp4', durationFrames: 9000, fps: 30, width: 1920, height: 1080 }],
    clips: [{ id: 'clip_a', assetId: 'asset_a', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 3900 }],
    markers,
  });

function run(document: ProjectDocument, cutsAt: (span: ShotReviewSpan) => number[], fail?: string) {
  const state = { document, spans: [] as ShotReviewSpan[], reports: [] as string[], commits: 0 };
  const done = markShotChanges({
    document: () => state.document,
    analyse: async (span) => {
      state.spans.push(span);
      if (fail) throw new Error(fail);
      return {
        boundaries: cutsAt(span).map((timeSeconds) => ({ timeSeconds, score: 40 })),
        threshold: 10,
        analyzedDurationSeconds: span.durationSeconds,
        analysisWidth: 320,
        warning: null,
      };
    },
    commitMarkers: (markers: readonly unknown[]) => {
      state.commits += 1;
      state.document = { ...state.document, markers };
    },
    report: (_tone, message) => state.reports.push(message),
    now: () => new Date(0),
  });
  return { state, done };
}

describe('marking shot changes on the whole timeline', () => {
  it('analyses a 130 s clip in pieces and adds one marker per new cut in one step', async () => {
    // Cuts at 20 s and 60 s of the source; a marker already sits on the first.
    const { state, done } = run(project([{ id: 'marker_1', frame: 600, label: 'x', color: 'red' }]), (span) =>
      [20, 60].map((t) => t - span.startSeconds).filter((t) => t > 0 && t < span.durationSeconds),
    );
    expect(await done).toBe(1);
    expect(state.spans.map((span) => [span.startSeconds, span.durationSeconds])).toEqual([
      [0, 55.5],
      [55, 55.5],
      [110, 20],
    ]);
    expect(state.commits).toBe(1);
    expect((state.document.markers as readonly Marker[]).map((marker) => [marker.frame, marker.label, marker.color])).toEqual([
      [600, 'x', 'red'],
      [1800, '換鏡頭', 'yellow'],
    ]);
    expect(state.reports.at(-1)).toBe('已加入 1 個換鏡頭 marker。');
  });

  it('stops at the first failure with the core message and changes nothing', async () => {
    const { state, done } = run(project(), () => [], '影片剪接點分析失敗：FFmpeg 沒有回傳可讀錯誤');
    expect(await done).toBe(0);
    expect(state.commits).toBe(0);
    expect(state.reports.at(-1)).toBe('影片剪接點分析失敗：FFmpeg 沒有回傳可讀錯誤');
  });
});
