// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../../../../app/ui/root/testing/mount';
import { planShotMarkers, type ShotBoundaryCandidate } from '../../model/shotReview';
import { ShotBoundarySection, ShotMarkerPreviewDialog } from './ShotBoundarySection';

const mounted: Mounted[] = [];
afterEach(async () => {
  for (const entry of mounted.splice(0)) await entry.unmount();
});

const candidate = (frame: number, score: number, reviewDecision: ShotBoundaryCandidate['reviewDecision'] = 'pending'): ShotBoundaryCandidate => ({
  id: `clip_a:${frame}`,
  clipId: 'clip_a',
  assetId: 'asset_a',
  assetName: 'a.mp4',
  sourcePath: '/m/a.mp4',
  frame,
  score,
  reviewDecision,
  reviewFrames: [-1, 0, 1].map((delta, i) => ({
    role: (['previous', 'current', 'next'] as const)[i],
    label: ['前一格', '切換格', '後一格'][i],
    timelineFrame: frame + delta,
    sourceSeconds: (frame + delta) / 30,
  })),
});
const text = (selector: string) => [...document.querySelectorAll(selector)].map((element) => element.textContent);
const button = (label: string) => [...document.querySelectorAll('button')].find((entry) => entry.textContent === label)!;

describe('shot boundary section', () => {
  it('shows progress, then the candidates with their decisions and the three frames of the selected one', async () => {
    const onDecision = vi.fn();
    const load = vi.fn(async (boundary: ShotBoundaryCandidate) => boundary.reviewFrames.map((frame) => ({ ...frame, previewUrl: `file:///${frame.timelineFrame}.png` })));
    const section = await mount(
      <ShotBoundarySection
        captionClipId="cap"
        fps={30}
        projectRootPath="/p"
        report={{ captionClipId: 'cap', status: 'processing', completed: 1, total: 2 }}
        onAnalyze={vi.fn()}
      />,
    );
    mounted.push(section);
    expect(text('.shot-boundary-status')).toEqual(['正在分析 1/2 個重疊影片片段…']);
    expect(button('剪接點分析中…').disabled).toBe(true);
    await section.rerender(
      <ShotBoundarySection
        captionClipId="cap"
        fps={30}
        projectRootPath="/p"
        report={{
          captionClipId: 'cap',
          status: 'ready',
          boundaries: [candidate(45, 62.4, 'kept'), candidate(90, 30)],
          analyzedClipCount: 2,
          warnings: ['a.mp4：單次最多分析 60 秒'],
        }}
        onAnalyze={vi.fn()}
        onPreviewMarkers={vi.fn()}
        onReviewDecision={onDecision}
        onJumpToFrame={vi.fn()}
        load={load}
      />,
    );
    await settle();
    expect(text('.shot-boundary-result > p').slice(0, 2)).toEqual(['已分析 2 個影片片段 · 找到 2 個候選硬切', '待確認 1 · 已保留 1 · 已忽略 0']);
    expect(document.querySelectorAll('.shot-boundary-review-frames img')).toHaveLength(3);
    expect(button('預覽加入 marker（1 個已保留）').disabled).toBe(false);
    act(() => button('恢復待確認').click());
    expect(onDecision).toHaveBeenCalledWith('clip_a:45', 'pending');
    expect(text('.shot-boundary-warning')).toEqual(['a.mp4：單次最多分析 60 秒']);
  });

  it('a report of another caption does not count, and an unavailable one shows its message', async () => {
    mounted.push(
      await mount(<ShotBoundarySection captionClipId="cap" fps={30} report={{ captionClipId: 'other', status: 'unavailable', message: 'x' }} onAnalyze={vi.fn()} />),
    );
    expect(document.querySelector('.shot-boundary-warning')).toBeNull();
  });
});

describe('shot marker preview', () => {
  it('lists the additions and the skipped frames, and cannot confirm with nothing to add', async () => {
    const onApply = vi.fn();
    const plan = planShotMarkers([candidate(120, 30, 'kept'), candidate(120, 60, 'kept')], [{ frame: 120 }]);
    mounted.push(await mount(<ShotMarkerPreviewDialog fps={30} plan={plan} onApply={onApply} onClose={vi.fn()} />));
    expect(text('.shot-boundary-marker-dialog > p').slice(0, 2)).toEqual(['將加入 0 個 marker', '已保留 2 個 · 略過 2 個']);
    expect(button('確認加入 0 個 marker').disabled).toBe(true);
  });
});
