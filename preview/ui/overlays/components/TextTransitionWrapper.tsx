// The wrapper the monitor puts around each text it draws: it carries the text's transition look at
// the frame as inline style, and is marked so the monitor can restyle it on every playback tick
// without re-rendering (`applyTextTransitionStyles`).
import type { CSSProperties, ReactNode } from 'react';
import { textTransitionLookAt, textTransitionStyle, type TextTransitionUnit } from '../model/textTransitions.ts';

/** The attribute that marks a text fade wrapper; its value is the clip id. */
export const TEXT_FADE_ATTRIBUTE = 'data-text-fade-clip';

interface TextTransitionWrapperProps {
  readonly clipId: string;
  readonly units: readonly TextTransitionUnit[];
  readonly frame: number;
  readonly canvasWidth: number | undefined;
  readonly children?: ReactNode;
}

export function TextTransitionWrapper({ clipId, units, frame, canvasWidth, children }: TextTransitionWrapperProps) {
  const style = textTransitionStyle(textTransitionLookAt(units, clipId, frame), canvasWidth) as CSSProperties;
  return (
    <div className="text-transition-wrapper" {...{ [TEXT_FADE_ATTRIBUTE]: clipId }} style={style}>
      {children}
    </div>
  );
}

const STYLE_KEYS = ['opacity', 'transform', 'maskImage', 'WebkitMaskImage', 'filter'] as const;

/** Restyles every text fade wrapper under the root for the frame: the monitor's per-tick update while playing. */
export function applyTextTransitionStyles(root: ParentNode, units: readonly TextTransitionUnit[], frame: number, canvasWidth: number | undefined): void {
  for (const element of root.querySelectorAll<HTMLElement>(`[${TEXT_FADE_ATTRIBUTE}]`)) {
    const clipId = element.getAttribute(TEXT_FADE_ATTRIBUTE) ?? '';
    const style = textTransitionStyle(textTransitionLookAt(units, clipId, frame), canvasWidth);
    for (const key of STYLE_KEYS) {
      (element.style as unknown as Record<string, string>)[key] = style[key] ?? '';
    }
  }
}
