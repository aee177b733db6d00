// The track-matte composite drawn by the page: the target and the matte source are drawn into two
// work canvases with their transforms and fitted media, the matte cuts the target's alpha pixel by
// pixel, and a shown source goes below the result (above it when its track is higher).
import { useEffect, useRef } from 'react';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { isTitleClip, type Clip } from '../../../../project/ui/model/clip.ts';
import type { ClipTransform } from '../../../../project/ui/model/clipTransform.ts';
import { traceSlowStep } from '../../../../pages/ui/operationLog/playbackTrace.ts';
import { createMatteCompositor } from '../matteCompositor.ts';
import { applyTrackMatte, matteTextLayout, matteWorkSize, type ActiveTrackMatte } from '../model/trackMatte.ts';
import type { CanvasSize } from '../model/transformGesture.ts';

type MediaElement = HTMLVideoElement | HTMLImageElement;

interface TrackMattePreviewLayerProps {
  readonly active: ActiveTrackMatte;
  readonly assets: ReadonlyMap<string, Asset>;
  readonly frame: number;
  readonly fps: number;
  readonly playing: boolean;
  readonly rate: number;
  readonly canvas: CanvasSize;
  readonly maximumDimension: number;
  readonly transformOf: (clip: Clip) => ClipTransform;
  /** A playable address for an asset's media; nothing when it has none here. */
  readonly mediaUrl?: (asset: Asset) => string | undefined;
}

function sourceSeconds(clip: Clip, frame: number, fps: number): number {
  const speed = typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;
  return (clip.sourceInFrame + Math.max(0, frame - clip.timelineStartFrame) * speed) / (fps > 0 ? fps : 30);
}

function mediaSize(element: MediaElement | undefined): CanvasSize | undefined {
  if (element instanceof HTMLVideoElement)
    return element.readyState >= HTMLMediaElement.HAVE_CURRENT_DATA && element.videoWidth > 0 ? { width: element.videoWidth, height: element.videoHeight } : undefined;
  if (element instanceof HTMLImageElement)
    return element.complete && element.naturalWidth > 0 ? { width: element.naturalWidth, height: element.naturalHeight } : undefined;
  return undefined;
}

/** Draws one clip into a work canvas: a text is set as wrapped text, a solid colour fills it, media is fitted. */
function drawLayer(
  context: CanvasRenderingContext2D,
  clip: Clip,
  asset: Asset | undefined,
  element: MediaElement | undefined,
  transform: ClipTransform,
  work: CanvasSize,
): void {
  context.clearRect(0, 0, work.width, work.height);
  context.save();
  context.globalAlpha = Math.min(1, Math.max(0, transform.opacity ?? 1));
  if (!isTitleClip(clip) && typeof asset?.solidColor === 'string' && asset.solidColor !== '') {
    context.fillStyle = asset.solidColor;
    context.fillRect(0, 0, work.width, work.height);
    context.restore();
    return;
  }
  context.translate(work.width * (0.5 + transform.xPercent / 100), work.height * (0.5 + transform.yPercent / 100));
  context.rotate((transform.rotation * Math.PI) / 180);
  context.scale(transform.scale * (transform.stretchX ?? 1), transform.scale * (transform.stretchY ?? 1));
  const size = isTitleClip(clip) ? undefined : mediaSize(element);
  if (size && element) {
    const fit = Math.min(work.width / size.width, work.height / size.height);
    const width = size.width * fit;
    const height = size.height * fit;
    context.drawImage(element, -width / 2, -height / 2, width, height);
  } else if (isTitleClip(clip)) {
    context.translate(-work.width * 0.5, -work.height * 0.5);
    const measure = (text: string, fontSize: number) => {
      context.font = `800 ${fontSize}px sans-serif`;
      return context.measureText(text).width;
    };
    const layout = matteTextLayout(clip, work, measure);
    context.font = `800 ${layout.fontSize}px sans-serif`;
    context.fillStyle = clip.textStyle?.color ?? '#ffffff';
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    const top = layout.centerY - ((layout.lines.length - 1) * layout.lineHeight) / 2;
    layout.lines.forEach((line, index) => context.fillText(line, layout.centerX, top + index * layout.lineHeight));
  }
  context.restore();
}

function MatteMedia({ clip, asset, url, register }: { clip: Clip; asset: Asset | undefined; url: string | undefined; register: (element: MediaElement | null) => void }) {
  if (!url || !asset) return null;
  if (asset.type === 'video') return <video ref={register} src={url} muted playsInline preload="auto" crossOrigin="anonymous" data-matte-clip={clip.id} />;
  return <img ref={register} src={url} alt="" crossOrigin="anonymous" data-matte-clip={clip.id} />;
}

export function TrackMattePreviewLayer(props: TrackMattePreviewLayerProps) {
  const { active, assets, frame, fps, playing, rate } = props;
  const output = useRef<HTMLCanvasElement | null>(null);
  const media = useRef<{ target?: MediaElement; source?: MediaElement }>({});
  const latest = useRef(props);
  latest.current = props;
  const targetAsset = assets.get(active.target.assetId);
  const sourceAsset = assets.get(active.source.assetId);

  // Each media element is held near its clip's position: within 0.5 s while playing, 0.08 s paused.
  useEffect(() => {
    for (const [clip, element] of [
      [active.target, media.current.target],
      [active.source, media.current.source],
    ] as const) {
      if (!(element instanceof HTMLVideoElement)) continue;
      const wanted = sourceSeconds(clip, frame, fps);
      if (Math.abs(element.currentTime - wanted) > (playing ? 0.5 : 0.08)) element.currentTime = wanted;
      const speed = typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;
      element.playbackRate = Math.min(4, Math.max(0.25, Math.abs(rate || 1) * speed));
      if (playing && element.paused) void element.play().catch(() => undefined);
      if (!playing && !element.paused) element.pause();
    }
  }, [active, frame, fps, playing, rate]);

  useEffect(() => {
    const canvas = output.current;
    if (!canvas) return undefined;
    const targetCanvas = document.createElement('canvas');
    const sourceCanvas = document.createElement('canvas');
    // The composite runs on the graphics card where WebGL works, else on the CPU below.
    const gpuCanvas = document.createElement('canvas');
    const gpu = createMatteCompositor(gpuCanvas);
    let request = 0;
    const tick = () => {
      request = requestAnimationFrame(tick);
      const { canvas: projectCanvas, maximumDimension, transformOf, active: now } = latest.current;
      const work = matteWorkSize(projectCanvas, maximumDimension);
      for (const element of [canvas, targetCanvas, sourceCanvas]) {
        if (element.width !== work.width) element.width = work.width;
        if (element.height !== work.height) element.height = work.height;
      }
      const target = targetCanvas.getContext('2d', { willReadFrequently: true });
      const source = sourceCanvas.getContext('2d', { willReadFrequently: true });
      const out = canvas.getContext('2d');
      if (!target || !source || !out) return;
      const started = performance.now();
      try {
        drawLayer(target, now.target, latest.current.assets.get(now.target.assetId), media.current.target, transformOf(now.target), work);
        drawLayer(source, now.source, latest.current.assets.get(now.source.assetId), media.current.source, transformOf(now.source), work);
        const options = {
          channel: now.matte.channel,
          inverted: now.matte.inverted === true,
          showSource: now.matte.showSource === true,
          sourceAboveTarget: now.sourceAbove,
        };
        if (gpu?.render(targetCanvas, sourceCanvas, work.width, work.height, options)) {
          out.clearRect(0, 0, work.width, work.height);
          out.drawImage(gpuCanvas, 0, 0);
          return;
        }
        const targetPixels = target.getImageData(0, 0, work.width, work.height);
        const sourcePixels = source.getImageData(0, 0, work.width, work.height);
        applyTrackMatte(targetPixels.data, sourcePixels.data, now.matte.channel, now.matte.inverted === true);
        target.putImageData(targetPixels, 0, 0);
        out.clearRect(0, 0, work.width, work.height);
        const showSource = now.matte.showSource === true;
        if (showSource && !now.sourceAbove) out.drawImage(sourceCanvas, 0, 0);
        out.drawImage(targetCanvas, 0, 0);
        if (showSource && now.sourceAbove) out.drawImage(sourceCanvas, 0, 0);
      } catch {
        // Media the page may not read leaves the composite as it was.
      } finally {
        traceSlowStep('matteDraw', performance.now() - started);
      }
    };
    request = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(request);
  }, []);

  const url = (asset: Asset | undefined) => (asset ? props.mediaUrl?.(asset) : undefined);
  return (
    <div className="track-matte-preview-layer">
      <div className="track-matte-media" aria-hidden="true">
        <MatteMedia clip={active.target} asset={targetAsset} url={url(targetAsset)} register={(element) => (media.current.target = element ?? undefined)} />
        <MatteMedia clip={active.source} asset={sourceAsset} url={url(sourceAsset)} register={(element) => (media.current.source = element ?? undefined)} />
      </div>
      <canvas ref={output} className="track-matte-preview-canvas" />
    </div>
  );
}
