// The blurred fill behind a reframed clip: the picture drawn on a small canvas to cover the layer
// and blurred by the style filter.
import { useEffect, useRef, type RefObject } from 'react';
import { findFrameSource, readySize, sourceTime, type FrameSourceElement } from '../frameSource.ts';
import { blurCanvasSize, blurFilter, coverRect } from '../model/canvasSizes.ts';

export function ReframeBlurBackground({ layer }: { readonly layer: RefObject<HTMLElement | null> }) {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    const context = canvas?.getContext('2d');
    if (!canvas || !context) return undefined;
    let source: FrameSourceElement | undefined;
    let drawnTime = Number.NaN;
    let request = 0;
    const tick = () => {
      request = requestAnimationFrame(tick);
      const element = layer.current;
      const found = findFrameSource(element);
      if (!found || !element) return;
      const layerSize = { width: element.clientWidth, height: element.clientHeight };
      if (layerSize.width <= 0 || layerSize.height <= 0) return;
      const size = readySize(found);
      if (!size) return;
      const time = sourceTime(found);
      if (found === source && time === drawnTime) return;
      source = found;
      drawnTime = time;
      const target = blurCanvasSize(layerSize);
      if (canvas.width !== target.width) canvas.width = target.width;
      if (canvas.height !== target.height) canvas.height = target.height;
      canvas.style.filter = blurFilter(layerSize);
      const rect = coverRect(size, target);
      try {
        context.drawImage(found, rect.x, rect.y, rect.width, rect.height);
      } catch {
        // A frame that cannot be drawn leaves the last fill.
      }
    };
    request = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(request);
  }, [layer]);

  return <canvas ref={canvasRef} className="reframe-blur-background" aria-hidden="true" />;
}
