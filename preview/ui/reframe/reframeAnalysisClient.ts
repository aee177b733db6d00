// The page's client of the reframe analysis: one cache of answers for the page's life (a request
// without shot changes may take an answer made with them), progress of one request only, and cancel.
import { analyzeReframeSubjects, cancelReframeAnalysis as cancelAnalysisCommand, type AnalysisProgress } from '../../../pages/ground/bridge/commands/previewCommands.ts';
import type { JsonRecord } from '../../../pages/ground/json/records.ts';
import type { ReframeAnalysisResult } from './model/reframePath.ts';

export interface ReframeAnalysisRequest {
  readonly requestId: string;
  readonly sourcePath: string;
  readonly startSeconds: number;
  readonly durationSeconds: number;
  readonly detectShotChanges: boolean;
}

export interface ReframeProgress {
  readonly requestId: string;
  readonly stage: string;
  readonly progress: number;
}

export function reframeCacheKey(path: string, start: number, duration: number, cuts: boolean): string {
  return [path, start.toFixed(3), duration.toFixed(3), cuts ? 'cuts' : 'nocuts'].join('|');
}

/** The stretch of source a clip shows, in seconds at the project rate (30 when not positive). */
export function clipSourceRange(
  clip: { readonly sourceInFrame: number; readonly sourceOutFrame: number },
  fps: number,
): { startSeconds: number; durationSeconds: number } {
  const rate = Number.isFinite(fps) && fps > 0 ? fps : 30;
  return { startSeconds: Math.max(0, clip.sourceInFrame / rate), durationSeconds: Math.max(1 / rate, (clip.sourceOutFrame - clip.sourceInFrame) / rate) };
}

const cache = new Map<string, ReframeAnalysisResult>();

/** The runner of the analysis command; tests put their own in. */
type Analyse = (request: JsonRecord, onProgress?: (report: AnalysisProgress) => void) => Promise<JsonRecord>;
let analyse: Analyse = analyzeReframeSubjects;

export function setReframeAnalyserForTests(runner: Analyse | undefined): void {
  analyse = runner ?? analyzeReframeSubjects;
  cache.clear();
}

export async function analyzeReframeCached(request: ReframeAnalysisRequest, onProgress?: (progress: ReframeProgress) => void): Promise<ReframeAnalysisResult> {
  const key = reframeCacheKey(request.sourcePath, request.startSeconds, request.durationSeconds, request.detectShotChanges);
  const hit =
    cache.get(key) ?? (request.detectShotChanges ? undefined : cache.get(reframeCacheKey(request.sourcePath, request.startSeconds, request.durationSeconds, true)));
  if (hit) {
    onProgress?.({ requestId: request.requestId, stage: 'done', progress: 1 });
    return request.detectShotChanges ? hit : { ...hit, shotChanges: [] };
  }
  const answer = await analyse(
    { ...request },
    onProgress
      ? (report) =>
          onProgress({
            requestId: report.requestId,
            stage: typeof report.stage === 'string' ? report.stage : 'subjects',
            progress: typeof report.progress === 'number' ? report.progress : 0,
          })
      : undefined,
  );
  const result = answer as unknown as ReframeAnalysisResult;
  cache.set(key, result);
  return result;
}

export async function cancelReframeAnalysis(requestId: string): Promise<boolean> {
  try {
    return (await cancelAnalysisCommand(requestId)) === true;
  } catch {
    return false;
  }
}
