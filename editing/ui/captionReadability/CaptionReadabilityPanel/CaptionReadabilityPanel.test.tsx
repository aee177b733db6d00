// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import type { ReadabilityFix, ReadabilityReport } from '../../../../pages/ui/readability/readability';
import type { CaptionReadabilityPanelProps } from './CaptionReadabilityPanel';
import { CaptionReadabilityPanel } from './CaptionReadabilityPanel';

const mounted: Mounted[] = [];
afterEach(async () => {
  for (const entry of mounted.splice(0)) await entry.unmount();
});

const darkBox: ReadabilityFix = { id: 'dark-box', label: '加半透明深色底框', description: '保留原字色。', stylePatch: {} };
const analysis = (score: number, fixes: readonly ReadabilityFix[] = []): ReadabilityReport => ({
  score,
  grade: score >= 78 ? 'good' : score >= 58 ? 'attention' : 'poor',
  contrastRatio: 1.26,
  tone: 'bright',
  complexity: 'calm',
  averageLuminance: 0.9,
  luminanceSpread: 0.05,
  edgeRatio: 0,
  region: { x: 0.1, y: 0.7, width: 0.8, height: 0.2 },
  zones: [],
  issues: ['文字與背景最低對比約 1.3:1'],
  fixes,
});

const base: CaptionReadabilityPanelProps = {
  clipId: 'cap',
  fps: 30,
  report: null,
  auditReport: null,
  shotBoundaryReport: null,
  onAnalyze: vi.fn(),
  onPreviewShotBoundaryMarkers: vi.fn(),
  onShotBoundaryReviewDecision: vi.fn(),
  onApplyFix: vi.fn(),
};
const texts = (selector: string) => [...document.querySelectorAll(selector)].map((element) => element.textContent);
const button = (label: string) => [...document.querySelectorAll('button')].find((entry) => entry.textContent === label);

describe('the readability panel', () => {
  it('shows a ready frame report with its grade, facts and fixes, and applies a fix', async () => {
    const onApplyFix = vi.fn();
    mounted.push(
      await mount(
        <CaptionReadabilityPanel
          {...base}
          onApplyFix={onApplyFix}
          report={{ requestId: 1, clipId: 'cap', status: 'ready', analysis: analysis(40, [darkBox]), sourceLabel: '00:00:01:00 · 原生解碼影格：cut.mp4' }}
        />,
      ),
    );
    expect(texts('.caption-readability-result > p').slice(0, 3)).toEqual(['需要修正 · 40 分', '背景偏亮／單純· 最低對比約 1.3:1', '00:00:01:00 · 原生解碼影格：cut.mp4']);
    expect(texts('.caption-readability-issues li')).toEqual(['文字與背景最低對比約 1.3:1']);
    act(() => button('套目前')!.click());
    expect(onApplyFix).toHaveBeenCalledWith(darkBox);
  });

  it('ignores reports of another caption and disables the checks while one runs', async () => {
    const panel = await mount(
      <CaptionReadabilityPanel {...base} report={{ requestId: 1, clipId: 'other', status: 'unavailable', message: '別段字幕' }} onAnalyzeAudit={vi.fn()} />,
    );
    mounted.push(panel);
    expect(document.body.textContent).not.toContain('別段字幕');
    expect(texts('.caption-readability-hint')).toEqual(['檢查字幕所在區域的明暗、細節變化與文字對比；不保存影格，也不辨識人物。']);
    await panel.rerender(
      <CaptionReadabilityPanel {...base} auditReport={{ auditId: 1, clipId: 'cap', status: 'processing', completed: 2, total: 5 }} onAnalyzeAudit={vi.fn()} />,
    );
    expect(button('檢查目前畫面')!.disabled).toBe(true);
    expect(button('整段檢查中…')!.disabled).toBe(true);
    expect(texts('.caption-readability-audit p')).toEqual(['整段稽核 2/5', '正在檢查代表影格；完成後會回到原本播放頭。']);
  });

  it('lists the audit samples, marks the unavailable ones and jumps to a sample', async () => {
    const onJumpToFrame = vi.fn();
    const good = { ...analysis(90), grade: 'good' as const };
    const worst = analysis(50, [darkBox]);
    mounted.push(
      await mount(
        <CaptionReadabilityPanel
          {...base}
          onJumpToFrame={onJumpToFrame}
          auditReport={{
            auditId: 1,
            clipId: 'cap',
            status: 'ready',
            summary: {
              grade: 'poor',
              averageScore: 70,
              checkedCount: 2,
              unavailableCount: 1,
              riskyCount: 1,
              worstSample: {
                id: 'shot-after:30',
                frame: 30,
                kind: 'shot-after',
                label: '偵測鏡頭後一格 · 變化 70 分',
                status: 'ready',
                analysis: worst,
                sourceLabel: '',
              },
              samples: [
                { id: 'start:0', frame: 0, kind: 'start', label: '字幕開始', status: 'ready', analysis: good, sourceLabel: '' },
                { id: 'shot-after:30', frame: 30, kind: 'shot-after', label: '偵測鏡頭後一格 · 變化 70 分', status: 'ready', analysis: worst, sourceLabel: '' },
                { id: 'end:89', frame: 89, kind: 'end', label: '字幕結束', status: 'unavailable', message: 'x' },
              ],
            },
          }}
        />,
      ),
    );
    expect(texts('.caption-readability-audit > p').slice(0, 3)).toEqual([
      '整段最差 · 需要修正 · 50 分',
      '已檢查 2 格 · 1 格需注意 · 平均 70 分',
      '1 格無法安全取樣，未混入平均分數',
    ]);
    expect(texts('.caption-readability-samples button')).toEqual([
      '字幕開始 · 00:00:00:0090 分',
      '偵測鏡頭後一格 · 變化 70 分 · 00:00:01:0050 分',
      '字幕結束 · 00:00:02:29未取樣',
    ]);
    expect([...document.querySelectorAll('.caption-readability-samples button')].map((entry) => entry.className)).toEqual(['is-good', 'is-risky', 'is-risky']);
    expect(texts('.caption-readability-fix-label')).toEqual(['依最差影格：加半透明深色底框']);
    act(() => (document.querySelector('[data-sample-id="shot-after:30"]') as HTMLButtonElement).click());
    expect(onJumpToFrame).toHaveBeenCalledWith(30);
  });
});
