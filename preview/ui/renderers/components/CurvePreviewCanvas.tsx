// The curves preview: the layer's picture drawn through the curves table on the graphics card, over
// the picture it hides. Without WebGL, or until a frame is drawn, the picture stays as it is.
import { useEffect, useRef, type RefObject } from 'react';
import { createCurvesRenderer, type CurvesRenderer } from '../curvesGl.ts';
import { findFrameSource, readySize, sourceTime, type FrameSourceElement } from '../frameSource.ts';
import { curvesCanvasSize } from '../model/canvasSizes.ts';

export const CURVE_SOURCE_HIDDEN = 'curve-preview-source-hidden';

interface CurvePreviewCanvasProps {
  readonly layer: RefObject<HTMLElement | null>;
  /** The 256-entry RGBA lookup table. */
  readonly table: Uint8Array;
  readonly maximumDimension: number;
}

export function CurvePreviewCanvas({ layer, table, maximumDimension }: CurvePreviewCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const tableRef = useRef(table);
  tableRef.current = table;
  const maxRef = useRef(maximumDimension);
  maxRef.current = maximumDimension;

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return undefined;
    const renderer: CurvesRenderer | undefined = createCurvesRenderer(canvas);
    if (!renderer) return undefined;
    let source: FrameSourceElement | undefined;
    let drawnTime = Number.NaN;
    let uploaded: Uint8Array | undefined;
    let request = 0;

    const reveal = () => {
      source?.classList.remove(CURVE_SOURCE_HIDDEN);
      canvas.classList.remove('visible');
    };
    const tick = () => {
      request = requestAnimationFrame(tick);
      const found = findFrameSource(layer.current);
      if (found !== source) {
        reveal();
        source = found;
        drawnTime = Number.NaN;
      }
      if (!source) return;
      const size = readySize(source);
      if (!size) return;
      const time = sourceTime(source);
      const tableChanged = uploaded !== tableRef.current;
      if (!tableChanged && time === drawnTime) return;
      const target = curvesCanvasSize(size, maxRef.current);
      if (canvas.width !== target.width) canvas.width = target.width;
      if (canvas.height !== target.height) canvas.height = target.height;
      const style = getComputedStyle(source);
      canvas.style.transform = source.style.transform;
      canvas.style.opacity = source.style.opacity || '1';
      canvas.style.backgroundColor = style.backgroundColor;
      if (tableChanged) {
        renderer.setTable(tableRef.current);
        uploaded = tableRef.current;
      }
      if (!renderer.draw(source)) return;
      drawnTime = time;
      source.classList.add(CURVE_SOURCE_HIDDEN);
      canvas.classList.add('visible');
    };
    request = requestAnimationFrame(tick);
    return () => {
      cancelAnimationFrame(request);
      reveal();
      renderer.release();
    };
  }, [layer]);

  return <canvas ref={canvasRef} className="curve-preview-canvas" />;
}
