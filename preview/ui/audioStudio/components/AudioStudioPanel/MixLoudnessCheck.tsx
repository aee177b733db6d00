// The output loudness check: the whole timeline's mix measured by the render service (EBU R128
// integrated loudness, true peak, loudness range), with a note on the peak's headroom.
import { useEffect, useRef, useState } from 'react';
import { runAudioStudioJob } from '../../../../../project/ui/audio/audioJobs.ts';
import type { ProjectDocument } from '../../../../../project/ui/model/document.ts';
import { isRecord, type JsonRecord } from '../../../../../project/ui/model/records.ts';

type MixDocument = Pick<ProjectDocument, 'fps' | 'assets' | 'tracks' | 'clips' | 'projectRootPath'>;

const figure = (value: unknown, unit: string) => (typeof value === 'number' && Number.isFinite(value) ? `${value.toFixed(1)} ${unit}` : '無可量測聲音');

/** What the peak says about the mix's headroom. */
export function peakNote(truePeak: unknown): string {
  if (typeof truePeak !== 'number' || !Number.isFinite(truePeak)) return '沒有可量測的訊號。';
  if (truePeak > 0) return '混音峰值超過 0 dBTP，有削波風險，請降低片段音量後重測。';
  if (truePeak > -1) return '峰值接近上限，建議保留至少 1 dB 的輸出餘裕。';
  return '峰值保留了至少 1 dB 的餘裕。';
}

function mixKey(document: MixDocument): string {
  return JSON.stringify([document.fps, document.assets, document.tracks, document.clips, document.projectRootPath ?? null]);
}

export function MixLoudnessCheck({ project }: { readonly project: ProjectDocument }) {
  const [progress, setProgress] = useState<number>();
  const [report, setReport] = useState<{ readonly key: string; readonly result: JsonRecord }>();
  const [error, setError] = useState('');
  const abort = useRef<AbortController | undefined>(undefined);
  useEffect(() => () => abort.current?.abort(), []);

  const check = async () => {
    abort.current?.abort();
    const controller = new AbortController();
    abort.current = controller;
    setError('');
    setProgress(0);
    const key = mixKey(project);
    try {
      const result = await runAudioStudioJob('check', { project }, controller.signal, setProgress);
      if (!controller.signal.aborted && isRecord(result)) setReport({ key, result });
    } catch (failure) {
      if (!controller.signal.aborted) setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      if (abort.current === controller) setProgress(undefined);
    }
  };

  const result = report?.result;
  return (
    <div className="audio-studio-mix">
      <h3>輸出音量檢查</h3>
      <p className="audio-studio-note">以整條時間軸的實際混音量測，包含音量、淡化、避讓與人聲處理。檢查不會改變專案音量。</p>
      {progress === undefined ? (
        <button type="button" onClick={() => void check()}>
          檢查整體混音
        </button>
      ) : (
        <p>
          正在檢查 {Math.round(progress * 100)}%
          <button
            type="button"
            onClick={() => {
              abort.current?.abort();
              setProgress(undefined);
            }}
          >
            取消檢查
          </button>
        </p>
      )}
      {error ? <p className="audio-studio-warning">{error}</p> : null}
      {report && result ? (
        <dl className="audio-studio-mix-report">
          <dt>{report.key === mixKey(project) ? '檢查完成' : '專案已變更，以下為上次結果，請重新檢查。'}</dt>
          <dd>整體響度 {figure(result.integratedLufs, 'LUFS')}</dd>
          <dd>真峰值 {figure(result.truePeakDbtp, 'dBTP')}</dd>
          <dd>響度範圍 {figure(result.loudnessRangeLu, 'LU')}</dd>
          <dd>{peakNote(result.truePeakDbtp)}</dd>
          <dd>
            {String(result.clipCount ?? 0)} 段聲音 · {(typeof result.durationSeconds === 'number' ? result.durationSeconds : 0).toFixed(1)} 秒 · EBU R128 /
            BS.1770。此處量測編碼前混音，壓縮編碼後峰值可能略有變化。
          </dd>
        </dl>
      ) : null}
    </div>
  );
}
