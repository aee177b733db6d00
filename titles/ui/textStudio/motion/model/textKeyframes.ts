// Text keyframes: a snapshot of the text style kept on a motion keyframe of the clip, so the title's
// look can change over time. Snapshots are clamped to the ranges the renderer draws.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { MotionKeyframe } from '../../../../../project/ui/model/clipTransform.ts';
import { isRecord, type JsonRecord } from '../../../../../project/ui/model/records.ts';
import { normalizeCaptionLayout, normalizeTextCallout } from '../../../../../project/ui/model/text/callout.ts';
import { normalizeMediaFill } from '../../../../../project/ui/model/text/mediaFill.ts';

export const TEXT_KEYFRAME_NOTE = '目前文字設定';

/** A number kept in min..max; anything that is not a number takes the lower bound. */
function bounded(value: unknown, min: number, max: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : min;
}

const roundedOrder = (value: unknown): number => Math.round(bounded(value, -100, 100));

const idOr = (value: unknown, fallback: string): string => (typeof value === 'string' && value !== '' ? value : fallback);

function clampStroke(stroke: unknown, index: number): JsonRecord {
  const stored = isRecord(stroke) ? stroke : {};
  return {
    ...stored,
    id: idOr(stored.id, `stroke_${index}`),
    width: bounded(stored.width, 0, 300),
    opacity: bounded(stored.opacity, 0, 1),
    order: roundedOrder(stored.order),
  };
}

const GLOW_DEFAULTS = { enabled: false, color: '#ffffff', intensity: 0, blur: 0, opacity: 1 };

function clampShadow(shadow: unknown): JsonRecord {
  const stored = isRecord(shadow) ? shadow : {};
  return { ...stored, blur: bounded(stored.blur, 0, 80), opacity: bounded(stored.opacity, 0, 1), x: bounded(stored.x, -100, 100), y: bounded(stored.y, -100, 100) };
}

function clampBox(box: unknown): JsonRecord {
  const stored = isRecord(box) ? box : {};
  const next: Record<string, unknown> = {
    ...stored,
    opacity: bounded(stored.opacity, 0, 1),
    borderRadius: bounded(stored.borderRadius, 0, Number.POSITIVE_INFINITY),
    paddingX: bounded(stored.paddingX, 0, 120),
    paddingY: bounded(stored.paddingY, 0, 120),
    widthMode: stored.widthMode === 'full' ? 'full' : stored.widthMode === 'custom' || stored.widthMode === 'percent' ? 'custom' : 'auto',
    heightMode: stored.heightMode === 'custom' || stored.heightMode === 'fixed' ? 'custom' : 'auto',
    offsetX: bounded(stored.offsetX, -100, 100),
    offsetY: bounded(stored.offsetY, -100, 100),
    borderColor: typeof stored.borderColor === 'string' && stored.borderColor !== '' ? stored.borderColor : '#000000',
    borderWidth: bounded(stored.borderWidth, 0, 24),
  };
  if ('widthPercent' in stored) next.widthPercent = bounded(stored.widthPercent, 10, 100);
  if ('heightPx' in stored) next.heightPx = bounded(stored.heightPx, 24, 2000);
  return next;
}

/** The style a text keyframe keeps: the filled style with every drawn value in range. */
export function textStyleSnapshot(style: unknown): JsonRecord {
  const stored = isRecord(style) ? style : {};
  const next: Record<string, unknown> = {
    ...stored,
    fontSize: bounded(stored.fontSize, 8, 2000),
    fontStyle: stored.fontStyle === 'italic' ? 'italic' : 'normal',
    letterSpacing: bounded(stored.letterSpacing, -5, 30),
    lineHeight: bounded(stored.lineHeight, 0.8, 2.4),
    opacity: bounded(stored.opacity, 0, 1),
    strokes: Array.isArray(stored.strokes) ? stored.strokes.map(clampStroke) : [],
    glow: (() => {
      const glow = { ...GLOW_DEFAULTS, ...(isRecord(stored.glow) ? stored.glow : {}) };
      return { ...glow, intensity: bounded(glow.intensity, 0, 10), blur: bounded(glow.blur, 0, 1000), opacity: bounded(glow.opacity, 0, 1) };
    })(),
    shadow: clampShadow(stored.shadow),
    backgroundBox: clampBox(stored.backgroundBox),
    callout: normalizeTextCallout(stored.callout),
    captionLayout: normalizeCaptionLayout(stored.captionLayout),
  };
  if (Array.isArray(stored.shadows)) {
    next.shadows = stored.shadows.slice(0, 8).map((shadow, index) => {
      const clamped = clampShadow(shadow);
      return { ...clamped, id: idOr(clamped.id, `shadow_${index}`), order: roundedOrder(clamped.order) };
    });
  }
  if ('mediaFill' in stored) {
    const fill = normalizeMediaFill(stored.mediaFill);
    if (fill) next.mediaFill = fill;
    else delete next.mediaFill;
  }
  if ('xPercent' in stored) next.xPercent = bounded(stored.xPercent, 0, 100);
  if ('yPercent' in stored) next.yPercent = bounded(stored.yPercent, 0, 100);
  if ('widthPercent' in stored) next.widthPercent = bounded(stored.widthPercent, 20, 100);
  return next;
}

const clipLength = (clip: Clip): number => Math.max(1, (Number(clip.sourceOutFrame) || 0) - (Number(clip.sourceInFrame) || 0));

const byOffset = (a: MotionKeyframe, b: MotionKeyframe): number => a.frameOffset - b.frameOffset;

/**
 * The clip with the style as a text keyframe at a frame offset into the clip: an existing keyframe
 * there takes the snapshot, otherwise a new one is added. The clip's own style becomes the snapshot.
 */
export function addCurrentTextKeyframe(clip: Clip, frameOffset: number, style: unknown, now: number = Date.now()): Clip {
  const offset = Math.min(clipLength(clip), Math.max(0, Math.round(Number.isFinite(frameOffset) ? frameOffset : 0)));
  const snapshot = textStyleSnapshot(style);
  const keyframes = clip.motion ?? [];
  const existing = keyframes.find((keyframe) => keyframe.frameOffset === offset);
  const next = existing
    ? keyframes.map((keyframe) =>
        keyframe === existing
          ? { ...keyframe, textStyle: snapshot, note: typeof keyframe.note === 'string' && keyframe.note !== '' ? keyframe.note : TEXT_KEYFRAME_NOTE }
          : keyframe,
      )
    : [...keyframes, { id: `${clip.id}_text_${offset}_${now}`, frameOffset: offset, easing: 'ease_in_out' as const, textStyle: snapshot, note: TEXT_KEYFRAME_NOTE }];
  return { ...clip, textStyle: snapshot as unknown as Clip['textStyle'], motion: [...next].sort(byOffset) };
}

const ANIMATED_KEYS = ['transform', 'textStyle', 'matte', 'audio'] as const;

function withoutTextStyle(clip: Clip, drop: (keyframe: MotionKeyframe) => boolean): Clip {
  const keyframes = clip.motion ?? [];
  if (!keyframes.some((keyframe) => drop(keyframe) && keyframe.textStyle !== undefined)) return clip;
  const next = keyframes
    .map((keyframe) => {
      if (!drop(keyframe)) return keyframe;
      const { textStyle: _textStyle, ...rest } = keyframe;
      return rest as MotionKeyframe;
    })
    .filter((keyframe) => ANIMATED_KEYS.some((key) => keyframe[key] !== undefined));
  return { ...clip, motion: next };
}

/** The clip without the text style of one keyframe; a keyframe left with nothing animated goes. */
export function removeTextKeyframe(clip: Clip, keyframeId: string): Clip {
  return withoutTextStyle(clip, (keyframe) => keyframe.id === keyframeId);
}

/** The clip without any text keyframe; keyframes that still animate something else stay. */
export function clearTextKeyframes(clip: Clip): Clip {
  return withoutTextStyle(clip, () => true);
}

/** The keyframes that hold a text style. */
export function textKeyframes(clip: Clip): readonly MotionKeyframe[] {
  return (clip.motion ?? []).filter((keyframe) => keyframe.textStyle !== undefined);
}

const shown = (value: number): string => (Number.isInteger(value) ? String(value) : value.toFixed(2));

/** A short summary of a keyframe's text style: size, position, width and alignment. */
export function textStyleKeyframeSummary(style: unknown): string {
  if (!isRecord(style)) return 'no text style';
  const parts: string[] = [];
  const number = (key: string, write: (value: string) => string) => {
    const value = style[key];
    if (typeof value === 'number' && Number.isFinite(value)) parts.push(write(shown(value)));
  };
  number('fontSize', (value) => `size ${value}`);
  number('xPercent', (value) => `x ${value}%`);
  number('yPercent', (value) => `y ${value}%`);
  number('widthPercent', (value) => `width ${value}%`);
  if (typeof style.align === 'string') parts.push(`align ${style.align}`);
  return parts.length === 0 ? 'text style' : parts.join(' / ');
}
