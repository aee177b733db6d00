// The clip's plug-in and native effects drawn in the page: on each animation frame with a ready
// picture and a new frame index, size or chain, the frame goes through the chain (one frame, or the
// temporal renderer when a stage reads neighbouring frames), then through the curves table, and is
// drawn over the picture. A failure shows its message, leaves the picture as it is and retries
// after two seconds.
import { useEffect, useRef, useState, type RefObject } from 'react';
import { applyCurvesTable } from '../../plan/curves.ts';
import { findFrameSource, readySize, sourceTime, type FrameSourceElement } from '../frameSource.ts';
import {
  createTemporalRenderer,
  isTemporalStage,
  runStagesOnFrame,
  stagesSignature,
  type EffectStage,
  type PluginFrameRunner,
  type TemporalRenderer,
} from '../model/effectStages.ts';
import { sourceFrameRange } from '../model/sourceFrames.ts';
import {
  BLANK_PLUGIN_RESULT,
  BLANK_SOURCE_FRAME,
  failedTemporalSources,
  isBlankFrame,
  isCancelled,
  pluginSkipReason,
  PLUGIN_STEP_TIMEOUT_MS,
  SHOWING_SOURCE,
  waitForMediaEvent,
} from '../pluginSampling.ts';
import { isTraceArmed, traceEvent } from '../../../../pages/ui/operationLog/playbackTrace.ts';

export const PLUGIN_SOURCE_HIDDEN = 'plugin-preview-source-hidden';
const RETRY_MS = 2000;
const MIN_SIDE = 16;

interface PluginEffectLayerProps {
  readonly layer: RefObject<HTMLElement | null>;
  readonly stages: readonly EffectStage[];
  readonly stageError?: string;
  readonly curvesTable?: Uint8Array;
  readonly sourceRange: { readonly fps: number; readonly sourceFps?: number; readonly sourceInFrame: number; readonly sourceOutFrame: number };
  readonly maximumDimension: number;
  readonly run: PluginFrameRunner;
}

function frameSize(size: { width: number; height: number }, maximum: number): { width: number; height: number } {
  const factor = Math.min(1, maximum / Math.max(size.width, size.height));
  return { width: Math.max(MIN_SIDE, Math.round(size.width * factor)), height: Math.max(MIN_SIDE, Math.round(size.height * factor)) };
}

function grab(source: CanvasImageSource, width: number, height: number): Uint8Array {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw '外掛預覽失敗';
  context.drawImage(source, 0, 0, width, height);
  return new Uint8Array(context.getImageData(0, 0, width, height).data.buffer);
}

interface NeighbourReader {
  read(seconds: number, width: number, height: number): Promise<Uint8Array>;
  destroy(): void;
}

/**
 * Frames of a video at other times, read from a hidden copy of it so the visible one never seeks.
 * Each step (metadata, seek) gives up after 2.5 s, so one stuck seek never keeps the layer busy.
 */
function neighbourReader(source: FrameSourceElement): NeighbourReader {
  if (source instanceof HTMLImageElement) return { read: async (_seconds, width, height) => grab(source, width, height), destroy: () => {} };
  const copy = document.createElement('video');
  const controller = new AbortController();
  copy.muted = true;
  copy.playsInline = true;
  copy.preload = 'auto';
  if (source.crossOrigin !== null) copy.crossOrigin = source.crossOrigin;
  copy.src = source.currentSrc || source.src;
  return {
    async read(seconds, width, height) {
      await waitForMediaEvent(copy, () => copy.readyState >= HTMLMediaElement.HAVE_METADATA, controller.signal, PLUGIN_STEP_TIMEOUT_MS);
      if (!Number.isFinite(copy.duration) || copy.duration <= 0) throw '外掛來源影片長度不合理。';
      const time = Math.min(Math.max(0, seconds), copy.duration - 0.000001);
      if (Math.abs(copy.currentTime - time) > 0.000001) copy.currentTime = time;
      const ready = () => !copy.seeking && copy.readyState >= HTMLMediaElement.HAVE_CURRENT_DATA;
      await waitForMediaEvent(copy, ready, controller.signal, PLUGIN_STEP_TIMEOUT_MS);
      const pixels = grab(copy, width, height);
      if (isBlankFrame(pixels)) throw BLANK_SOURCE_FRAME;
      return pixels;
    },
    destroy() {
      controller.abort();
      copy.pause();
      copy.removeAttribute('src');
      copy.load();
    },
  };
}

const message = (error: unknown): string => (typeof error === 'string' && error ? error : error instanceof Error && error.message ? error.message : '外掛預覽失敗');

export function PluginEffectLayer(props: PluginEffectLayerProps) {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const [error, setError] = useState<string | undefined>(undefined);
  const latest = useRef(props);
  latest.current = props;
  const signature = stagesSignature(props.stages);
  const { fps, sourceFps, sourceInFrame, sourceOutFrame } = props.sourceRange;

  useEffect(() => {
    const canvas = canvasRef.current;
    const context = canvas?.getContext('2d');
    if (!canvas || !context || props.stageError) return undefined;
    let range: ReturnType<typeof sourceFrameRange>;
    try {
      range = sourceFrameRange(fps, sourceFps, sourceInFrame, sourceOutFrame);
    } catch (failure) {
      setError(message(failure));
      return undefined;
    }
    setError(undefined);
    const stages = latest.current.stages;
    const temporal = stages.some(isTemporalStage);
    let request = 0;
    let drawnKey = '';
    let running = false;
    let retryAt = 0;
    let skipNoted: string | undefined;
    let wanted = '';
    let source: FrameSourceElement | undefined;
    let renderer: TemporalRenderer | undefined;
    let reader: NeighbourReader | undefined;
    let rendererKey = '';
    const release = () => {
      reader?.destroy();
      reader = undefined;
      renderer?.clear();
      renderer = undefined;
      rendererKey = '';
    };
    const addressOf = (element: FrameSourceElement) => element.currentSrc || element.src;

    const hide = (on: boolean) => {
      source?.classList.toggle(PLUGIN_SOURCE_HIDDEN, on);
      canvas.classList.toggle('visible', on);
    };

    async function render(found: FrameSourceElement, index: number, width: number, height: number, key: string): Promise<void> {
      running = true;
      wanted = key;
      const isCurrent = () => wanted === key;
      const started = performance.now();
      try {
        const { run, curvesTable } = latest.current;
        let pixels: Uint8Array | undefined;
        const address = addressOf(found);
        // The current frame stands in for every neighbour of a source whose neighbours cannot be read.
        const fromCurrentFrame = async () => {
          const current = grab(found, width, height);
          const alone = createTemporalRenderer({ stages, width, height, lastIndex: range.last, fps: range.sourceFps, sourceFrame: async () => current, run });
          return alone.render(index, isCurrent);
        };
        if (temporal && (found instanceof HTMLImageElement || failedTemporalSources.has(address))) {
          pixels = await fromCurrentFrame();
        } else if (temporal) {
          const readerKey = `${address}|${width}x${height}`;
          if (!renderer || !reader || rendererKey !== readerKey) {
            release();
            const frames = neighbourReader(found);
            reader = frames;
            renderer = createTemporalRenderer({
              stages,
              width,
              height,
              lastIndex: range.last,
              fps: range.sourceFps,
              sourceFrame: (frame) => frames.read(range.timeOf(frame), width, height),
              run,
            });
            rendererKey = readerKey;
          }
          try {
            pixels = await renderer.render(index, isCurrent);
          } catch (failure) {
            if (isCancelled(failure)) throw failure;
            // This source is processed from its current frame from now on.
            failedTemporalSources.add(address);
            release();
            traceEvent('pluginTemporalFallback', message(failure));
            pixels = await fromCurrentFrame();
          }
        } else {
          pixels = await runStagesOnFrame(stages, { width, height, index, sourceFps: range.sourceFps, pixels: grab(found, width, height) }, run, isCurrent);
        }
        if (!pixels || !isCurrent()) return;
        const output = new Uint8ClampedArray(pixels);
        if (curvesTable) applyCurvesTable(curvesTable, output);
        if (isBlankFrame(output)) throw BLANK_PLUGIN_RESULT;
        if (canvas!.width !== width) canvas!.width = width;
        if (canvas!.height !== height) canvas!.height = height;
        context!.putImageData(new ImageData(output, width, height), 0, 0);
        drawnKey = key;
        setError(undefined);
        hide(true);
        if (isTraceArmed()) traceEvent('pluginFrame', `${width}x${height} #${index} ${Math.round(performance.now() - started)} ms`);
      } catch (failure) {
        traceEvent('pluginFail', message(failure));
        // A released reading is only forgotten; a failure shows the unprocessed picture and retries.
        if (isCancelled(failure) || !isCurrent()) return;
        hide(false);
        setError(message(failure));
        retryAt = performance.now() + RETRY_MS;
      } finally {
        running = false;
      }
    }

    const tick = () => {
      request = requestAnimationFrame(tick);
      const found = findFrameSource(latest.current.layer.current);
      if (found !== source) {
        hide(false);
        release();
        source = found;
        drawnKey = '';
      }
      const size = found ? readySize(found) : undefined;
      const skip = pluginSkipReason({
        hasSource: found !== undefined,
        busy: running,
        beforeRetry: performance.now() < retryAt,
        seeking: found instanceof HTMLVideoElement && found.seeking,
        hasFrame: size !== undefined,
      });
      // The armed trace notes each change of reason, not every skipped animation frame.
      if (skip !== skipNoted && isTraceArmed()) {
        skipNoted = skip;
        if (skip) traceEvent('pluginSkip', skip);
      }
      if (skip || !found || !size) return;
      const { width, height } = frameSize(size, latest.current.maximumDimension);
      const index = range.indexAt(sourceTime(found));
      const key = `${index}|${width}|${height}`;
      if (key === drawnKey) return;
      void render(found, index, width, height, key);
    };
    request = requestAnimationFrame(tick);
    return () => {
      wanted = '';
      cancelAnimationFrame(request);
      release();
      hide(false);
    };
  }, [signature, props.stageError, fps, sourceFps, sourceInFrame, sourceOutFrame]);

  const shown = props.stageError ?? (error ? `${error}${SHOWING_SOURCE}` : undefined);
  return (
    <div className="plugin-effect-layer">
      <canvas ref={canvasRef} className="plugin-effect-canvas" />
      {shown && (
        <div className="plugin-effect-error" role="status">
          {shown}
        </div>
      )}
    </div>
  );
}
