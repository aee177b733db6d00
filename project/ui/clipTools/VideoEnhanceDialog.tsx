// Video enhance for one clip: the render service upscales and cleans the clip's source into a new
// file, which is imported as a new asset; the source and the timeline stay as they are. Closing the
// dialog while a job runs cancels the job.
import { useEffect, useRef, useState } from 'react';
import { TopLayerModal } from '../../../pages/ground/modal/TopLayerModal.tsx';
import { ModelDownloadNote, useResources } from '../audio/modelResources.tsx';
import type { Clip } from '../model/clip.ts';
import type { ProjectDocument } from '../model/document.ts';
import { assetFilePath } from '../model/mediaPaths.ts';
import { cancelEnhance, enhanceJob, probeEnhance, startEnhance, type EnhanceJob, type EnhanceProbe } from './clipToolService.ts';
import { ENHANCE_RESOURCE_IDS, ENHANCE_SCALE_KEY, ENHANCE_SCALES, enhanceTimeText, readEnhanceScale, type EnhanceScale } from './enhanceModel.ts';

export interface EnhanceService {
  readonly probe: typeof probeEnhance;
  readonly start: typeof startEnhance;
  readonly job: typeof enhanceJob;
  readonly cancel: typeof cancelEnhance;
}

const SERVICE: EnhanceService = { probe: probeEnhance, start: startEnhance, job: enhanceJob, cancel: cancelEnhance };
const RESOURCES = [...ENHANCE_RESOURCE_IDS];

export interface VideoEnhanceDialogProps {
  readonly project: ProjectDocument;
  readonly clip: Clip;
  /** Imports the finished file by reference. */
  readonly onImport: (path: string) => Promise<void>;
  readonly onClose: () => void;
  readonly service?: EnhanceService;
  readonly storage?: Pick<Storage, 'getItem' | 'setItem'>;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function VideoEnhanceDialog({ project, clip, onImport, onClose, service = SERVICE, storage = globalThis.localStorage }: VideoEnhanceDialogProps) {
  const [scale, setScale] = useState<EnhanceScale>(() => {
    try {
      return readEnhanceScale(storage?.getItem(ENHANCE_SCALE_KEY));
    } catch {
      return 2;
    }
  });
  const [probe, setProbe] = useState<EnhanceProbe>();
  const [job, setJob] = useState<EnhanceJob>();
  const [message, setMessage] = useState('');
  const resources = useResources(RESOURCES);
  const asset = project.assets.find((entry) => entry.id === clip.assetId);
  const path = asset ? assetFilePath(asset, project.projectRootPath) : undefined;
  const isImage = asset?.type === 'image';
  const running = job?.status === 'running';

  // A job started here is cancelled when the dialog goes away.
  const started = useRef<EnhanceJob | undefined>(undefined);
  useEffect(
    () => () => {
      const last = started.current;
      if (last) void service.cancel(last.id, last.output).catch(() => undefined);
    },
    [service],
  );

  useEffect(() => {
    setProbe(undefined);
    if (!path) return setMessage('找不到這個素材的檔案。');
    const controller = new AbortController();
    service
      .probe(path, scale, controller.signal)
      .then((reply) => !controller.signal.aborted && setProbe(reply))
      .catch((error: unknown) => !controller.signal.aborted && setMessage(errorText(error)));
    return () => controller.abort();
  }, [path, scale, service]);

  // A running job is read every 500 ms; the first "done" imports the output.
  useEffect(() => {
    if (!job || job.status !== 'running') return;
    const timer = setTimeout(() => {
      service
        .job(job.id, job.output)
        .then(async (next) => {
          setJob(next);
          if (next.status === 'done') {
            started.current = undefined;
            try {
              await onImport(next.output);
              setMessage('完成，已加進素材庫。原檔和時間軸都沒動，要換的話把新素材拖到時間軸上取代。');
            } catch (error) {
              setMessage(`處理完了，但加進素材庫失敗：${errorText(error)}。檔案在：${next.output}`);
            }
          } else if (next.status === 'error') {
            started.current = undefined;
            setMessage(next.error ?? '處理失敗。');
          }
        })
        .catch((error: unknown) => {
          started.current = undefined;
          setJob(undefined);
          setMessage(errorText(error));
        });
    }, 500);
    return () => clearTimeout(timer);
  }, [job, service, onImport]);

  const begin = async () => {
    if (!path) return;
    setMessage('');
    try {
      const next = await service.start(path, scale);
      started.current = next;
      setJob(next);
    } catch (error) {
      setMessage(errorText(error));
    }
  };
  const cancel = async () => {
    if (!job) return;
    try {
      const next = await service.cancel(job.id, job.output);
      started.current = undefined;
      setJob(next);
      setMessage('已取消。');
    } catch (error) {
      setMessage(errorText(error));
    }
  };
  const chooseScale = (next: EnhanceScale) => {
    setScale(next);
    try {
      storage?.setItem(ENHANCE_SCALE_KEY, String(next));
    } catch {
      // The choice still applies to this dialog.
    }
  };

  const done = job?.status === 'done';
  const startLabel = done ? '已完成' : job?.status === 'error' || job?.status === 'cancelled' ? '重新開始' : '開始處理';
  return (
    <TopLayerModal label="畫質增強" onDismiss={() => !running && onClose()}>
      <section className="clip-tool-dialog" role="document" data-testid="video-enhance-dialog">
        <header className="clip-tool-dialog-head">
          <h2>畫質增強</h2>
          <span className="clip-tool-dialog-clip">{clip.label}</span>
        </header>
        <p className="clip-tool-dialog-note">用 AI 把模糊或低解析度的{isImage ? '圖片' : '影片'}放大並修得更清楚，全程在這台電腦上跑。結果是一個新檔，自動加進素材庫。</p>
        <ModelDownloadNote resources={resources} prefix="要先下載模型（" className="clip-tool-dialog-note" />
        <fieldset className="clip-tool-dialog-choices" disabled={running}>
          <legend>放大倍率</legend>
          {ENHANCE_SCALES.map((entry) => (
            <label key={entry.scale}>
              <input type="radio" name="enhance-scale" checked={scale === entry.scale} onChange={() => chooseScale(entry.scale)} />
              {entry.label} <small>{entry.hint}</small>
            </label>
          ))}
        </fieldset>
        {probe ? (
          <p className="clip-tool-dialog-result">
            {probe.width}×{probe.height} → {probe.outputWidth}×{probe.outputHeight}
            {probe.isImage ? '' : `（${probe.frames} 張畫面）`} · 預估約 {enhanceTimeText(probe.seconds)}（依電腦快慢而定）
            {probe.tooLarge ? '　輸出太大了，請選小一點的倍率。' : ''}
          </p>
        ) : null}
        {job && !done ? (
          <label className="clip-tool-dialog-field">
            <span>處理進度</span>
            <progress max={100} value={job.percent} />
            <output>{running ? `${Math.round(job.percent)}%` : job.status === 'cancelled' ? '已取消' : '失敗'}</output>
          </label>
        ) : null}
        <p className="clip-tool-dialog-hint">處理途中關閉視窗會取消。影片的聲音會一起保留；輸出是 H.264 MP4（SDR）。</p>
        <p className="clip-tool-dialog-status" role="status">
          {message}
        </p>
        <footer className="clip-tool-dialog-actions">
          {running ? (
            <button type="button" onClick={() => void cancel()}>
              取消
            </button>
          ) : (
            <button type="button" onClick={onClose}>
              關閉
            </button>
          )}
          <button type="button" className="is-primary" disabled={running || !resources.ready || !probe || probe.tooLarge || done} onClick={() => void begin()}>
            {startLabel}
          </button>
        </footer>
      </section>
    </TopLayerModal>
  );
}
