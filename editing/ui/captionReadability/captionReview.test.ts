import { describe, expect, it, vi } from 'vitest';
import { normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document.ts';
import type { ReadabilityReport } from '../../../pages/ui/readability/readability.ts';
import type { ShotBoundaryAnalysisResult, ShotReviewSpan } from '../../../preview/ui/shots/model/shotReview.ts';
import {
  AUDIT_NO_SAFE_SAMPLE,
  createCaptionReview,
  markersAdded,
  NO_LOCAL_VIDEO,
  NO_NEW_MARKERS,
  SAMPLE_TIMEOUT,
  SHOTS_CHANGED_BEFORE_APPLY,
  SHOTS_CHANGED_BEFORE_PREVIEW,
  type CaptionReview,
  type ReadabilityRequest,
} from './captionReview.ts';

// A 30 fps project: a caption over frames 0..89 on v2 above one video clip on v1 that covers it.
function project(markers: readonly unknown[] = []): ProjectDocument {
  return normalizeProjectDocument({
    id: 'p',
    fps: 30,
    tracks: [
      { id: 'v2', type: 'video', name: 'V2' },
      { id: 'v1', type: 'video', name: 'V1' },
    ],
    assets: [
      { id: 'asset_cut', type: 'video', name: 'cut.mp4', path: '/m/cut.mp4', fps: 30, durationFrames: 300 },
      { id: 'asset_srt', type: 'subtitle', name: 'a.srt', path: '/m/a.srt', fps: 30, durationFrames: 90 },
    ],
    clips: [
      { id: 'cap', assetId: 'asset_srt', trackId: 'v2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, text: '你好', textStyle: { fontSize: 80 } },
      { id: 'vid', assetId: 'asset_cut', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300 },
    ],
    markers,
  });
}

const analysis = (score: number): ReadabilityReport => ({
  score,
  grade: score >= 78 ? 'good' : score >= 58 ? 'attention' : 'poor',
  contrastRatio: 2.1,
  tone: 'bright',
  complexity: 'calm',
  averageLuminance: 0.8,
  luminanceSpread: 0.1,
  edgeRatio: 0,
  region: { x: 0.1, y: 0.7, width: 0.8, height: 0.2 },
  zones: [],
  issues: [],
  fixes: [],
});

interface Harness {
  readonly review: CaptionReview;
  readonly requests: ReadabilityRequest[];
  readonly moves: number[];
  readonly commits: (readonly unknown[])[];
  readonly reports: [string, string][];
  doc: ProjectDocument;
  selected: string;
  /** How the monitor answers a request; nothing means it stays silent. */
  answer: (request: ReadabilityRequest) => number | 'fail' | undefined;
  shots: (span: ShotReviewSpan) => Promise<ShotBoundaryAnalysisResult>;
  /** A frame the playhead cannot be moved to, once. */
  failMoveTo?: number;
}

function harness(): Harness {
  const h = {
    requests: [] as ReadabilityRequest[],
    moves: [] as number[],
    commits: [] as (readonly unknown[])[],
    reports: [] as [string, string][],
    doc: project(),
    selected: 'cap',
    playhead: 42,
    answer: ((request: ReadabilityRequest) => (request.targetFrame ?? 0) + 50) as Harness['answer'],
    shots: async (): Promise<ShotBoundaryAnalysisResult> => ({ boundaries: [], threshold: 10, analyzedDurationSeconds: 3, analysisWidth: 160, warning: null }),
  } as unknown as Harness & { playhead: number; review: CaptionReview };
  h.review = createCaptionReview({
    document: () => h.doc,
    selectedClipId: () => h.selected,
    playheadFrame: () => h.playhead,
    movePlayhead: (frame) => {
      if (frame === h.failMoveTo) {
        h.failMoveTo = undefined;
        throw new Error('the playhead did not move');
      }
      h.playhead = frame;
      h.moves.push(frame);
    },
    requestReadability: (request) => {
      h.requests.push(request);
      const score = h.answer(request);
      if (score === undefined) return;
      queueMicrotask(() =>
        h.review.handleCaptionReadabilityReport(
          score === 'fail'
            ? { requestId: request.id, clipId: request.clipId, status: 'unavailable', message: '目前影格尚未準備完成。' }
            : { requestId: request.id, clipId: request.clipId, status: 'ready', analysis: analysis(score), sourceLabel: 'cut.mp4' },
        ),
      );
    },
    afterTwoRefreshes: (task) => setTimeout(task, 0),
    setTimer: (task, ms) => setTimeout(task, ms),
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    analyseShots: (span) => h.shots(span),
    commitMarkers: (markers) => {
      h.commits.push(markers);
      h.doc = { ...h.doc, markers: markers as ProjectDocument['markers'] };
    },
    report: (tone, message) => h.reports.push([tone, message]),
    now: () => new Date('2026-01-01T00:00:00Z'),
  });
  return h;
}

const cutAt =
  (seconds: number[], score = 70) =>
  async (): Promise<ShotBoundaryAnalysisResult> => ({
    boundaries: seconds.map((timeSeconds) => ({ timeSeconds, score })),
    threshold: 10,
    analyzedDurationSeconds: 3,
    analysisWidth: 160,
    warning: null,
  });

describe('the single-frame check', () => {
  it('shows processing, then the monitor’s report for the frame shown; nothing happens without a caption', async () => {
    const h = harness();
    h.review.handleAnalyzeCaptionReadability();
    expect(h.review.getState().report).toMatchObject({ clipId: 'cap', status: 'processing' });
    expect(h.requests).toEqual([{ id: 1, clipId: 'cap' }]);
    await vi.waitFor(() => expect(h.review.getState().report).toMatchObject({ status: 'ready', analysis: { score: 50 } }));
    h.selected = 'vid';
    h.review.handleAnalyzeCaptionReadability();
    expect(h.requests).toHaveLength(1);
  });
});

describe('the audit', () => {
  it('samples each frame, returns the playhead, and records a silent monitor as the time-out and goes on', async () => {
    vi.useFakeTimers();
    try {
      const h = harness();
      // The middle frame (45) gets no answer.
      h.answer = (request) => (request.targetFrame === 45 ? undefined : 80);
      const run = h.review.handleAnalyzeCaptionReadabilityAudit();
      expect(h.review.getState().auditReport).toMatchObject({ status: 'processing', completed: 0, total: 5, currentFrame: 0 });
      await vi.advanceTimersByTimeAsync(3999 + 20);
      await vi.advanceTimersByTimeAsync(4000 + 20);
      await run;
      const audit = h.review.getState().auditReport;
      expect(audit?.status).toBe('ready');
      if (audit?.status !== 'ready') return;
      expect(audit.summary.samples.map((sample) => [sample.id, sample.status])).toEqual([
        ['start:0', 'ready'],
        ['quarter:22', 'ready'],
        ['middle:45', 'unavailable'],
        ['three-quarter:67', 'ready'],
        ['end:89', 'ready'],
      ]);
      expect(audit.summary.samples[2]).toMatchObject({ message: SAMPLE_TIMEOUT });
      expect(audit.summary).toMatchObject({ checkedCount: 4, unavailableCount: 1 });
      expect(h.moves).toEqual([0, 22, 45, 67, 89, 42]);
      expect(h.review.getState().auditRunning).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  it('stops after the current sample when the selection changes, and says so when no sample could be graded', async () => {
    const h = harness();
    h.answer = (request) => {
      h.selected = 'vid';
      return request.targetFrame;
    };
    await h.review.handleAnalyzeCaptionReadabilityAudit();
    expect(h.requests).toHaveLength(1);
    expect(h.review.getState().auditReport).toMatchObject({ status: 'ready', summary: { checkedCount: 1 } });

    const none = harness();
    none.selected = 'cap';
    none.answer = () => 'fail';
    await none.review.handleAnalyzeCaptionReadabilityAudit();
    expect(none.review.getState().auditReport).toMatchObject({ status: 'unavailable', message: AUDIT_NO_SAFE_SAMPLE });
  });

  it('ends with the samples recorded so far when a step fails, the playhead back and the buttons free', async () => {
    const h = harness();
    h.failMoveTo = 45;
    await h.review.handleAnalyzeCaptionReadabilityAudit();
    expect(h.review.getState()).toMatchObject({ auditRunning: false, auditReport: { status: 'ready', summary: { checkedCount: 2 } } });
    expect(h.moves).toEqual([0, 22, 42]);
  });

  it('takes the cuts of pictures only, not the edges of a video’s sound on a sound track', async () => {
    const h = harness();
    h.doc = normalizeProjectDocument({
      ...h.doc,
      tracks: [...h.doc.tracks, { id: 'a1', type: 'audio', name: 'A1' }],
      clips: [
        ...h.doc.clips.filter((clip) => clip.id !== 'vid'),
        { id: 'vid', assetId: 'asset_cut', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 },
        { id: 'vid2', assetId: 'asset_cut', trackId: 'v1', timelineStartFrame: 60, sourceInFrame: 100, sourceOutFrame: 160 },
        // The first shot's sound runs on 10 frames past the cut.
        { id: 'snd', assetId: 'asset_cut', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 70 },
      ],
    });
    await h.review.handleAnalyzeCaptionReadabilityAudit();
    expect(h.requests.map((request) => request.targetFrame)).toEqual([0, 22, 45, 59, 60, 67, 89]);
  });

  it('adds the frames around a kept or pending cut, never an ignored one', async () => {
    const h = harness();
    h.shots = cutAt([1, 2]);
    await h.review.handleAnalyzeShotBoundaries();
    h.review.handleShotBoundaryReviewDecision('vid:60', 'ignored');
    await h.review.handleAnalyzeCaptionReadabilityAudit();
    expect(h.requests.map((request) => request.targetFrame)).toEqual([0, 22, 29, 30, 45, 67, 89]);
  });
});

describe('shot boundaries and their markers', () => {
  it('analyses the video under the caption, keeps and previews, and adds one marker per frame in one commit', async () => {
    const h = harness();
    // Two cuts that land on the same timeline frame and one more.
    h.shots = cutAt([1, 1.01, 2]);
    await h.review.handleAnalyzeShotBoundaries();
    const shots = h.review.getState().shotBoundaryReport;
    expect(shots).toMatchObject({ status: 'ready', analyzedClipCount: 1 });
    if (shots?.status !== 'ready') return;
    expect(shots.boundaries.map((boundary) => boundary.frame)).toEqual([30, 60]);
    for (const boundary of shots.boundaries) h.review.handleShotBoundaryReviewDecision(boundary.id, 'kept');
    h.doc = { ...h.doc, markers: [{ id: 'm', frame: 60, label: 'mine', note: '', color: 'red', source: 'user', createdAt: '' }] as ProjectDocument['markers'] };
    h.review.handlePreviewShotBoundaryMarkers();
    expect(h.review.getState().markerPreview?.plan.additions.map((addition) => addition.frame)).toEqual([30]);
    h.review.handleApplyShotBoundaryMarkers();
    expect(h.commits).toHaveLength(1);
    expect(h.commits[0]).toHaveLength(2);
    expect(h.commits[0]![1]).toMatchObject({ frame: 30, label: '剪接候選', note: 'cut.mp4｜畫面變化 70 分｜人工複查：已保留', color: 'yellow', source: 'user' });
    expect(h.reports.at(-1)).toEqual(['success', markersAdded(1)]);
    expect(h.review.getState().markerPreview).toBeNull();

    // Again: every kept frame already holds a marker now.
    h.review.handlePreviewShotBoundaryMarkers();
    h.review.handleApplyShotBoundaryMarkers();
    expect(h.commits).toHaveLength(1);
    expect(h.reports.at(-1)).toEqual(['success', NO_NEW_MARKERS]);
  });

  it('merges the cuts two videos under the caption have on one frame into one marker, the higher score kept', async () => {
    const h = harness();
    const second = { ...h.doc.clips[1]!, id: 'vid_top', trackId: 'v3' };
    h.doc = { ...h.doc, tracks: [{ ...h.doc.tracks[0]!, id: 'v3', name: 'V3' }, ...h.doc.tracks], clips: [...h.doc.clips, second] };
    h.shots = async (span) => (span.clipId === 'vid' ? cutAt([1], 40)() : cutAt([1], 90)());
    await h.review.handleAnalyzeShotBoundaries();
    const shots = h.review.getState().shotBoundaryReport;
    if (shots?.status !== 'ready') throw new Error('no report');
    expect(shots.analyzedClipCount).toBe(2);
    expect(shots.boundaries.map((boundary) => [boundary.id, boundary.score])).toEqual([['vid_top:30', 90]]);
    h.review.handleShotBoundaryReviewDecision('vid_top:30', 'kept');
    h.review.handlePreviewShotBoundaryMarkers();
    h.review.handleApplyShotBoundaryMarkers();
    expect(h.commits[0]!.map((marker) => (marker as { frame: number }).frame)).toEqual([30]);
  });

  it('refuses to preview or apply stale candidates, and a decision clears the audit report', async () => {
    const h = harness();
    h.review.handlePreviewShotBoundaryMarkers();
    expect(h.reports.at(-1)).toEqual(['error', SHOTS_CHANGED_BEFORE_PREVIEW]);
    h.review.handleApplyShotBoundaryMarkers();
    expect(h.reports.at(-1)).toEqual(['error', SHOTS_CHANGED_BEFORE_APPLY]);

    h.shots = cutAt([1]);
    await h.review.handleAnalyzeShotBoundaries();
    await h.review.handleAnalyzeCaptionReadabilityAudit();
    expect(h.review.getState().auditReport?.status).toBe('ready');
    h.review.handleShotBoundaryReviewDecision('vid:30', 'ignored');
    expect(h.review.getState().auditReport).toBeNull();
  });

  it('says so without local video, reports a failure, and drops the result of an analysis overtaken by another selection', async () => {
    const h = harness();
    h.doc = { ...h.doc, clips: h.doc.clips.filter((clip) => clip.id === 'cap') };
    await h.review.handleAnalyzeShotBoundaries();
    expect(h.review.getState().shotBoundaryReport).toMatchObject({ status: 'unavailable', message: NO_LOCAL_VIDEO });

    const failing = harness();
    failing.shots = async () => {
      throw new Error('找不到影片檔。');
    };
    await failing.review.handleAnalyzeShotBoundaries();
    expect(failing.review.getState().shotBoundaryReport).toMatchObject({ status: 'unavailable', message: '找不到影片檔。' });

    const moved = harness();
    moved.shots = async () => {
      moved.selected = 'vid';
      return cutAt([1])();
    };
    await moved.review.handleAnalyzeShotBoundaries();
    expect(moved.review.getState().shotBoundaryReport).toMatchObject({ status: 'processing', completed: 0 });
  });
});
