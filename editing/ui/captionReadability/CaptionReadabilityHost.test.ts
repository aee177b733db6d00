// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { normalizeProjectDocument } from '../../../project/ui/model/document.ts';
import type { Marker } from '../../../project/ui/model/markers.ts';
import { createEditorSession } from '../editor/editorSession.ts';
import { answerReadabilityRequest, captionReviewOf } from './CaptionReadabilityHost.tsx';

// The core finds cuts 1.5 s and 2.5 s into the stretch under the caption (it starts at frame 15):
// frames 60 and 90.
vi.mock('../../../preview/ui/shots/shotAnalysisClient.ts', () => ({
  analyzeShotSpan: async () => ({
    boundaries: [
      { timeSeconds: 1.5, score: 77 },
      { timeSeconds: 2.5, score: 30 },
    ],
    threshold: 10,
    analyzedDurationSeconds: 4,
    analysisWidth: 160,
    warning: null,
  }),
}));

function session() {
  return createEditorSession(
    normalizeProjectDocument({
      id: 'p',
      fps: 30,
      tracks: [
        { id: 'v2', type: 'video', name: 'V2' },
        { id: 'v1', type: 'video', name: 'V1' },
      ],
      assets: [
        { id: 'asset_cut', type: 'video', name: 'cut.mp4', path: '/m/cut.mp4', fps: 30, durationFrames: 120 },
        { id: 'asset_srt', type: 'subtitle', name: 'a.srt', path: '/m/a.srt', fps: 30, durationFrames: 90 },
      ],
      clips: [
        { id: 'cap', assetId: 'asset_srt', trackId: 'v2', timelineStartFrame: 15, sourceInFrame: 0, sourceOutFrame: 90, text: '白色轉藍色', textStyle: { fontSize: 80 } },
        { id: 'vid', assetId: 'asset_cut', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 120 },
      ],
      markers: [],
    }),
    { now: () => 1_700_000_000_000 },
  );
}

describe('the caption review of an editor session', () => {
  it('adds the kept cuts under the selected caption as markers that one undo takes away', async () => {
    const editor = session();
    editor.state.selectedClipId = 'cap';
    editor.state.selectedClipIds = ['cap'];
    const review = captionReviewOf(editor);
    expect(captionReviewOf(editor)).toBe(review);
    await review.handleAnalyzeShotBoundaries();
    review.handleShotBoundaryReviewDecision('vid:60', 'kept');
    review.handleShotBoundaryReviewDecision('vid:90', 'kept');
    review.handlePreviewShotBoundaryMarkers();
    review.handleApplyShotBoundaryMarkers();
    expect((editor.state.document.markers as readonly Marker[]).map((marker) => [marker.frame, marker.label, marker.color])).toEqual([
      [60, '剪接候選', 'yellow'],
      [90, '剪接候選', 'yellow'],
    ]);
    editor.timeline.handleUndo();
    expect(editor.state.document.markers).toEqual([]);
  });

  it('answers a request for a caption no longer on the timeline with a message', () => {
    const editor = session();
    const review = captionReviewOf(editor);
    const answer = vi.spyOn(review, 'handleCaptionReadabilityReport');
    answerReadabilityRequest(editor, review, { id: 7, clipId: 'gone' });
    expect(answer).toHaveBeenCalledWith({ requestId: 7, clipId: 'gone', frame: 0, status: 'unavailable', message: '這段字幕已不在時間軸上。' });
  });
});
