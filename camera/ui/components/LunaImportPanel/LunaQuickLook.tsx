// The quick look: one medium played from a preview stream of the core (camera media through the
// camera's LRV proxy, disk media from their files) without importing it, with a pan-and-zoom view.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { checkConnection, startPreview, stopPreview } from '../../lunaCommands.ts';
import { TUMBLE_RESET, clampTumble, failureText, formatPlayerTime, isUsbMedia, type LunaMedia, type TumbleView } from '../../model/lunaMedia.ts';

function sourceLine(media: LunaMedia): string {
  const video = media.kind === 'video';
  if (isUsbMedia(media)) return `${video ? 'USB 磁碟 LRV' : 'USB 磁碟照片'} · 直接預覽，不複製原始檔`;
  return `${video ? '相機 LRV 串流' : '相機照片串流'} · 不會下載到本機`;
}

function TumbleStage({ media, url, loading }: { readonly media: LunaMedia; readonly url: string | null; readonly loading: boolean }) {
  const viewRef = useRef<HTMLDivElement>(null);
  const videoRef = useRef<HTMLVideoElement>(null);
  const drag = useRef<{ pointer: number; x: number; y: number } | null>(null);
  const [on, setOn] = useState(true);
  const [view, setView] = useState<TumbleView>(TUMBLE_RESET);
  const [time, setTime] = useState(0);
  const [duration, setDuration] = useState(0);
  const [playing, setPlaying] = useState(false);
  const [decodeError, setDecodeError] = useState('');

  useEffect(() => {
    setTime(0);
    setDuration(0);
    setPlaying(false);
    setDecodeError('');
  }, [media.id, url]);

  const clamp = (next: TumbleView) => {
    const element = viewRef.current;
    return clampTumble(next, element?.clientWidth ?? 0, element?.clientHeight ?? 0);
  };

  useEffect(() => {
    const element = viewRef.current;
    if (!element) return undefined;
    const wheel = (event: WheelEvent) => {
      if (!on) return;
      event.preventDefault();
      setView((old) => clamp({ ...old, scale: old.scale - event.deltaY * 0.002 }));
    };
    element.addEventListener('wheel', wheel, { passive: false });
    return () => element.removeEventListener('wheel', wheel);
  });

  const togglePlay = () => {
    const video = videoRef.current;
    if (!video || !url || loading) return;
    if (video.paused) void video.play().catch(() => undefined);
    else video.pause();
  };

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!on || event.button !== 0) return;
    drag.current = { pointer: event.pointerId, x: event.clientX, y: event.clientY };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current || current.pointer !== event.pointerId) return;
    const dx = event.clientX - current.x;
    const dy = event.clientY - current.y;
    drag.current = { ...current, x: event.clientX, y: event.clientY };
    setView((old) => clamp({ ...old, x: old.x + dx, y: old.y + dy }));
  };
  const endDrag = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (drag.current?.pointer !== event.pointerId) return;
    drag.current = null;
    event.currentTarget.releasePointerCapture?.(event.pointerId);
  };

  const message = loading ? '正在準備 LRV 快速預覽…' : '';
  if (media.kind !== 'video') {
    return (
      <div className="luna-stage">
        {url ? <img className="luna-stage-picture" src={url} alt={media.name} /> : null}
        {message ? <p className="luna-stage-message">{message}</p> : null}
      </div>
    );
  }
  const disabled = !url || loading;
  return (
    <div className="luna-stage">
      <div className="luna-tumble-controls">
        <button
          type="button"
          aria-pressed={on}
          onClick={() => {
            setOn((value) => !value);
            setView(TUMBLE_RESET);
            drag.current = null;
          }}
        >
          Tumble View
        </button>
        {on ? (
          <>
            <span>{Math.round(view.scale * 100)}%</span>
            <button
              type="button"
              onClick={() => {
                drag.current = null;
                setView(TUMBLE_RESET);
              }}
            >
              重設視角
            </button>
            <span className="luna-hint">拖曳查看 · 滾輪縮放</span>
          </>
        ) : (
          <span className="luna-hint">原始畫面</span>
        )}
      </div>
      <div
        ref={viewRef}
        className="luna-tumble-view"
        aria-label="Tumble View 預覽"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
      >
        {url ? (
          <video
            ref={videoRef}
            className="luna-stage-video"
            src={url}
            aria-label={`播放 ${media.name}`}
            autoPlay
            muted
            playsInline
            preload="metadata"
            style={{ transform: on ? `translate3d(${view.x}px, ${view.y}px, 0) scale(${view.scale})` : 'none' }}
            onClick={togglePlay}
            onLoadedData={(event) => void event.currentTarget.play().catch(() => undefined)}
            onDurationChange={(event) => setDuration(Number.isFinite(event.currentTarget.duration) ? event.currentTarget.duration : 0)}
            onTimeUpdate={(event) => setTime(event.currentTarget.currentTime)}
            onPlay={() => setPlaying(true)}
            onPause={() => setPlaying(false)}
            onEnded={() => setPlaying(false)}
            onError={() => setDecodeError('LRV 串流已連上，但影片無法解碼。')}
          />
        ) : null}
        {message || decodeError ? <p className="luna-stage-message">{message || decodeError}</p> : null}
      </div>
      <div className="luna-transport">
        <button type="button" disabled={disabled} onClick={togglePlay}>
          {playing ? '暫停' : '播放'}
        </button>
        <span>{formatPlayerTime(time)}</span>
        <input
          type="range"
          aria-label="Luna 預覽時間"
          min={0}
          max={duration}
          step={0.01}
          value={Math.min(time, duration)}
          disabled={disabled || duration <= 0}
          onChange={(event) => {
            const next = Number(event.target.value);
            if (Number.isFinite(next) && videoRef.current) videoRef.current.currentTime = next;
          }}
        />
        <span>{formatPlayerTime(duration)}</span>
      </div>
    </div>
  );
}

export function LunaQuickLook({ media, onClose }: { readonly media: LunaMedia; readonly onClose: () => void }) {
  const [url, setUrl] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState('');

  useEffect(() => {
    let open = true;
    let streamId: string | null = null;
    setUrl(null);
    setLoading(true);
    setError('');
    (async () => {
      try {
        if (!isUsbMedia(media)) {
          const status = await checkConnection();
          if (!status.connected) throw '目前沒有連到 Luna Ultra Wi\u2011Fi，請重新連線後再預覽。';
        }
        const stream = await startPreview(media);
        streamId = stream.streamId;
        if (!open) {
          void stopPreview(stream.streamId);
          return;
        }
        setUrl(stream.url);
      } catch (failure) {
        if (open) setError(failureText(failure, '無法開啟 Luna 快速預覽。'));
      } finally {
        if (open) setLoading(false);
      }
    })();
    return () => {
      open = false;
      if (streamId) void stopPreview(streamId);
    };
  }, [media]);

  return (
    <div className="luna-quicklook-backdrop" onPointerDown={(event) => event.target === event.currentTarget && onClose()}>
      <div className="luna-quicklook" role="dialog" aria-modal="true" aria-label={`快速預覽 ${media.name}`}>
        <header className="luna-quicklook-header">
          <div>
            <strong title={media.name}>{media.name}</strong>
            <p>{sourceLine(media)}</p>
          </div>
          <button type="button" aria-label="關閉快速預覽" onClick={onClose}>
            ×
          </button>
        </header>
        <TumbleStage media={media} url={url} loading={loading} />
        {error ? <p className="luna-stage-message luna-error">{error}</p> : null}
        <p className="luna-quicklook-name">
          {media.name} · {media.kind === 'video' ? 'LRV 快速預覽' : '照片預覽'}
        </p>
        <footer className="luna-quicklook-footer">
          <kbd>Space</kbd> 再按一次空白鍵或 Esc 關閉
        </footer>
      </div>
    </div>
  );
}
