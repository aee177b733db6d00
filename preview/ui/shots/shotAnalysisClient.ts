// The page's side of the core's shot-boundary analysis: one span analysed at a threshold, and the
// three review frames of a candidate decoded natively into the project's frame cache.
import { analyzeShotBoundaries, prepareNativeVideoFrame } from '../../../pages/ground/bridge/commands/previewCommands.ts';
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { fileUrlForPath } from '../../../pages/ground/bridge/fileUrlForPath.ts';
import type { ShotBoundaryAnalysisResult, ShotBoundaryCandidate, ShotReviewFrame, ShotReviewSpan } from './model/shotReview.ts';

export async function analyzeShotSpan(span: ShotReviewSpan, threshold = 10): Promise<ShotBoundaryAnalysisResult> {
  const answer = await analyzeShotBoundaries({ sourcePath: span.sourcePath, startSeconds: span.startSeconds, durationSeconds: span.durationSeconds, threshold });
  return answer as unknown as ShotBoundaryAnalysisResult;
}

export async function loadReviewFrames(candidate: ShotBoundaryCandidate, projectRoot: unknown): Promise<readonly ShotReviewFrame[]> {
  if (typeof projectRoot !== 'string' || !projectRoot.startsWith('/')) throw new Error('專案尚未提供可用的本機影格快取位置。');
  if (!candidate.sourcePath.startsWith('/') || candidate.reviewFrames.length !== 3) throw new Error('這個候選點缺少完整的三格本機預覽資料。');
  if (!isDesktopRuntime()) throw new Error('目前不是可使用原生解碼的桌面環境。');
  return Promise.all(
    candidate.reviewFrames.map(async (frame) => {
      const answer = await prepareNativeVideoFrame({
        sourcePath: candidate.sourcePath,
        projectRootPath: projectRoot,
        assetId: candidate.assetId,
        sourceSeconds: frame.sourceSeconds,
        maxEdge: 480,
      });
      const previewUrl = answer.outputPath ? fileUrlForPath(answer.outputPath) : '';
      if (!previewUrl) throw new Error(`${frame.label}無法轉成本機預覽網址。`);
      return { ...frame, previewUrl, decodedPtsSeconds: answer.ptsSeconds, reused: answer.reused };
    }),
  );
}
