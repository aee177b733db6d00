// The export panel ("輸出"): scope, purpose, extra sizes, colour, loudness, quality, file name,
// destination and GPU choices, the summary and the start button, the still-frame export, and a card
// for every render job of the project. Renders run in the local render service; the panel stores
// each answered job in the project through its host and polls running jobs every 700 ms. Its buttons
// run the export actions of the one registry, which call back into the operations it provides.
import { useEffect, useMemo, useRef, useState } from 'react';
import { extraAspectChoices, findExportAspect } from '../../../../../preview/ui/formats/exportRatios.ts';
import type { ProjectDocument } from '../../../model/document.ts';
import type { JsonRecord } from '../../../model/records.ts';
import { provideExportOperations, type ExportPanelOperations } from '../../exportOperations.ts';
import {
  defaultFileName,
  exportDurationFrames,
  exportSummary,
  hdrLabel,
  isExportable,
  readServiceStatus,
  scopeSpan,
  scopeSummary,
  selectedClips,
  selectionRange,
  shownDestination,
  timelineRange,
  viewerName,
  viewsAsMac,
  type ExportScope,
  type ExportTarget,
  type ServiceStatusView,
} from '../../model/exportModel.ts';
import type { FrameExportReport, FrameExportRequest, StillFormat } from '../../model/frameExport.ts';
import { isActiveJob, jobList } from '../../model/jobs.ts';
import { DEFAULT_QUALITY, PURPOSE_PRESETS, QUALITY_PRESETS, hasVideoEncoderControls, purposePreset, type PurposeId, type QualityId } from '../../model/presets.ts';
import {
  asJobRecord,
  buildRenderOptions,
  failureText,
  planExport,
  refusedPollJob,
  retryProject,
  sendExportRequests,
  type ExportRenderClient,
} from '../../model/requests.ts';
import { readDirectory, readLoudnorm, readPurpose, writeDirectory, writeLoudnorm, writePurpose, type ExportStorage } from '../../model/storage.ts';
import { ExportJobCard } from './ExportJobCard.tsx';
import './ExportPanel.css';

/** The native commands the panel uses: the folder dialog and revealing a file. */
export interface ExportCommands {
  readonly isDesktop: () => boolean;
  readonly chooseExportDirectory: (initialPath: string | null) => Promise<string | null>;
  readonly revealInFinder: (path: string) => Promise<void>;
}

export interface ExportPanelProps {
  readonly project: ProjectDocument;
  readonly selectedClipId: string | null;
  readonly selectedClipIds: readonly string[];
  readonly inFrame: number | null;
  readonly outFrame: number | null;
  /** Stores an answered job in the project's `renderJobs` (merged by id). */
  readonly onStoreJob: (job: JsonRecord) => void;
  /** Asks the preview monitor to export the frame at the playhead. */
  readonly onRequestFrameExport: (request: FrameExportRequest) => void;
  readonly lastFrameExport: FrameExportReport | undefined;
  /** Runs an action of the one registry; the panel's buttons go through it. */
  readonly runAction: (id: string, args?: Readonly<Record<string, unknown>>) => void;
  readonly client: ExportRenderClient;
  readonly commands: ExportCommands;
  readonly storage?: ExportStorage;
  readonly now?: () => number;
}

const POLL_MS = 700;
/** Status checks of one mount while the service is starting, one a second. */
const STATUS_ATTEMPTS = 10;
const STATUS_RETRY_MS = 1000;

const TARGETS: readonly { readonly id: ExportTarget; readonly label: string }[] = [
  { id: 'selected_clip', label: '選取片段' },
  { id: 'timeline_range', label: 'In / Out' },
  { id: 'full_timeline', label: '完整時間軸' },
];

export function ExportPanel(props: ExportPanelProps) {
  const { project, client, commands, storage, runAction, lastFrameExport } = props;
  const now = props.now ?? Date.now;
  const [target, setTarget] = useState<ExportTarget>('full_timeline');
  const [quality, setQuality] = useState<QualityId>(DEFAULT_QUALITY);
  const [purposeId, setPurposeId] = useState<PurposeId>(() => readPurpose(storage));
  const [extraAspects, setExtraAspects] = useState<readonly string[]>([]);
  const [matchPreview, setMatchPreview] = useState(true);
  const [gpuToggle, setGpuToggle] = useState(true);
  const [loudnorm, setLoudnorm] = useState(() => readLoudnorm(storage));
  const [stillFormat, setStillFormat] = useState<StillFormat>('png');
  const [frameRequestId, setFrameRequestId] = useState<number | undefined>(undefined);
  const [fileName, setFileName] = useState(() => defaultFileName(project.name, 'full_timeline'));
  const [chosenDirectory, setChosenDirectory] = useState(() => readDirectory(storage));
  const [errorLine, setErrorLine] = useState('');
  const [status, setStatus] = useState<ServiceStatusView | undefined>(undefined);
  const [checking, setChecking] = useState(true);
  const [starting, setStarting] = useState(false);

  const purpose = purposePreset(purposeId);
  const selection = selectionRange(selectedClips(project, props.selectedClipId, props.selectedClipIds));
  const timeline = timelineRange(props.inFrame, props.outFrame);
  const scope: ExportScope = { target, selection, timeline };
  const exportable = isExportable(project, scope);
  const durationFrames = exportDurationFrames(project, scope);
  const jobs = useMemo(() => jobList(project.renderJobs), [project.renderJobs]);
  const anyActive = jobs.some(isActiveJob);
  const destination = shownDestination(chosenDirectory, status, target);
  const ready = status?.ready === true;
  const gpuAvailable = status?.gpuAvailable === true;
  const frameBusy = frameRequestId !== undefined && lastFrameExport?.requestId !== frameRequestId;
  const canStart = ready && exportable && !anyActive && !starting;

  // The name follows the project's name and the target, replacing what was typed.
  useEffect(() => setFileName(defaultFileName(project.name, target)), [project.name, target]);

  // The status check of this mount. The editor starts the render service together with the window,
  // so a service that does not answer yet is asked again for a few seconds (the badge stays
  // "檢查中") before the panel settles on "未連線"; after that it is not asked again.
  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const ask = (attempt: number): void => {
      client.renderStatus().then(
        (reply) => {
          if (!live) return;
          const view = readServiceStatus(reply);
          setStatus(view);
          setGpuToggle(view.gpuAvailable);
          setErrorLine('');
          setChecking(false);
        },
        (reason: unknown) => {
          if (!live) return;
          if (attempt + 1 < STATUS_ATTEMPTS) {
            timer = setTimeout(() => ask(attempt + 1), STATUS_RETRY_MS);
            return;
          }
          setStatus(undefined);
          setErrorLine(failureText(reason, '輸出服務沒有回應。'));
          setChecking(false);
        },
      );
    };
    ask(0);
    return () => {
      live = false;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [client]);

  const latest = useRef({ props, jobs });
  latest.current = { props, jobs };
  const store = (reply: unknown): void => {
    const job = asJobRecord(reply);
    if (job) latest.current.props.onStoreJob(job);
  };

  // While a job is queued or running, each such job is asked for every 700 ms (one question at a time per job).
  useEffect(() => {
    if (!anyActive) return undefined;
    const inFlight = new Set<string>();
    const timer = setInterval(() => {
      for (const job of latest.current.jobs.filter(isActiveJob)) {
        if (inFlight.has(job.id)) continue;
        inFlight.add(job.id);
        client
          .getRenderJob(job.id)
          .then(store, (reason: unknown) => {
            setErrorLine(failureText(reason, '讀取輸出進度失敗。'));
            const refused = refusedPollJob(job.id, reason);
            if (refused) latest.current.props.onStoreJob(refused);
          })
          .finally(() => inFlight.delete(job.id));
      }
    }, POLL_MS);
    return () => clearInterval(timer);
    // The poll reads the latest jobs through the ref; it restarts only when polling starts or stops.
  }, [anyActive, client]);

  const operations: ExportPanelOperations = {
    canStart: () => canStart,
    start: () => {
      if (!canStart) return;
      setErrorLine('');
      const options = buildRenderOptions({
        quality,
        purpose,
        matchPreview,
        gpuToggle,
        gpuAvailable,
        loudnorm,
        fileName,
        defaultFileName: defaultFileName(project.name, target),
        chosenDirectory,
      });
      const requests = planExport({ project, scope, purpose, options, extraAspects });
      setStarting(true);
      void sendExportRequests(client, requests, (job) => latest.current.props.onStoreJob(job)).then((failure) => {
        setStarting(false);
        if (failure) setErrorLine(failure);
      });
    },
    cancel: (jobId) => {
      client.cancelRenderJob(jobId).then(store, (reason: unknown) => setErrorLine(failureText(reason, '取消輸出失敗。')));
    },
    retry: (jobId) => {
      const job = jobs.find((entry) => entry.id === jobId);
      if (!job) return;
      const current = latest.current.props.project;
      client.retryRenderJob(retryProject(current, job), job.record).then(store, (reason: unknown) => setErrorLine(failureText(reason, '重試輸出失敗。')));
    },
    reveal: (path) => {
      if (!path) return;
      commands.revealInFinder(path).catch((reason: unknown) => setErrorLine(failureText(reason, '檔案管理員無法顯示輸出位置。')));
    },
    chooseDirectory: () => {
      setErrorLine('');
      if (!commands.isDesktop()) {
        setErrorLine('選擇輸出位置需要在桌面版剪輯器裡執行。');
        return;
      }
      const initial = chosenDirectory || status?.outputRoot.trim() || null;
      commands.chooseExportDirectory(initial).then(
        (path) => {
          const chosen = (path ?? '').trim();
          if (!chosen) return;
          setChosenDirectory(chosen);
          writeDirectory(chosen, storage);
        },
        (reason: unknown) => setErrorLine(failureText(reason, '無法選擇輸出位置。')),
      );
    },
    resetDirectory: () => {
      setChosenDirectory('');
      writeDirectory('', storage);
    },
    canExportFrame: () => destination !== '' && !frameBusy,
    exportFrame: () => {
      if (destination === '' || frameBusy) return;
      const id = now();
      setFrameRequestId(id);
      latest.current.props.onRequestFrameExport({ id, format: stillFormat, directory: destination });
    },
  };
  const operationsRef = useRef(operations);
  operationsRef.current = operations;
  useEffect(
    () =>
      provideExportOperations({
        canStart: () => operationsRef.current.canStart(),
        start: () => operationsRef.current.start(),
        cancel: (id) => operationsRef.current.cancel(id),
        retry: (id) => operationsRef.current.retry(id),
        reveal: (path) => operationsRef.current.reveal(path),
        chooseDirectory: () => operationsRef.current.chooseDirectory(),
        resetDirectory: () => operationsRef.current.resetDirectory(),
        canExportFrame: () => operationsRef.current.canExportFrame(),
        exportFrame: () => operationsRef.current.exportFrame(),
      }),
    [],
  );

  const choosePurpose = (id: PurposeId) => {
    setPurposeId(id);
    writePurpose(id, storage);
  };
  const toggleAspect = (id: string, on: boolean) =>
    setExtraAspects((list) => (on ? [...list.filter((entry) => entry !== id), id] : list.filter((entry) => entry !== id)));
  const aspectChoices = extraAspectChoices(project);
  const checkedAspects = extraAspects.map(findExportAspect).filter((aspect) => aspect !== undefined && aspect.id !== project.styleGuide.aspectRatio);
  const span = scopeSpan(project, scope);
  const hdr = hdrLabel(project);
  const encoderControls = hasVideoEncoderControls(purpose);
  const badge = checking ? '檢查中' : ready ? '可輸出' : '未連線';
  const report = lastFrameExport && lastFrameExport.requestId === frameRequestId ? lastFrameExport : undefined;

  return (
    <section className="panel export-panel" data-panel-id="export-panel" data-testid="export-panel">
      <header className="export-panel-header">
        <div>
          <p className="panel-eyebrow">Export</p>
          <h2 className="panel-title">輸出</h2>
        </div>
        <span className={`export-badge export-badge--${checking ? 'checking' : ready ? 'ready' : 'offline'}`}>{badge}</span>
      </header>

      <div className="export-panel-body">
        <section className="export-section">
          <h3>範圍</h3>
          <div className="export-segments" role="group" aria-label="輸出範圍">
            {TARGETS.map((entry) => (
              <button
                key={entry.id}
                type="button"
                aria-pressed={target === entry.id}
                disabled={(entry.id === 'selected_clip' && !selection) || (entry.id === 'timeline_range' && !timeline)}
                onClick={() => setTarget(entry.id)}
              >
                {entry.label}
              </button>
            ))}
          </div>
          {span ? <p className="export-hint export-scope-summary">{scopeSummary(project, span)}</p> : null}
        </section>

        <section className="export-section">
          <h3>用途</h3>
          <div className="export-presets">
            {PURPOSE_PRESETS.map((entry) => (
              <label key={entry.id} className={`export-preset${entry.id === purpose.id ? ' export-preset--active' : ''}`}>
                <input type="radio" name="export-purpose" checked={entry.id === purpose.id} onChange={() => choosePurpose(entry.id)} />
                <span className="export-preset-label">{entry.label}</span>
                <span className="export-preset-description">{entry.description}</span>
              </label>
            ))}
          </div>
        </section>

        {purpose.audioOnly ? null : (
          <section className="export-section">
            <h3>也輸出其他尺寸</h3>
            <div className="export-checks">
              {aspectChoices.map((aspect) => (
                <label key={aspect.id}>
                  <input type="checkbox" checked={extraAspects.includes(aspect.id)} onChange={(event) => toggleAspect(aspect.id, event.currentTarget.checked)} />
                  {aspect.label}
                </label>
              ))}
            </div>
            {checkedAspects.length > 0 ? (
              <p className="export-hint">
                {`會多輸出 ${checkedAspects.length} 個檔（檔名加 ${checkedAspects.map((aspect) => `_${aspect!.suffix}`).join('、')}）。 影片自動放大、置中裁切；要跟著主角移動，請先用 AI 快速動作的「直式版」。`}
              </p>
            ) : null}
          </section>
        )}

        <section className="export-section">
          <h3>顏色</h3>
          {hdr !== undefined ? (
            <p className="export-hint">{`✓ HDR（${hdr}）：輸出真正的 HDR 檔（10 位元、BT.2020），在 Mac 的 XDR 螢幕上用 QuickTime 播，跟預覽一樣。 一般影片和字卡會放在 HDR 的參考白（不會刺眼）。`}</p>
          ) : viewsAsMac(project) ? (
            <p className="export-hint">✓ 與預覽視窗一樣：在 Mac 上用 QuickTime、Chrome 播，亮度、gamma、顏色都跟預覽一樣（已實測）。</p>
          ) : (
            <>
              <label className="export-toggle">
                <input type="checkbox" checked={matchPreview} onChange={(event) => setMatchPreview(event.currentTarget.checked)} />
                與預覽視窗一樣
              </label>
              <p className="export-hint">
                {matchPreview
                  ? `預覽現在模擬「${viewerName(project)}」。打勾：把這個樣子做進檔案，在 Mac 上播就跟預覽一樣。`
                  : `不打勾：輸出標準 Rec.709，要拿到「${viewerName(project)}」上播才會跟預覽一樣（在 Mac 上會比預覽亮）。`}
              </p>
            </>
          )}
        </section>

        {purpose.gif ? null : (
          <section className="export-section">
            <label className="export-toggle">
              <input
                type="checkbox"
                checked={loudnorm}
                onChange={(event) => {
                  const on = event.currentTarget.checked;
                  setLoudnorm(on);
                  writeLoudnorm(on, storage);
                }}
              />
              音量標準化（-14 LUFS）
            </label>
            <p className="export-hint">
              {loudnorm ? '打勾：整支片的音量調到 YouTube／Spotify／Podcast 建議的標準，上傳後不會被平台調小、也不會忽大忽小。' : '不打勾：照時間軸上的音量輸出。'}
            </p>
          </section>
        )}

        {encoderControls ? (
          <section className="export-section">
            <h3>品質</h3>
            <div className="export-segments export-quality">
              {QUALITY_PRESETS.map((entry) => (
                <button key={entry.id} type="button" aria-pressed={quality === entry.id} title={entry.description} onClick={() => setQuality(entry.id)}>
                  {entry.label}
                </button>
              ))}
            </div>
            <p className="export-hint">{QUALITY_PRESETS.find((entry) => entry.id === quality)?.description}</p>
          </section>
        ) : null}

        <section className="export-section">
          <h3>檔案名稱</h3>
          <div className="export-file-name">
            <input type="text" aria-label="檔案名稱" value={fileName} onChange={(event) => setFileName(event.currentTarget.value)} />
            <span>.{purpose.extension}</span>
          </div>
        </section>

        <section className="export-section">
          <h3>輸出位置</h3>
          <p className="export-destination">{destination || '正在讀取預設輸出位置…'}</p>
          <div className="export-row">
            <button type="button" onClick={() => runAction('export_choose_directory')}>
              選擇…
            </button>
            {chosenDirectory ? (
              <button type="button" onClick={() => runAction('export_reset_directory')}>
                恢復預設位置
              </button>
            ) : null}
          </div>
        </section>

        {encoderControls ? (
          <section className="export-section">
            <label className="export-toggle">
              <input type="checkbox" checked={gpuAvailable && gpuToggle} disabled={!gpuAvailable} onChange={(event) => setGpuToggle(event.currentTarget.checked)} />
              GPU 加速
            </label>
            <p className="export-hint">{gpuAvailable && status?.gpuEncoder ? status.gpuEncoder : '這台電腦目前無法使用 GPU 輸出'}</p>
          </section>
        ) : null}

        <dl className="export-summary">
          {exportSummary({ project, purpose, quality, durationFrames }).map((line) => (
            <div key={line.label}>
              <dt>{line.label}</dt>
              <dd>{line.value}</dd>
            </div>
          ))}
        </dl>

        <button type="button" className="export-start" disabled={!canStart} onClick={() => runAction('export_start')}>
          {anyActive ? '正在輸出…' : '開始輸出'}
        </button>

        <section className="export-section">
          <h3>輸出目前影格（圖片）</h3>
          <div className="export-row">
            <label>
              圖片格式
              <select value={stillFormat} onChange={(event) => setStillFormat(event.currentTarget.value === 'jpg' ? 'jpg' : 'png')}>
                <option value="png">PNG</option>
                <option value="jpg">JPG</option>
              </select>
            </label>
            <button type="button" className="export-frame" disabled={frameBusy || destination === ''} onClick={() => runAction('export_frame')}>
              {frameBusy ? '輸出中…' : '輸出目前影格'}
            </button>
          </div>
          <p className="export-hint">存到輸出資料夾；檔名 frame_000000.png 依播放頭影格編號。</p>
          {report ? (
            <p className={report.error ? 'export-frame-report export-frame-report--error' : 'export-frame-report'}>
              {report.error ? report.error : `已輸出 ${report.width}×${report.height} 圖片 →${report.path.split('/').pop() ?? ''}`}
            </p>
          ) : null}
        </section>

        <button type="button" className="export-reveal" disabled={destination === ''} onClick={() => runAction('export_reveal', { path: destination })}>
          在檔案管理員開啟輸出資料夾
        </button>

        {errorLine ? (
          <p className="render-error" role="alert">
            {errorLine}
          </p>
        ) : null}

        {jobs.length === 0 ? (
          <p className="export-empty">輸出完成後會保留檔案、進度與錯誤紀錄。</p>
        ) : (
          <ul className="export-jobs">
            {jobs.map((job) => (
              <ExportJobCard
                key={job.id}
                job={job}
                now={now()}
                onCancel={(jobId) => runAction('export_cancel_job', { jobId })}
                onRetry={(jobId) => runAction('export_retry_job', { jobId })}
                onReveal={(path) => runAction('export_reveal', { path })}
              />
            ))}
          </ul>
        )}
      </div>
    </section>
  );
}
