// The pen matte of the selected title, edited on the monitor over the title's fill: points are added,
// moved and closed on the picture, and each finished gesture is one edit of the clip (a matte
// keyframe at the playhead when the matte is keyframed, else the fill's own matte).
import { useLayoutEffect, useRef, useState, type CSSProperties, type ReactElement } from 'react';
import { isTitleClip, type Clip } from '../../../project/ui/model/clip.ts';
import type { TextMatteSource } from '../../../project/ui/model/text/mediaFill.ts';
import { hasMatteKeyframes } from '../../../pages/ui/clipState/matteAtFrame.ts';
import { textStyleAt } from '../../../pages/ui/clipState/index.ts';
import { PenMatteEditor, type PenMatteSource } from '../../../pages/ui/textPaint/PenMatteEditor.tsx';
import { setMatteKeyframe } from '../../../project/ui/tracking/model/matteKeyframes.ts';
import { enabledMediaFill } from '../media/TitleMediaFill.tsx';

type PenMatte = Extract<TextMatteSource, { kind: 'pen' }>;

/** The clip with its pen matte replaced, at a clip frame when the matte is keyframed. */
export function withPenMatte(clip: Clip, matte: PenMatte, relativeFrame: number): Clip {
  if (hasMatteKeyframes(clip)) return setMatteKeyframe(clip, relativeFrame, matte);
  const style = (clip.textStyle ?? {}) as Record<string, unknown>;
  const fill = (style.mediaFill ?? {}) as Record<string, unknown>;
  return { ...clip, textStyle: { ...style, mediaFill: { ...fill, matte } } } as Clip;
}

interface Box {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

export function PenMatteMonitorEditor({
  clip,
  frame,
  onCommit,
}: {
  readonly clip: Clip | undefined;
  readonly frame: number;
  readonly onCommit: (clip: Clip) => void;
}): ReactElement | null {
  const style = clip && isTitleClip(clip) ? (textStyleAt(clip, frame) as unknown as Record<string, unknown>) : undefined;
  const fill = style ? enabledMediaFill(style) : undefined;
  const matte = fill?.matte.kind === 'pen' ? fill.matte : undefined;
  const [draft, setDraft] = useState<PenMatteSource | undefined>(undefined);
  const latest = useRef<PenMatteSource | undefined>(undefined);
  const own = useRef<HTMLDivElement>(null);
  const [box, setBox] = useState<Box | undefined>(undefined);

  // Over the fill the monitor draws for the title (its place follows the drawn text).
  useLayoutEffect(() => {
    const element = own.current;
    const canvas = element?.parentElement;
    const target = clip ? canvas?.querySelector<HTMLElement>(`.page-title-media-fill[data-clip-id="${CSS.escape(clip.id)}"]`) : null;
    if (!element || !canvas || !target) return;
    const base = canvas.getBoundingClientRect();
    const rect = target.getBoundingClientRect();
    const next = { left: rect.left - base.left, top: rect.top - base.top, width: rect.width, height: rect.height };
    setBox((last) => (last && (['left', 'top', 'width', 'height'] as const).every((key) => Math.abs(last[key] - next[key]) < 0.25) ? last : next));
  });

  if (!clip || !matte) return null;
  const source = draft ?? { points: matte.points, closed: matte.closed };
  const commit = () => {
    const done = latest.current;
    latest.current = undefined;
    setDraft(undefined);
    if (!done) return;
    onCommit(withPenMatte(clip, { ...matte, points: done.points, closed: done.closed }, Math.max(0, Math.round(frame - clip.timelineStartFrame))));
  };
  const placed: CSSProperties = box ? { left: box.left, top: box.top, width: box.width, height: box.height } : { display: 'none' };
  return (
    <div ref={own} className="pen-matte-monitor" data-clip-id={clip.id} style={placed} onPointerUp={commit}>
      <PenMatteEditor
        source={source}
        onChange={(next) => {
          latest.current = next;
          setDraft(next);
        }}
      />
    </div>
  );
}
