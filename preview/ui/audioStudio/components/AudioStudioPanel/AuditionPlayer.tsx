// Plays one clip with one candidate sound plug-in, alone: the clip's source stretch at its speed,
// from the processed file when there is one, with the clip's volume, pan and channel mode evaluated
// every animation frame (the candidate on for "處理後", left out for "原音") through the preview's
// audio graph. The stretch loops unless the loop is switched off.
import { useEffect, useRef, useState } from 'react';
import { localServiceToken } from '../../../../../pages/ground/bridge/localService.ts';
import { processClipAudio } from '../../../../../project/ui/audio/audioJobs.ts';
import type { AudioPluginInstance } from '../../../../../project/ui/audio/audioPlugins.ts';
import { createPreviewAudioGraph, type PreviewAudioGraph } from '../../../../../project/ui/audio/previewAudioGraph.ts';
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import { audioSettingsAt, noiseReductionFilter } from '../../../../../project/ui/model/audioLevels.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../../project/ui/model/document.ts';
import { assetFilePath, playableUrl } from '../../../../../project/ui/model/mediaPaths.ts';
import { auditionClip, auditionRange, auditionTimelineFrame } from '../../model/audioStudioModel.ts';

export interface AuditionPlayerProps {
  readonly project: Pick<ProjectDocument, 'fps' | 'projectRootPath'>;
  readonly clip: Clip;
  readonly asset: Asset;
  readonly candidate: AudioPluginInstance;
  /** The processed file prepared for the candidate; level and ducking need none. */
  readonly processedPath?: string;
  readonly makeGraph?: () => PreviewAudioGraph;
}

const MEDIA_ERROR = '無法試聽這個素材；請先確認素材可播放。';

export function AuditionPlayer({ project, clip, asset, candidate, processedPath, makeGraph = createPreviewAudioGraph }: AuditionPlayerProps) {
  const element = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  const [processedOn, setProcessedOn] = useState(true);
  const [loop, setLoop] = useState(true);
  const [error, setError] = useState('');
  // Level and ducking play over the clip's other processed tools, made when the player opens.
  const [existing, setExisting] = useState<{ readonly path?: string; readonly pending: boolean }>({ pending: processedPath === undefined });
  useEffect(() => {
    if (processedPath !== undefined) return;
    const controller = new AbortController();
    processClipAudio(project, auditionClip(clip, candidate, false), asset, controller.signal)
      .then((result) => !controller.signal.aborted && setExisting({ path: typeof result?.path === 'string' ? result.path : undefined, pending: false }))
      .catch((failure: unknown) => {
        if (controller.signal.aborted) return;
        setExisting({ pending: false });
        setError(failure instanceof Error ? failure.message : String(failure));
      });
    return () => controller.abort();
    // The file depends on the clip's stored sound, not on the candidate's settings.
  }, [processedPath, project, clip, candidate.id, asset]);

  const sourcePath = assetFilePath(asset, project.projectRootPath);
  const processedFile = processedPath ?? existing.path;
  const path = processedOn && processedFile ? processedFile : sourcePath;
  const playingSource = path === sourcePath;
  const disabled = existing.pending || error !== '' || !path;
  const range = auditionRange(clip, project.fps);
  const speed = typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;

  // The graph lives as long as the player.
  const graph = useRef<PreviewAudioGraph | undefined>(undefined);
  useEffect(() => {
    const made = makeGraph();
    graph.current = made;
    made.activate();
    return () => {
      graph.current = undefined;
      made.dispose();
    };
  }, [makeGraph]);

  const latest = useRef({ clip, candidate, processedOn, loop, playingSource, range });
  latest.current = { clip, candidate, processedOn, loop, playingSource, range };
  useEffect(() => {
    if (!playing) return;
    let frame = 0;
    const tick = () => {
      const media = element.current;
      if (!media) return;
      const now = latest.current;
      if (media.currentTime >= now.range.end) {
        media.currentTime = now.range.start;
        if (!now.loop) {
          media.pause();
          setPlaying(false);
          return;
        }
      }
      const heard = auditionClip(now.clip, now.candidate, now.processedOn);
      const settings = audioSettingsAt(heard, auditionTimelineFrame(now.clip, project.fps, media.currentTime));
      try {
        graph.current?.apply(media, {
          gain: settings.volume,
          pan: settings.pan,
          channelMode: settings.channelMode,
          muted: false,
          ...(now.playingSource ? { noiseReduction: noiseReductionFilter(heard.audio, 48000) } : {}),
        });
      } catch {
        // Without an audio context the element keeps its own volume.
      }
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [playing, project.fps]);

  const toggle = () => {
    const media = element.current;
    if (!media) return;
    if (playing) {
      media.pause();
      setPlaying(false);
      return;
    }
    if (media.currentTime < range.start || media.currentTime >= range.end) media.currentTime = range.start;
    media.playbackRate = speed;
    void graph.current?.resume().catch(() => undefined);
    media.play().then(
      () => setPlaying(true),
      () => setError(MEDIA_ERROR),
    );
  };
  // Switching the file keeps the time and whether it plays.
  const resume = useRef<{ readonly time: number; readonly play: boolean } | undefined>(undefined);
  const switchFile = () => {
    const media = element.current;
    resume.current = media ? { time: media.currentTime, play: playing } : undefined;
    setProcessedOn((on) => !on);
  };

  return (
    <div className="audio-studio-player">
      <audio
        ref={element}
        className="audio-studio-audition"
        crossOrigin="anonymous"
        preload="auto"
        src={path ? playableUrl(path, { serviceToken: localServiceToken() }) : undefined}
        onLoadedMetadata={(event) => {
          const wanted = resume.current;
          resume.current = undefined;
          event.currentTarget.currentTime = wanted ? wanted.time : range.start;
          event.currentTarget.playbackRate = speed;
          if (wanted?.play) void event.currentTarget.play().catch(() => setError(MEDIA_ERROR));
        }}
        onError={() => setError(MEDIA_ERROR)}
      />
      <div className="audio-studio-actions">
        <button type="button" disabled={disabled} onClick={toggle}>
          {playing ? '停止試聽' : '試聽片段'}
        </button>
        <button type="button" aria-pressed={processedOn} disabled={disabled} onClick={switchFile}>
          {processedOn ? '處理後' : '原音（略過本次調整）'}
        </button>
        <label>
          <input type="checkbox" checked={loop} onChange={(event) => setLoop(event.target.checked)} />
          循環試聽
        </label>
      </div>
      <p className="audio-studio-note">{existing.pending ? '準備試聽中…' : error || '目前片段單獨試聽；配樂避讓依人聲時間計算。套用後可在時間軸聽整體混音。'}</p>
    </div>
  );
}
