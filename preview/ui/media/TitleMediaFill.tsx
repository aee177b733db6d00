// A title's media fill in the monitor: the fill's picture or current video frame seen through its
// matte (at the frame, keyframes blended), laid over the title's box on the canvas.
import { useLayoutEffect, useRef, useState, type CSSProperties, type ReactElement } from 'react';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { mediaFillAsset, type TextMediaFill } from '../../../project/ui/model/text/mediaFill.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { withRendererDefaults } from '../../../pages/ui/clipState/rendererDefaults.ts';
import { textCanvasRect } from '../../../pages/ui/textCards/canvasGeometry.ts';
import { layoutCaption, type LayoutStyle } from '../../../pages/ui/textLayout/index.ts';
import { MediaFillLayer } from '../../../pages/ui/textPaint/MediaFillLayer.tsx';
import { useMediaFillFrame } from '../../../pages/ui/textPaint/useMediaFillFrame.ts';

export interface TitleMediaFillProps {
  readonly clip: Clip;
  readonly text: string;
  /** The title's style at the frame (its fill's matte resolved at the frame). */
  readonly style: Record<string, unknown>;
  readonly transform: unknown;
  readonly frame: number;
  readonly fps: number;
  readonly canvas: { readonly width: number; readonly height: number };
  /** Shown pixels per canvas pixel. */
  readonly previewScale: number;
  readonly assets: readonly Asset[];
  readonly projectRootPath?: string;
}

/** The enabled media fill of a style, if any. */
export function enabledMediaFill(style: Record<string, unknown>): TextMediaFill | undefined {
  const fill = style.mediaFill as TextMediaFill | undefined;
  return fill?.enabled && fill.assetId ? fill : undefined;
}

export function TitleMediaFill(props: TitleMediaFillProps): ReactElement | null {
  const fill = enabledMediaFill(props.style);
  const asset = fill ? mediaFillAsset(fill, props.assets) : undefined;
  const mediaUrl = useMediaFillFrame({
    asset,
    clipStartFrame: props.clip.timelineStartFrame,
    enabled: asset !== undefined,
    fps: props.fps,
    loop: fill?.loop ?? true,
    playheadFrame: props.frame,
    ...(props.projectRootPath ? { projectRootPath: props.projectRootPath } : {}),
  });
  // The fill lies exactly over the drawn text: the title's text element beside it is measured after
  // every drawing (the estimate below stands in until it is there).
  const own = useRef<HTMLDivElement>(null);
  const [measured, setMeasured] = useState<{ left: number; top: number; width: number; height: number } | undefined>(undefined);
  useLayoutEffect(() => {
    const element = own.current;
    const layer = element?.parentElement;
    const drawn = layer ? [...layer.querySelectorAll<HTMLElement>('.page-title-card [data-text-clip-id]')] : [];
    const text = drawn.find((plane) => plane.dataset.textClipId === props.clip.id)?.querySelector<HTMLElement>('.subtitle-text-fill');
    if (!element || !layer || !text) return;
    const base = layer.getBoundingClientRect();
    const box = text.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return;
    const next = { left: box.left - base.left, top: box.top - base.top, width: box.width, height: box.height };
    setMeasured((last) => (last && (['left', 'top', 'width', 'height'] as const).every((key) => Math.abs(last[key] - next[key]) < 0.25) ? last : next));
  });
  if (!fill || !asset) return null;
  const design = normalizeTextStyle(withRendererDefaults(props.style));
  const caption = layoutCaption({ canvasSize: props.canvas, style: design, text: props.text });
  const placed = { ...design, xPercent: caption.xPercent, yPercent: caption.yPercent, widthPercent: caption.widthPercent } as unknown as LayoutStyle;
  const rect = textCanvasRect(props.text, placed, props.transform, props.canvas.width, props.canvas.height, props.clip.textRuns);
  const pct = (value: number, of: number) => `${(value / Math.max(1, of)) * 100}%`;
  const box: CSSProperties = measured
    ? { position: 'absolute', left: measured.left, top: measured.top, width: measured.width, height: measured.height, pointerEvents: 'none' }
    : {
        position: 'absolute',
        left: pct(rect.x, props.canvas.width),
        top: pct(rect.y, props.canvas.height),
        width: pct(rect.width, props.canvas.width),
        height: pct(rect.height, props.canvas.height),
        ...(rect.rotation ? { transform: `rotate(${rect.rotation}deg)` } : {}),
        pointerEvents: 'none',
      };
  const scale = props.previewScale * (typeof (props.transform as { scale?: unknown })?.scale === 'number' ? (props.transform as { scale: number }).scale : 1);
  return (
    <div ref={own} className="page-title-media-fill" data-clip-id={props.clip.id} style={box}>
      <MediaFillLayer
        breakOffsets={caption.breakOffsets}
        matte={fill.matte}
        mediaFill={fill}
        mediaUrl={mediaUrl}
        opacity={typeof design.opacity === 'number' ? design.opacity : 1}
        previewScale={scale}
        style={{
          fontSize: design.fontSize * scale,
          lineHeight: design.lineHeight,
          align: design.align,
          fontFamily: design.fontFamily,
          fontStyle: design.fontStyle,
          fontWeight: design.fontWeight,
          letterSpacing: (design.letterSpacing ?? 0) * scale,
        }}
        text={props.text}
      />
    </div>
  );
}
