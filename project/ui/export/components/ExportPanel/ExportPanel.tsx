// The export panel ("輸出"): scope, purpose, extra sizes, colour, loudness, quality, file name,
// destination and GPU choices, the summary and the start button, the still-frame export, and a card
// for every render job of the project. Renders run in the local render service; answered jobs are
// stored in the project through the store's sources and running jobs are polled every 700 ms. The
// panel writes the user's choices to its store; its buttons run the export actions of the one
// registry, which read those choices from the store.
import { useEffect, useRef, useSyncExternalStore } from 'react';
import { findAspectPreset, otherAspectPresets } from '../../../model/reframe.ts';
import { exportView, type ExportInputs } from '../../exportOperations.ts';
import { defaultFileName, exportSummary, hdrLabel, readServiceStatus, scopeSummary, viewerName, viewsAsMac, type ExportTarget } from '../../model/exportModel.ts';
import { isActiveJob } from '../../model/jobs.ts';
import { PURPOSE_PRESETS, QUALITY_PRESETS, hasVideoEncoderControls, type PurposeId } from '../../model/presets.ts';
import { asJobRecord, failureText, refusedPollJob } from '../../model/requests.ts';
import { writeLoudnorm, writePurpose } from '../../model/storage.ts';
import type { ExportPanelStore } from '../../state/exportPanelStore.ts';
import { ExportJobCard } from './ExportJobCard.tsx';
import './ExportPanel.css';

export type { ExportCommands } from '../../state/exportPanelStore.ts';

export interface ExportPanelProps extends ExportInputs {
  /** The panel's choices and service state; the export actions read the same store. */
  readonly store: ExportPanelStore;
  /** Runs an action of the one registry; the panel's buttons go through it. */
  readonly runAction: (id: string, args?: Readonly<Record<string, unknown>>) => void;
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
  const { project, store, runAction, lastFrameExport } = props;
  const { client, storage, now } = store.sources;
  const state = useSyncExternalStore(store.subscribe, store.getState, store.getState);
  const { target, quality, extraAspects, matchPreview, gpuToggle, loudnorm, stillFormat, frameRequestId, fileName, chosenDirectory, errorLine, status, checking } = state;
  const { purpose, selection, timeline, durationFrames, span, jobs, anyActive, destination, ready, gpuAvailable, frameBusy, canStart } = exportView(state, props);
  const setTarget = (next: ExportTarget) => store.update({ target: next });

  // The actions run while the panel is shown; a panel shown again starts from the defaults.
  useEffect(() => {
    store.open();
    return () => store.close();
  }, [store]);

  // The name follows the project's name and the target, replacing what was typed.
  useEffect(() => store.update({ fileName: defaultFileName(project.name, target) }), [store, project.name, target]);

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
          store.update({ status: view, gpuToggle: view.gpuAvailable, errorLine: '', checking: false });
        },
        (reason: unknown) => {
          if (!live) return;
          if (attempt + 1 < STATUS_ATTEMPTS) {
            timer = setTimeout(() => ask(attempt + 1), STATUS_RETRY_MS);
            return;
          }
          store.update({ status: undefined, errorLine: failureText(reason, '輸出服務沒有回應。'), checking: false });
        },
      );
    };
    ask(0);
    return () => {
      live = false;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [store, client]);

  const latest = useRef(jobs);
  latest.current = jobs;

  // While a job is queued or running, each such job is asked for every 700 ms (one question at a time per job).
  useEffect(() => {
    if (!anyActive) return undefined;
    const inFlight = new Set<string>();
    const timer = setInterval(() => {
      for (const job of latest.current.filter(isActiveJob)) {
        if (inFlight.has(job.id)) continue;
        inFlight.add(job.id);
        client
          .getRenderJob(job.id)
          .then(
            (reply) => {
              const answered = asJobRecord(reply);
              if (answered) store.sources.storeJob(answered);
            },
            (reason: unknown) => {
              store.update({ errorLine: failureText(reason, '讀取輸出進度失敗。') });
              const refused = refusedPollJob(job.id, reason);
              if (refused) store.sources.storeJob(refused);
            },
          )
          .finally(() => inFlight.delete(job.id));
      }
    }, POLL_MS);
    return () => clearInterval(timer);
    // The poll reads the latest jobs through the ref; it restarts only when polling starts or stops.
  }, [anyActive, client, store]);

  const choosePurpose = (id: PurposeId) => {
    store.update({ purposeId: id });
    writePurpose(id, storage);
  };
  const toggleAspect = (id: string, on: boolean) => {
    const list = store.getState().extraAspects.filter((entry) => entry !== id);
    store.update({ extraAspects: on ? [...list, id] : list });
  };
  const aspectChoices = otherAspectPresets(project);
  const checkedAspects = extraAspects.map(findAspectPreset).filter((aspect) => aspect !== undefined && aspect.id !== project.styleGuide.aspectRatio);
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
                <input type="checkbox" checked={matchPreview} onChange={(event) => store.update({ matchPreview: event.currentTarget.checked })} />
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
                  store.update({ loudnorm: on });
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
                <button key={entry.id} type="button" aria-pressed={quality === entry.id} title={entry.description} onClick={() => store.update({ quality: entry.id })}>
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
            <input type="text" aria-label="檔案名稱" value={fileName} onChange={(event) => store.update({ fileName: event.currentTarget.value })} />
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
              <input
                type="checkbox"
                checked={gpuAvailable && gpuToggle}
                disabled={!gpuAvailable}
                onChange={(event) => store.update({ gpuToggle: event.currentTarget.checked })}
              />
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
              <select value={stillFormat} onChange={(event) => store.update({ stillFormat: event.currentTarget.value === 'jpg' ? 'jpg' : 'png' })}>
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
