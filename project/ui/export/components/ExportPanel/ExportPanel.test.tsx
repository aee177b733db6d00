// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../../../../app/ui/root/testing/mount';
import { createActionRegistry } from '../../../../../editing/ui/actions/registry';
import { normalizeProjectDocument, upsertRenderJob, type ProjectDocument } from '../../../model/document';
import type { JsonRecord } from '../../../model/records';
import { exportActions } from '../../exportActions';
import { createExportPanelStore } from '../../state/exportPanelStore';
import type { FrameExportReport, FrameExportRequest } from '../../model/frameExport';
import type { ExportRenderClient } from '../../model/requests';
import { ExportPanel, type ExportCommands } from './ExportPanel';

const mountedPanels: Mounted[] = [];

afterEach(async () => {
  vi.useRealTimers();
  for (const panel of mountedPanels.splice(0)) await panel.unmount();
});

function makeProject(extra: Record<string, unknown> = {}): ProjectDocument {
  return normalizeProjectDocument({
    id: 'project_1',
    name: 'Trip',
    fps: 30,
    styleGuide: { aspectRatio: '16:9' },
    tracks: [{ id: 'v1', type: 'video' }],
    assets: [{ id: 'asset_v', type: 'video', name: 'v', path: '/m/v.mp4', durationFrames: 900, fps: 30 }],
    clips: [
      { id: 'clip_a', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 10, sourceInFrame: 0, sourceOutFrame: 30 },
      { id: 'clip_b', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: 30 },
    ],
    ...extra,
  });
}

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

const READY = { ready: true, gpuAvailable: false, outputRoot: '/srv/korvel/output/' };

// The panel over a project held here: jobs it stores land in the project, as the host does it.
async function mountPanel(
  options: { status?: Promise<unknown>; client?: Partial<ExportRenderClient>; commands?: Partial<ExportCommands>; project?: ProjectDocument } = {},
) {
  const project = options.project ?? makeProject();
  const calls: { path: string; args: unknown[] }[] = [];
  let jobCount = 0;
  const answer =
    (path: string) =>
    async (...args: unknown[]) => {
      calls.push({ path, args });
      jobCount += 1;
      return { id: `render_job_${jobCount}`, status: 'queued', target: 'full_timeline', createdAt: `2026-01-01T00:00:0${jobCount}Z` };
    };
  const client: ExportRenderClient = {
    renderStatus: () => options.status ?? Promise.resolve(READY),
    renderFull: answer('/render/full'),
    renderRange: answer('/render/range'),
    getRenderJob: async (id) => ({ id, status: 'running', progress: 10 }),
    cancelRenderJob: async (id) => ({ id, status: 'cancelled' }),
    retryRenderJob: answer('/retry'),
    ...options.client,
  };
  const commands: ExportCommands = {
    isDesktop: () => true,
    chooseExportDirectory: async () => '/home/me/exports',
    revealInFinder: async () => undefined,
    ...options.commands,
  };
  const registry = createActionRegistry(exportActions);
  const frameRequests: FrameExportRequest[] = [];
  const host: {
    project: ProjectDocument;
    report?: FrameExportReport;
    setProject?: (next: ProjectDocument | ((before: ProjectDocument) => ProjectDocument)) => void;
    setReport?: (next: FrameExportReport) => void;
  } = { project };
  // The panel's store over the host below: the actions read the panel's choices there.
  const store = createExportPanelStore({
    project: () => host.project,
    selection: () => ({ selectedClipId: 'clip_a', selectedClipIds: ['clip_a', 'clip_b'] }),
    marks: () => ({ inFrame: null, outFrame: null }),
    storeJob: (job: JsonRecord) => host.setProject!((before) => upsertRenderJob(before, job)),
    requestFrameExport: (request) => void frameRequests.push(request),
    lastFrameExport: () => host.report,
    client,
    commands,
    storage: { getItem: () => null, setItem: () => undefined, removeItem: () => undefined },
    now: () => 1_700_000_000_000,
  });
  // The host as the page has it: the project and the last frame report in state, jobs merged in.
  function Host() {
    const [current, setCurrent] = useState(project);
    const [report, setReport] = useState<FrameExportReport | undefined>(undefined);
    host.project = current;
    host.report = report;
    host.setProject = setCurrent;
    host.setReport = setReport;
    return (
      <ExportPanel
        project={current}
        selectedClipId="clip_a"
        selectedClipIds={['clip_a', 'clip_b']}
        inFrame={null}
        outFrame={null}
        lastFrameExport={report}
        store={store}
        runAction={(id, args) => void registry.dispatch(id, { exportPanel: store }, args)}
      />
    );
  }
  const mounted = await mount(<Host />);
  mountedPanels.push(mounted);
  await settle();
  const root = mounted.container;
  const button = (label: string) => [...root.querySelectorAll('button')].find((entry) => entry.textContent === label)!;
  const click = async (element: Element) => {
    await act(async () => {
      (element as HTMLElement).click();
    });
    await settle();
  };
  return {
    root,
    calls,
    frameRequests,
    button,
    click,
    get project() {
      return host.project;
    },
    setProject: (next: ProjectDocument) => act(async () => host.setProject!(next)),
    setReport: (next: FrameExportReport) => act(async () => host.setReport!(next)),
    text: () => root.textContent ?? '',
    error: () => root.querySelector('.render-error')?.textContent ?? '',
  };
}

describe('ExportPanel', () => {
  it('shows 檢查中 while the service is asked, then 可輸出 with its default folder', async () => {
    const status = deferred<unknown>();
    const panel = await mountPanel({ status: status.promise });
    expect(panel.root.querySelector('.export-badge')?.textContent).toBe('檢查中');
    expect(panel.text()).toContain('正在讀取預設輸出位置…');
    expect(panel.button('開始輸出').disabled).toBe(true);
    await act(async () => status.resolve(READY));
    await settle();
    expect(panel.root.querySelector('.export-badge')?.textContent).toBe('可輸出');
    expect(panel.root.querySelector('.export-destination')?.textContent).toBe('/srv/korvel/output/renders');
    expect(panel.button('開始輸出').disabled).toBe(false);
    expect(panel.text()).toContain('這台電腦目前無法使用 GPU 輸出');
  });

  it('keeps checking while the service starts, then reads 未連線 with the failure and keeps start disabled', async () => {
    vi.useFakeTimers();
    let asked = 0;
    const down = () => {
      asked += 1;
      return Promise.reject(new Error('輸出服務尚未就緒。請重新開啟剪輯器後再試。(Failed to fetch)'));
    };
    const panel = await mountPanel({ client: { renderStatus: down } });
    expect(panel.root.querySelector('.export-badge')?.textContent).toBe('檢查中');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20_000);
    });
    expect(asked).toBe(10);
    expect(panel.root.querySelector('.export-badge')?.textContent).toBe('未連線');
    expect(panel.error()).toBe('輸出服務尚未就緒。請重新開啟剪輯器後再試。(Failed to fetch)');
    expect(panel.button('開始輸出').disabled).toBe(true);
    expect(panel.button('輸出目前影格').disabled).toBe(true);
    // Settled: no further checks while this panel stays mounted.
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20_000);
    });
    expect(asked).toBe(10);
    const silent = await mountPanel({ client: { renderStatus: () => Promise.reject(new Error('')) } });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20_000);
    });
    expect(silent.error()).toBe('輸出服務沒有回應。');
  });

  it('reads 可輸出 once a service that was still starting answers', async () => {
    vi.useFakeTimers();
    let asked = 0;
    const starting = () => {
      asked += 1;
      return asked < 3 ? Promise.reject(new Error('輸出服務尚未就緒。')) : Promise.resolve(READY);
    };
    const panel = await mountPanel({ client: { renderStatus: starting } });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5_000);
    });
    expect(asked).toBe(3);
    expect(panel.root.querySelector('.export-badge')?.textContent).toBe('可輸出');
    expect(panel.error()).toBe('');
  });

  it('sends two selected clips as the range 10..130 and stores the job, then polls until it is done', async () => {
    vi.useFakeTimers();
    let polls = 0;
    const panel = await mountPanel({
      client: {
        getRenderJob: async (id) => {
          polls += 1;
          return polls < 2
            ? { id, status: 'running', progress: 40, startedAt: '2026-01-01T00:00:00Z' }
            : {
                id,
                status: 'succeeded',
                progress: 100,
                outputPath: '/srv/korvel/output/renders/Trip_選取片段.mp4',
                verification: { level: 'ok', checks: [{ id: 'size', ok: true, label: '尺寸', detail: '3840×2160' }] },
              };
        },
      },
    });
    await panel.click(panel.button('選取片段'));
    expect((panel.root.querySelector('input[aria-label="檔案名稱"]') as HTMLInputElement).value).toBe('Trip_選取片段');
    await panel.click(panel.button('開始輸出'));
    expect(panel.calls.map((call) => [call.path, call.args[1], call.args[2], call.args[3]])).toEqual([['/render/range', 10, 130, 'mp4']]);
    expect(panel.project.renderJobs).toHaveLength(1);
    expect(panel.button('正在輸出…').disabled).toBe(true);
    expect(panel.text()).toContain('等待中');
    expect(panel.text()).toContain('0%');

    await act(async () => {
      await vi.advanceTimersByTimeAsync(700);
    });
    expect(panel.text()).toContain('輸出中');
    expect(panel.text()).toContain('40%');
    expect(panel.text()).toContain('剩餘');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(700);
    });
    expect(panel.text()).toContain('完成');
    expect(panel.text()).toContain('Trip_選取片段.mp4');
    expect(panel.root.querySelector('.export-job-checks summary')?.textContent).toBe('✓ 輸出檢查：全部通過');
    expect(panel.root.querySelector('.export-job-checks li')?.textContent).toBe('✓ 尺寸\u30003840×2160');
    expect(panel.button('在檔案管理員顯示')).toBeDefined();
    // Nothing is left to poll.
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    expect(polls).toBe(2);
    expect(panel.button('開始輸出').disabled).toBe(false);
  });

  it('shows a 16:9 GIF at 540 × 304 and 12 fps without loudness, quality or GPU controls', async () => {
    const panel = await mountPanel();
    const gif = [...panel.root.querySelectorAll('.export-preset')].find((entry) => entry.textContent?.includes('動圖・GIF'))!;
    await panel.click(gif.querySelector('input')!);
    expect(panel.text()).toContain('540 × 304');
    expect(panel.text()).toContain('12 fps');
    expect(panel.text()).not.toContain('音量標準化');
    expect(panel.text()).not.toContain('品質');
    expect(panel.text()).not.toContain('GPU 加速');
    expect(panel.text()).toContain('.gif');
  });

  it('starts three jobs for the extra 9:16 and 1:1 sizes, named with their suffixes', async () => {
    const panel = await mountPanel();
    const boxes = [...panel.root.querySelectorAll('.export-checks label')];
    expect(boxes.map((label) => label.textContent)).toEqual(['直式 9:16', '方形 1:1']);
    await panel.click(boxes[0].querySelector('input')!);
    await panel.click(boxes[1].querySelector('input')!);
    expect(panel.text()).toContain('會多輸出 2 個檔（檔名加 _9x16、_1x1）。');
    await panel.click(panel.button('開始輸出'));
    expect(panel.calls.map((call) => (call.args[2] as { fileName: string }).fileName)).toEqual(['Trip_完整時間軸', 'Trip_完整時間軸_9x16', 'Trip_完整時間軸_1x1']);
    expect(panel.project.renderJobs).toHaveLength(3);
  });

  it('sends the colour, loudness and folder choices with the request', async () => {
    const panel = await mountPanel({ project: makeProject({ colorStandard: { transfer: 'rec709', width: 3840, height: 2160, source: 'manual', viewer: 'web' } }) });
    expect(panel.text()).toContain('預覽現在模擬「Windows／Android」。打勾：把這個樣子做進檔案，在 Mac 上播就跟預覽一樣。');
    const toggle = (label: string) => [...panel.root.querySelectorAll('.export-toggle')].find((entry) => entry.textContent?.includes(label))!.querySelector('input')!;
    await panel.click(toggle('與預覽視窗一樣'));
    expect(panel.text()).toContain('不打勾：輸出標準 Rec.709，要拿到「Windows／Android」上播才會跟預覽一樣（在 Mac 上會比預覽亮）。');
    await panel.click(toggle('音量標準化'));
    expect(panel.text()).toContain('打勾：整支片的音量調到 YouTube／Spotify／Podcast 建議的標準');
    expect(toggle('GPU 加速').disabled).toBe(true);
    await panel.click(panel.button('選擇…'));
    await panel.click(panel.button('開始輸出'));
    expect(panel.calls[0].path).toBe('/render/full');
    expect(panel.calls[0].args[2]).toEqual({
      quality: 'high',
      codec: 'h264',
      matchPreview: false,
      useGpu: false,
      loudnorm: true,
      fileName: 'Trip_完整時間軸',
      outputDirectory: '/home/me/exports',
    });
  });

  it('shows the HDR colour line of an HDR project and its 10-bit format', async () => {
    const panel = await mountPanel({ project: makeProject({ colorStandard: { transfer: 'pq', width: 3840, height: 2160, source: 'manual' } }) });
    expect(panel.text()).toContain('✓ HDR（PQ (HDR10)）：輸出真正的 HDR 檔（10 位元、BT.2020）');
    expect(panel.text()).toContain('MP4 · HEVC · 10 位元 · HDR PQ (HDR10) · AAC');
    expect(panel.text()).not.toContain('與預覽視窗一樣');
  });

  it('replaces a typed file name when the project is renamed', async () => {
    const panel = await mountPanel();
    const field = () => panel.root.querySelector('input[aria-label="檔案名稱"]') as HTMLInputElement;
    await act(async () => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setter.call(field(), 'my cut');
      field().dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(field().value).toBe('my cut');
    await panel.setProject({ ...panel.project, name: 'Holiday' });
    expect(field().value).toBe('Holiday_完整時間軸');
  });

  it('shows the failure texts of cancel, retry and polling on the error line', async () => {
    vi.useFakeTimers();
    const failing = {
      getRenderJob: async () => Promise.reject(new Error('')),
      cancelRenderJob: async () => Promise.reject(new Error('')),
      retryRenderJob: async () => Promise.reject(new Error('這個 render job 沒有 clipId，無法重試。')),
    };
    const project = upsertRenderJob(upsertRenderJob(makeProject(), { id: 'job_run', status: 'running', createdAt: '2026-01-01T00:00:02Z' }), {
      id: 'job_fail',
      status: 'failed',
      target: 'selected_clip',
      error: '編碼失敗',
      createdAt: '2026-01-01T00:00:01Z',
      renderOptions: { fileName: 'Trip_1x1' },
    });
    const panel = await mountPanel({ client: failing, project });
    expect(panel.text()).toContain('編碼失敗');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(700);
    });
    expect(panel.error()).toBe('讀取輸出進度失敗。');
    await panel.click(panel.button('取消'));
    expect(panel.error()).toBe('取消輸出失敗。');
    await panel.click(panel.button('重試'));
    expect(panel.error()).toBe('這個 render job 沒有 clipId，無法重試。');
    // The failed poll leaves the job as it was, still polled.
    expect(panel.text()).toContain('輸出中');
  });

  it('marks a job the service no longer knows as failed, so it can be retried and start works again', async () => {
    vi.useFakeTimers();
    const project = upsertRenderJob(makeProject(), { id: 'job_lost', status: 'running', progress: 30, createdAt: '2026-01-01T00:00:02Z' });
    const gone = async () => Promise.reject(new Error('找不到這個輸出工作：job_lost（輸出服務重新啟動後，之前的工作不會保留）'));
    const panel = await mountPanel({ client: { getRenderJob: gone }, project });
    expect(panel.button('正在輸出…').disabled).toBe(true);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(700);
    });
    expect(panel.root.querySelector('.export-job')?.getAttribute('data-status')).toBe('failed');
    expect(panel.root.querySelector('.export-job-error')?.textContent).toBe('找不到這個輸出工作：job_lost（輸出服務重新啟動後，之前的工作不會保留）');
    expect(panel.button('重試')).toBeDefined();
    expect(panel.button('開始輸出').disabled).toBe(false);
  });

  it('retries a _1x1 job with the 1:1 version of the current project', async () => {
    const retried: ProjectDocument[] = [];
    const project = upsertRenderJob(makeProject(), {
      id: 'job_fail',
      status: 'cancelled',
      createdAt: '2026-01-01T00:00:01Z',
      renderOptions: { fileName: 'Trip_完整時間軸_1x1' },
    });
    const panel = await mountPanel({
      project,
      client: {
        retryRenderJob: async (doc, job) => {
          retried.push(doc);
          return { ...job, status: 'queued' };
        },
      },
    });
    await panel.click(panel.button('重試'));
    expect(retried.map((doc) => doc.styleGuide.aspectRatio)).toEqual(['1:1']);
    expect(panel.text()).toContain('等待中');
  });

  it('chooses and forgets a folder, and refuses outside the desktop shell', async () => {
    const panel = await mountPanel();
    await panel.click(panel.button('選擇…'));
    expect(panel.root.querySelector('.export-destination')?.textContent).toBe('/home/me/exports');
    await panel.click(panel.button('恢復預設位置'));
    expect(panel.root.querySelector('.export-destination')?.textContent).toBe('/srv/korvel/output/renders');
    const browser = await mountPanel({ commands: { isDesktop: () => false } });
    await browser.click(browser.button('選擇…'));
    expect(browser.error()).toBe('選擇輸出位置需要在桌面版剪輯器裡執行。');
    const broken = await mountPanel({ commands: { chooseExportDirectory: () => Promise.reject(new Error('')) } });
    await broken.click(broken.button('選擇…'));
    expect(broken.error()).toBe('無法選擇輸出位置。');
  });

  it('asks the monitor for the frame, stays busy until that report arrives, then shows it', async () => {
    const panel = await mountPanel();
    await panel.click(panel.button('輸出目前影格'));
    expect(panel.frameRequests).toEqual([{ id: 1_700_000_000_000, format: 'png', directory: '/srv/korvel/output/renders' }]);
    expect(panel.button('輸出中…').disabled).toBe(true);
    await panel.setReport({ requestId: 1, path: '/x/frame_000001.png', width: 1, height: 1, bytes: 0 });
    expect(panel.button('輸出中…').disabled).toBe(true);
    await panel.setReport({ requestId: 1_700_000_000_000, path: '/srv/korvel/output/renders/frame_000015.png', width: 3840, height: 2160, bytes: 0 });
    expect(panel.button('輸出目前影格').disabled).toBe(false);
    expect(panel.text()).toContain('已輸出 3840×2160 圖片 →frame_000015.png');
    await panel.click(panel.button('輸出目前影格'));
    await panel.setReport({ requestId: 1_700_000_000_000, path: '', width: 0, height: 0, bytes: 0, error: '目前沒有可輸出的畫面（請先播放或移動播放頭）' });
    expect(panel.text()).toContain('目前沒有可輸出的畫面（請先播放或移動播放頭）');
  });
});
