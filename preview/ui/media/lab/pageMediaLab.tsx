// A page with the monitor's media stage alone, driven from browser tests: a project is given with
// the files its paths stand for (fetched into blob addresses), and the test plays, pauses and reads
// what the stage's elements do.
import { useRef, useState, type ReactElement } from 'react';
import { createRoot } from 'react-dom/client';
import { normalizeProjectDocument } from '../../../../project/ui/model/document.ts';
import type { MeterReading } from '../../../../pages/ui/playback/clipAudio.ts';
import type { AudioEnvelopeCache } from '../audioEnvelopes.ts';
import { createPreviewAudioGraph, type GraphContext } from '../../../../project/ui/audio/previewAudioGraph.ts';
import type { PreviewAudioSettings } from '../../../../project/ui/model/audioLevels.ts';
import { PageMediaStage, type PageMediaStageHandle, type PageMediaProject } from '../PageMediaStage.tsx';

interface LabConfig {
  readonly project: unknown;
  /** Served address of each file path the project names. */
  readonly files: { readonly [path: string]: string };
  readonly previewQuality?: string;
  /** Opens this asset in source mode instead of playing the program. */
  readonly sourceAssetId?: string;
  /** Every file measures as this steady level (left, right), standing in for the service's envelopes. */
  readonly steadyLevels?: readonly [number, number];
}

interface SlotView {
  readonly src: string | null;
  readonly className: string;
  readonly readyState: number;
  readonly currentTime: number;
  readonly paused: boolean;
  readonly handoffReady: string | undefined;
}

interface LabView {
  readonly frame: number;
  readonly playing: boolean;
  readonly error: string | undefined;
  readonly errors: readonly string[];
  readonly stops: readonly string[];
  readonly slots: readonly SlotView[];
  readonly meters: number;
  readonly loudestMeter: number;
  readonly lastMeter?: MeterReading;
  readonly traces: readonly string[];
}

interface FrameRecord {
  readonly frame: number;
  readonly activeSrc: string | null;
  readonly activeSlot: string | null;
  readonly preloadSrc: string | null;
  readonly preloadReady: string | undefined;
}

declare global {
  interface Window {
    pageMediaLab: {
      setup(config: LabConfig): Promise<void>;
      play(rate?: number): void;
      pause(): void;
      seek(frame: number): void;
      /** Whether the native player draws the program picture (the page then draws no video). */
      setNativeReady(ready: boolean): void;
      view(): LabView;
      frames(): readonly FrameRecord[];
      urlFor(path: string): string;
      audioProbe(path: string, settings: PreviewAudioSettings): Promise<{ left: number; right: number; volume: number; muted: boolean }>;
    };
  }
}

const blobs = new Map<string, string>();

function rms(analyser: AnalyserNode): number {
  const samples = new Float32Array(analyser.fftSize);
  analyser.getFloatTimeDomainData(samples);
  return Math.sqrt(samples.reduce((sum, value) => sum + value * value, 0) / samples.length);
}

/**
 * Plays a file through the preview audio graph on a real AudioContext whose speakers are replaced by
 * a splitter into two analysers, and measures the level of each output side.
 */
async function audioProbe(path: string, settings: PreviewAudioSettings) {
  const context = new AudioContext();
  const split = context.createChannelSplitter(2);
  const left = context.createAnalyser();
  const right = context.createAnalyser();
  split.connect(left, 0);
  split.connect(right, 1);
  const measured = new Proxy(context, {
    get(target, key) {
      if (key === 'destination') return split;
      const value = Reflect.get(target, key, target) as unknown;
      return typeof value === 'function' ? (value as (...args: unknown[]) => unknown).bind(target) : value;
    },
  }) as unknown as GraphContext;
  const element = new Audio(blobs.get(path));
  element.loop = true;
  const graph = createPreviewAudioGraph(() => measured);
  graph.apply(element, settings);
  await graph.resume();
  await element.play();
  await new Promise((done) => setTimeout(done, 700));
  const result = { left: rms(left), right: rms(right), volume: element.volume, muted: element.muted };
  element.pause();
  await context.close();
  return result;
}
const urlFor = (path: string) => blobs.get(path) ?? `${location.origin}/missing${path}`;

function slotViews(): SlotView[] {
  return Array.from(document.querySelectorAll<HTMLVideoElement>('video.page-media-video'), (video) => ({
    src: video.getAttribute('src'),
    className: video.className,
    readyState: video.readyState,
    currentTime: video.currentTime,
    paused: video.paused,
    handoffReady: video.dataset.timelineHandoffReady,
  }));
}

function Lab(): ReactElement | null {
  const [config, setConfig] = useState<{ project: PageMediaProject; quality?: string; sourceAssetId?: string; envelopes?: AudioEnvelopeCache } | null>(null);
  const [frame, setFrame] = useState(0);
  const [playing, setPlaying] = useState(false);
  const [rate, setRate] = useState(1);
  const [nativeReady, setNativeReady] = useState(false);
  const stage = useRef<PageMediaStageHandle>(null);
  const log = useRef({
    error: undefined as string | undefined,
    errors: [] as string[],
    stops: [] as string[],
    meters: 0,
    loudestMeter: 0,
    lastMeter: undefined as MeterReading | undefined,
    frames: [] as FrameRecord[],
    traces: [] as string[],
  });
  const current = useRef({ frame, playing });
  current.current = { frame, playing };

  window.pageMediaLab = {
    async setup(next) {
      for (const [path, served] of Object.entries(next.files)) {
        const blob = await (await fetch(served)).blob();
        blobs.set(path, URL.createObjectURL(blob));
      }
      const steady = next.steadyLevels;
      const envelope = steady
        ? { hop: 0.05, left: Array(400).fill(steady[0]), right: Array(400).fill(steady[1]), leftPeak: Array(400).fill(steady[0]), rightPeak: Array(400).fill(steady[1]) }
        : undefined;
      setConfig({
        project: normalizeProjectDocument(next.project) as PageMediaProject,
        quality: next.previewQuality,
        sourceAssetId: next.sourceAssetId,
        envelopes: envelope ? { request: () => envelope } : undefined,
      });
    },
    play(nextRate = 1) {
      stage.current?.prime();
      setRate(nextRate);
      setPlaying(true);
    },
    pause: () => setPlaying(false),
    seek: (target) => setFrame(target),
    setNativeReady,
    view: () => ({ frame: current.current.frame, playing: current.current.playing, ...log.current, slots: slotViews() }),
    frames: () => log.current.frames,
    urlFor,
    audioProbe,
  };

  if (!config) return null;
  const sourceAsset = config.project.assets.find((asset) => asset.id === config.sourceAssetId);
  const onClockFrame = (next: number) => {
    const active = document.querySelector<HTMLVideoElement>('video.timeline-video-active');
    const preload = document.querySelector<HTMLVideoElement>('video.timeline-video-preload');
    log.current.frames.push({
      frame: next,
      activeSrc: active?.getAttribute('src') ?? null,
      activeSlot: active?.dataset.slot ?? null,
      preloadSrc: preload?.getAttribute('src') ?? null,
      preloadReady: preload?.dataset.timelineHandoffReady,
    });
    setFrame(next);
  };
  return (
    <PageMediaStage
      ref={stage}
      mode={sourceAsset ? 'source' : 'timeline'}
      project={config.project}
      frame={frame}
      sourceAsset={sourceAsset}
      sourceFrame={frame}
      onSourceFrame={onClockFrame}
      playing={playing}
      playbackRate={rate}
      previewQuality={config.quality}
      volume={1}
      muted={false}
      nativePreviewReady={nativeReady}
      environment={{ localFileUrl: urlFor }}
      onClockFrame={onClockFrame}
      onPlaybackStop={(reason) => {
        log.current.stops.push(reason);
        setPlaying(false);
      }}
      onError={(text) => {
        log.current.error = text;
        if (text) log.current.errors.push(text);
      }}
      envelopeCache={config.envelopes}
      onTrace={(name) => log.current.traces.push(name)}
      onAudioMeter={(reading: MeterReading) => {
        log.current.meters += 1;
        log.current.loudestMeter = Math.max(log.current.loudestMeter, reading.level);
        log.current.lastMeter = reading;
      }}
    />
  );
}

const root = document.getElementById('root');
if (root) createRoot(root).render(<Lab />);
