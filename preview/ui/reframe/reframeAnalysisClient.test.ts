import { afterEach, describe, expect, it, vi } from 'vitest';
import { analyzeReframeCached, clipSourceRange, reframeCacheKey, setReframeAnalyserForTests, type ReframeAnalysisRequest } from './reframeAnalysisClient';

const answer = { width: 1920, height: 1080, analyzedDurationSeconds: 4, samples: [{ t: 0, people: [], faces: [], salient: [] }], shotChanges: [1.5], warning: null };
const request = (extra: Partial<ReframeAnalysisRequest> = {}): ReframeAnalysisRequest => ({
  requestId: 'reframe_clip_1',
  sourcePath: '/m/a.mp4',
  startSeconds: 12.3451,
  durationSeconds: 4,
  detectShotChanges: true,
  ...extra,
});

afterEach(() => setReframeAnalyserForTests(undefined));

describe('reframe analysis cache', () => {
  it('keys read three decimals and the cut choice', () => {
    expect(reframeCacheKey('/m/a.mp4', 12.3451, 4, true)).toBe('/m/a.mp4|12.345|4.000|cuts');
    expect(reframeCacheKey('/m/a.mp4', 12.3449, 4, false)).toBe('/m/a.mp4|12.345|4.000|nocuts');
    expect(clipSourceRange({ sourceInFrame: 60, sourceOutFrame: 60 }, 0)).toEqual({ startSeconds: 2, durationSeconds: 1 / 30 });
  });

  it('answers a second request for the same range at once, a cut-free one with its cuts emptied', async () => {
    const run = vi.fn(async (_request: unknown, onProgress?: (report: { requestId: string; stage: string; progress: number }) => void) => {
      onProgress?.({ requestId: 'reframe_clip_1', stage: 'subjects', progress: 0.5 });
      return answer;
    });
    setReframeAnalyserForTests(run);
    const seen: unknown[] = [];
    await analyzeReframeCached(request(), (progress) => seen.push(progress));
    expect(seen).toEqual([{ requestId: 'reframe_clip_1', stage: 'subjects', progress: 0.5 }]);

    const hits: unknown[] = [];
    const again = await analyzeReframeCached(request({ requestId: 'reframe_clip_2', startSeconds: 12.3449, detectShotChanges: false }), (progress) =>
      hits.push(progress),
    );
    expect(run).toHaveBeenCalledTimes(1);
    expect(again.shotChanges).toEqual([]);
    expect(again.samples).toBe(answer.samples);
    expect(hits).toEqual([{ requestId: 'reframe_clip_2', stage: 'done', progress: 1 }]);
  });

  it('a cut-free answer does not serve a request that needs cuts, and failures are not kept', async () => {
    const run = vi.fn(async () => ({ ...answer, shotChanges: [] }));
    setReframeAnalyserForTests(run);
    await analyzeReframeCached(request({ detectShotChanges: false }));
    await analyzeReframeCached(request());
    expect(run).toHaveBeenCalledTimes(2);
    const failing = vi.fn(async () => Promise.reject(new Error('已取消構圖分析。')));
    setReframeAnalyserForTests(failing);
    await expect(analyzeReframeCached(request())).rejects.toThrow('已取消構圖分析。');
    await expect(analyzeReframeCached(request())).rejects.toThrow('已取消構圖分析。');
    expect(failing).toHaveBeenCalledTimes(2);
  });
});
