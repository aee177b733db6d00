// A title's fill media seen through its matte: a layer over the text's box showing the picture (or
// the current video frame), cut by the matte's mask built for the layer's own measured size. It stays
// invisible until a mask exists, so an unusable matte (an open pen path) shows nothing.
import { useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type ReactElement } from 'react';
import type { TextMatteSource, TextMediaFill } from '../../../project/ui/model/text/mediaFill.ts';
import { matteMaskFor, type MaskTextStyle } from './matteMasks.ts';
import './MediaFillLayer.css';

export { matteMaskFor };

export interface MediaFillLayerProps {
  readonly breakOffsets: readonly number[];
  readonly matte: TextMatteSource;
  readonly mediaFill: TextMediaFill;
  readonly mediaUrl: string | undefined;
  readonly opacity: number;
  readonly previewScale: number;
  /** The text's look at the shown size (font size already scaled). */
  readonly style: MaskTextStyle;
  readonly text: string;
}

export function MediaFillLayer(props: MediaFillLayerProps): ReactElement {
  const ref = useRef<HTMLSpanElement>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const measure = () => {
      const box = element.getBoundingClientRect();
      setSize((last) => (Math.abs(last.width - box.width) < 0.25 && Math.abs(last.height - box.height) < 0.25 ? last : { width: box.width, height: box.height }));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const { matte, mediaFill, previewScale, text, breakOffsets, style } = props;
  const mask = useMemo(() => matteMaskFor(matte, size, previewScale, text, breakOffsets, style), [matte, size, previewScale, text, breakOffsets, style]);
  const shape = matte.kind === 'shape' ? matte.shape : matte.kind;
  const css: CSSProperties = {
    ...(props.mediaUrl ? { backgroundImage: `url("${props.mediaUrl.replace(/"/g, '%22')}")` } : {}),
    backgroundPosition: `${50 + mediaFill.offsetXPercent / 2}% ${50 + mediaFill.offsetYPercent / 2}%`,
    backgroundSize: mediaFill.fit,
    ...(mask ? { maskImage: `url("${mask}")`, WebkitMaskImage: `url("${mask}")` } : {}),
    opacity: mask ? props.opacity : 0,
  };
  return <span ref={ref} className="text-media-matte-layer" data-media-matte={`alpha-${shape}-${matte.inverted ? 'inverted' : 'normal'}`} style={css} />;
}
