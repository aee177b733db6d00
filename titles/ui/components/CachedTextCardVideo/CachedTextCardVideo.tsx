// A title card rendered to a movie, played in the monitor in step with the preview: every new movie
// frame is copied to a canvas, and until the first one is, the live-drawn title stands in for it.
import { useEffect, useRef, useState, type ReactElement, type ReactNode } from 'react';
import { cardLayerSeconds, cardNeedsSeek, cardPlaybackRate, SLOW_CARD_DRAW_MS } from '../../model/cachedCardTiming.ts';

export type CardTraceEvent = 'textCardDraw' | 'textCardPlayRefused' | 'textCardMeta' | 'textCardReady';

export interface CachedTextCardVideoProps {
  readonly src: string;
  readonly clipStartFrame: number;
  readonly playheadFrame: number;
  readonly fps: number;
  readonly playing: boolean;
  readonly playbackRate: number;
  /** The live-drawn title, shown until the movie's first frame is on the canvas and after a load error. */
  readonly fallback: ReactNode;
  readonly onTrace?: (event: CardTraceEvent, detail: Readonly<Record<string, unknown>>) => void;
}

export function CachedTextCardVideo(props: CachedTextCardVideoProps): ReactElement {
  const { src, playing } = props;
  const video = useRef<HTMLVideoElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [drawn, setDrawn] = useState(false);
  const [failed, setFailed] = useState(false);
  const seconds = cardLayerSeconds(props.playheadFrame, props.clipStartFrame, props.fps);
  const latest = useRef({ seconds, playing, onTrace: props.onTrace });
  latest.current = { seconds, playing, onTrace: props.onTrace };

  // A new movie starts over: the stand-in shows until its first frame is copied.
  useEffect(() => {
    setDrawn(false);
    setFailed(false);
  }, [src]);

  const copyFrame = () => {
    const movie = video.current;
    const target = canvas.current;
    if (!movie || !target || movie.videoWidth === 0) return;
    const started = performance.now();
    if (target.width !== movie.videoWidth) target.width = movie.videoWidth;
    if (target.height !== movie.videoHeight) target.height = movie.videoHeight;
    const context = target.getContext('2d');
    if (!context) return;
    context.clearRect(0, 0, target.width, target.height);
    context.drawImage(movie, 0, 0);
    setDrawn(true);
    const took = performance.now() - started;
    if (took > SLOW_CARD_DRAW_MS) latest.current.onTrace?.('textCardDraw', { ms: Math.round(took), src });
  };

  const play = (movie: HTMLVideoElement) => {
    void movie.play()?.catch((error: unknown) => latest.current.onTrace?.('textCardPlayRefused', { src, message: String(error) }));
  };

  // Playing: copy every new frame (by the movie's frame callbacks, else every animation frame).
  useEffect(() => {
    const movie = video.current;
    if (!movie || !playing || failed) return undefined;
    let stopped = false;
    let handle = 0;
    // Engines without frame callbacks copy on every animation frame instead.
    const frameCallbacks = typeof (movie as Partial<HTMLVideoElement>).requestVideoFrameCallback === 'function';
    const schedule = () => (frameCallbacks ? movie.requestVideoFrameCallback(next) : requestAnimationFrame(next));
    function next() {
      if (stopped) return;
      copyFrame();
      handle = schedule();
    }
    handle = schedule();
    return () => {
      stopped = true;
      if (frameCallbacks) movie.cancelVideoFrameCallback(handle);
      else cancelAnimationFrame(handle);
    };
  }, [playing, src, failed]);

  // Follow the preview: its rate, play or pause, and a seek when the movie drifted.
  useEffect(() => {
    const movie = video.current;
    if (!movie || failed) return;
    movie.playbackRate = cardPlaybackRate(props.playbackRate);
    if (cardNeedsSeek(movie.currentTime, seconds, playing)) movie.currentTime = seconds;
    if (playing && movie.paused) play(movie);
    if (!playing && !movie.paused) movie.pause();
  }, [seconds, playing, props.playbackRate, failed]);

  const showFallback = failed || !drawn;
  return (
    <div className="cached-text-card-layer" data-card-ready={drawn && !failed ? 'true' : 'false'}>
      <video
        ref={video}
        className="cached-text-card-video"
        src={src}
        muted
        playsInline
        preload="auto"
        crossOrigin="anonymous"
        onLoadedMetadata={(event) => {
          const movie = event.currentTarget;
          latest.current.onTrace?.('textCardMeta', { src, duration: movie.duration, width: movie.videoWidth, height: movie.videoHeight });
          movie.currentTime = latest.current.seconds;
          if (latest.current.playing) play(movie);
        }}
        onCanPlay={() => latest.current.onTrace?.('textCardReady', { src })}
        onSeeked={copyFrame}
        onError={() => setFailed(true)}
      />
      <canvas ref={canvas} className="cached-text-card-canvas" style={{ opacity: showFallback ? 0 : 1 }} />
      {showFallback ? props.fallback : null}
    </div>
  );
}
