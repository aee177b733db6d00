import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument } from '../../../../project/ui/model/document';
import {
  buildShotReviewSpans,
  candidatesFromShotResult,
  countReviewDecisions,
  planShotMarkers,
  reviewFramesFor,
  setReviewDecision,
  splitLongSpans,
  type ShotBoundaryCandidate,
  type ShotReviewSpan,
} from './shotReview';

const project = normalizeProjectDocument({
  id: 'project_1',
  name: 'p',
  fps: 30,
  projectRootPath: '/work/p',
  tracks: [
    { id: 'v1', type: 'video' },
    { id: 'v2', type: 'video' },
  ],
  assets: [
    { id: 'asset_a', type: 'video', name: 'a.mp4', path: '/m/a.mp4', durationFrames: 3000, fps: 30, width: 1920, height: 1080 },
    { id: 'asset_b', type: 'video', name: 'b.mp4', path: 'media/b.mp4', durationFrames: 3000, fps: 30, width: 1920, height: 1080 },
    { id: 'asset_i', type: 'image', name: 'i.png', path: '/m/i.png', durationFrames: 150, fps: 30 },
  ],
  clips: [
    { id: 'clip_b', assetId: 'asset_b', trackId: 'v1', timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: 200 },
    { id: 'clip_a', assetId: 'asset_a', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 300, sourceOutFrame: 400 },
    { id: 'clip_i', assetId: 'asset_i', trackId: 'v2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 150 },
    { id: 'clip_edge', assetId: 'asset_a', trackId: 'v2', timelineStartFrame: 149, sourceInFrame: 0, sourceOutFrame: 100 },
  ],
});

describe('spans under a caption', () => {
  it('gives one span per video clip under the caption, by overlap start, skipping one-frame overlaps and pictures', () => {
    const spans = buildShotReviewSpans({ captionClip: { timelineStartFrame: 50, sourceInFrame: 0, sourceOutFrame: 100 }, project });
    expect(spans.map((span) => [span.id, span.sourcePath, span.sourceStartFrame, span.startSeconds, span.durationSeconds])).toEqual([
      ['clip_a:50-100', '/m/a.mp4', 350, 350 / 30, 50 / 30],
      ['clip_b:100-150', '/work/p/media/b.mp4', 0, 0, 50 / 30],
    ]);
  });

  it('maps cuts to timeline frames, drops those on the overlap edges and merges by frame', () => {
    const [span] = buildShotReviewSpans({ captionClip: { timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: 50 }, project });
    const candidates = candidatesFromShotResult(span, {
      boundaries: [
        { timeSeconds: 0, score: 40 },
        { timeSeconds: 0.5, score: 20 },
        { timeSeconds: 0.51, score: 35 },
        { timeSeconds: 50 / 30, score: 140 },
      ],
    });
    expect(candidates.map((candidate) => [candidate.id, candidate.frame, candidate.score])).toEqual([['clip_b:115', 115, 35]]);
    expect(candidates[0].reviewFrames.map((frame) => frame.timelineFrame)).toEqual([114, 115, 116]);
    // On the last frame of the overlap the next frame is clamped to the cut frame.
    expect(reviewFramesFor(span, 149).map((frame) => [frame.role, frame.timelineFrame, frame.sourceSeconds])).toEqual([
      ['previous', 148, 48 / 30],
      ['current', 149, 49 / 30],
      ['next', 149, 49 / 30],
    ]);
  });
});

const candidate = (frame: number, score: number, extra: Partial<ShotBoundaryCandidate> = {}): ShotBoundaryCandidate => ({
  id: `clip_a:${frame}:${score}`,
  clipId: 'clip_a',
  assetId: 'asset_a',
  assetName: 'a.mp4',
  sourcePath: '/m/a.mp4',
  frame,
  score,
  reviewDecision: 'kept',
  reviewFrames: [],
  ...extra,
});

describe('marker plan', () => {
  it('adds one marker per frame with the best score and skips frames that already have one', () => {
    const plan = planShotMarkers([candidate(120, 30), candidate(120, 60), candidate(200, 50), candidate(90, 70, { reviewDecision: 'ignored' })], [{ frame: 200 }]);
    expect(plan.keptCount).toBe(3);
    expect(plan.additions).toEqual([
      { boundaryId: 'clip_a:120:60', frame: 120, assetName: 'a.mp4', score: 60, label: '剪接候選', note: 'a.mp4｜畫面變化 60 分｜人工複查：已保留', color: 'yellow' },
    ]);
    expect(plan.skippedDuplicateCandidates.map((entry) => entry.score)).toEqual([30]);
    expect(plan.skippedExisting.map((entry) => entry.frame)).toEqual([200]);
  });

  it('records decisions without touching other candidates', () => {
    const list = [candidate(10, 1, { reviewDecision: 'pending' }), candidate(20, 2, { reviewDecision: 'pending' })];
    const decided = setReviewDecision(list, list[1].id, 'ignored');
    expect(countReviewDecisions(decided)).toEqual({ pending: 1, kept: 0, ignored: 1 });
    expect(decided[0]).toBe(list[0]);
  });
});

describe('whole-timeline pieces', () => {
  it.each([
    [
      130,
      [
        [0, 55.5],
        [55, 55.5],
        [110, 20],
      ],
    ],
    [56, [[0, 56]]],
  ])('a %s s span', (seconds, want) => {
    const span = { id: 's', startSeconds: 10, durationSeconds: seconds, projectFps: 30, sourceStartFrame: 300 } as ShotReviewSpan;
    const pieces = splitLongSpans([span]);
    expect(pieces.map((piece) => [piece.startSeconds - 10, piece.durationSeconds])).toEqual(want);
    if (pieces.length > 1)
      expect(pieces.map((piece) => [piece.id, piece.sourceStartFrame])).toEqual([
        ['s@0', 300],
        ['s@55', 1950],
        ['s@110', 3600],
      ]);
  });
});
