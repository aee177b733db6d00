// Picks the frame of a pack's short clip that becomes its still poster: a range over the clip with
// the frame shown in a paused video, and the button that has the frame extracted.
import { useEffect, useRef, useState } from 'react';
import type { TextPackPreviewAssetRef } from '../../../../pages/ui/textPacks/textPack.ts';
import { posterFrameInputId, posterPercent, posterRatioFromFileName, posterSeekSeconds } from '../../../../pages/ui/textPacks/posterFrame.ts';
import { usePreviewAssetHealth } from './TextPackArtwork.tsx';

export interface PosterFramePickerProps {
  readonly motion: TextPackPreviewAssetRef;
  readonly poster?: TextPackPreviewAssetRef;
  readonly busy: boolean;
  readonly onGenerate: (ratio: number) => void;
}

export function PosterFramePicker({ motion, poster, busy, onGenerate }: PosterFramePickerProps) {
  const motionHealth = usePreviewAssetHealth(motion);
  // undefined while the clip is looked up, null when there is none.
  const motionUrl = motionHealth.status === 'checking' ? undefined : motionHealth.url;
  const posterUrl = usePreviewAssetHealth(poster).url;
  const posterSignature = `${poster?.fileName ?? ''}:${poster?.updatedAt ?? ''}`;
  const [ratio, setRatio] = useState(() => posterRatioFromFileName(poster?.fileName));
  const [duration, setDuration] = useState(0);
  const [failed, setFailed] = useState(false);
  const video = useRef<HTMLVideoElement>(null);

  useEffect(() => setRatio(posterRatioFromFileName(poster?.fileName)), [posterSignature]);
  useEffect(() => {
    setFailed(false);
    setDuration(0);
  }, [motionUrl]);
  useEffect(() => {
    const element = video.current;
    if (!element || !(duration > 0)) return;
    element.pause();
    element.currentTime = posterSeekSeconds(ratio, duration);
  }, [ratio, duration]);

  const percent = posterPercent(ratio);
  const id = posterFrameInputId(motion.cacheKey);
  const output = failed
    ? '短影片無法解碼，請重新選擇。'
    : duration > 0
      ? `${posterSeekSeconds(ratio, duration).toFixed(2)} 秒 / ${duration.toFixed(2)} 秒`
      : '讀取短影片時間中…';
  const rangeOff = busy || !motionUrl || failed;
  return (
    <section className="text-pack-poster-frame-picker" aria-label="從短影片設定縮圖">
      <div className="text-pack-poster-frame-preview">
        {motionUrl === undefined ? (
          <p className="text-pack-muted">正在讀取短影片…</p>
        ) : motionUrl === null ? (
          <p className="text-pack-warning">找不到短影片快取，請重新選擇短影片。</p>
        ) : (
          <video
            ref={video}
            src={motionUrl}
            poster={posterUrl ?? undefined}
            muted
            playsInline
            preload="metadata"
            aria-label={`縮圖影格預覽 ${percent}%`}
            onLoadedMetadata={(event) => setDuration(Number.isFinite(event.currentTarget.duration) ? event.currentTarget.duration : 0)}
            onError={() => setFailed(true)}
          />
        )}
      </div>
      <h5>
        從短影片選縮圖 <small>{motion.fileName}</small>
      </h5>
      <p className="text-pack-muted">拖曳到最能代表這個效果的影格，再設為卡片靜止縮圖；這會替換目前縮圖，但不修改短影片或 Pack 效果。</p>
      <label htmlFor={id}>
        縮圖影格位置 <span>{percent}%</span>
      </label>
      <input
        id={id}
        type="range"
        min={0}
        max={100}
        step={1}
        value={percent}
        aria-valuetext={`縮圖影格 ${percent}%`}
        disabled={rangeOff}
        onChange={(event) => setRatio(Number(event.target.value) / 100)}
      />
      <output htmlFor={id}>{output}</output>
      <button type="button" disabled={rangeOff || !(duration > 0)} onClick={() => onGenerate(ratio)}>
        將目前影格設為縮圖
      </button>
    </section>
  );
}
