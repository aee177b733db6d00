// The background box and callout frame edits: the frame colour presets, switching the frame on
// and choosing a shape, the tail labels of each shape, and the small drawn shape previews.
import {
  CALLOUT_SHAPES,
  normalizeCalloutFrame,
  normalizeTextCallout,
  type CalloutShape,
  type TextCallout,
  type TextCalloutFrame,
} from '../../../../project/ui/model/text/callout.ts';
import type { TextBackgroundBox, TextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { CalloutFrame } from '../../../../pages/ui/textPaint/callouts.ts';
import { toMarkup } from '../../../../pages/ui/textPaint/markup.ts';

export interface FrameColorPreset {
  readonly id: string;
  readonly name: string;
  readonly fill: string;
  /** The text colour that goes with the frame. */
  readonly ink: string;
  readonly border: string;
}

export const FRAME_COLOR_PRESETS: readonly FrameColorPreset[] = [
  { id: 'cream', name: '奶油白', fill: '#FFF9ED', ink: '#26344A', border: '#53647C' },
  { id: 'yellow', name: '暖黃', fill: '#FFE37A', ink: '#443522', border: '#9B6D2E' },
  { id: 'pink', name: '櫻花粉', fill: '#FFD6E4', ink: '#59344D', border: '#B15F84' },
  { id: 'mint', name: '薄荷綠', fill: '#BFEBDD', ink: '#214D46', border: '#388875' },
  { id: 'sky', name: '天空藍', fill: '#CDE8FF', ink: '#253F66', border: '#4A80B8' },
  { id: 'lavender', name: '淡紫', fill: '#E5DBFF', ink: '#493967', border: '#8870B4' },
];

const CREAM = FRAME_COLOR_PRESETS[0];

/** The part of a style the frame edits read and write. */
export type FrameStyle = Pick<TextStyle, 'fontSize' | 'color' | 'gradient' | 'backgroundBox' | 'callout'>;

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** The preset's ink as the text colour (a fill gradient switched off) and its fill and border on the box. */
export function applyFramePreset<S extends FrameStyle>(style: S, preset: FrameColorPreset): S {
  return {
    ...style,
    color: preset.ink,
    ...(style.gradient ? { gradient: { ...style.gradient, enabled: false } } : {}),
    backgroundBox: {
      ...style.backgroundBox,
      enabled: true,
      color: preset.fill,
      borderColor: preset.border,
      opacity: 1,
      borderWidth: clamp(style.fontSize * 0.025, 3, 24),
    },
  };
}

/**
 * The box and callout switched on as a frame. A style whose callout already has a frame only gets
 * its box enabled; one without gets the cream colours, rounded corners and room around the text,
 * a tail sized to the font, and a frame that follows the text.
 */
export function enableCalloutFrame<S extends FrameStyle>(style: S): S {
  const current = style.callout;
  const framed = Boolean(current.frame);
  const size = style.fontSize;
  let next: S;
  if (framed) next = { ...style, backgroundBox: { ...style.backgroundBox, enabled: true } };
  else {
    const painted = applyFramePreset(style, CREAM);
    const box: TextBackgroundBox = painted.backgroundBox;
    next = {
      ...painted,
      backgroundBox: {
        ...box,
        borderRadius: Math.round(size * 0.4),
        paddingX: Math.min(120, Math.max(box.paddingX, Math.round(size * 0.28))),
        paddingY: Math.min(120, Math.max(box.paddingY, Math.round(size * 0.16))),
      },
    };
  }
  const frame: TextCalloutFrame = current.frame ?? {
    version: 1,
    cornerRadius: Math.round(size * 0.4),
    roughness: 1,
    fit: 'text',
    width: 640,
    height: 180,
  };
  const callout: TextCallout = {
    ...normalizeTextCallout({}),
    ...current,
    enabled: true,
    ...(framed ? {} : { width: Math.min(160, Math.max(34, size * 0.5)), height: Math.min(120, Math.max(24, size * 0.35)) }),
    frame,
  };
  return { ...next, callout };
}

/** The frame switched on with the chosen shape. */
export function chooseFrameShape<S extends FrameStyle>(style: S, shape: CalloutShape): S {
  const framed = enableCalloutFrame(style);
  return { ...framed, callout: { ...framed.callout, shape } };
}

/** The frame switched off: box and callout disabled, the frame kept for the next time. */
export function disableCalloutFrame<S extends FrameStyle>(style: S): S {
  return { ...style, backgroundBox: { ...style.backgroundBox, enabled: false }, callout: { ...style.callout, enabled: false } };
}

/** Whether a shape shows as the chosen one: only while box and callout are on. */
export function isShapeChosen(style: FrameStyle, shape: CalloutShape): boolean {
  return style.backgroundBox.enabled && style.callout.enabled && style.callout.shape === shape;
}

/** A callout enabled on a box without a style to size it from: a frame that follows the text. */
export function enableBareCallout(callout: TextCallout, shape?: CalloutShape): TextCallout {
  const frame = shape === undefined ? callout.frame : (callout.frame ?? normalizeCalloutFrame({ fit: 'text', width: 640, height: 180 }));
  return { ...callout, enabled: true, ...(shape ? { shape } : {}), ...(frame ? { frame } : {}) };
}

export interface TailLabels {
  readonly direction: string;
  readonly position: string;
  readonly width: string;
  readonly height: string;
}

const TAIL_LABELS: { readonly [S in CalloutShape]?: TailLabels } = {
  speech: { direction: '尾巴方向', position: '尾巴位置', width: '尾巴寬度', height: '尾巴長度' },
  thought: { direction: '氣泡方向', position: '氣泡位置', width: '氣泡大小', height: '氣泡距離' },
  label: { direction: '尖角方向', position: '尖角位置', width: '尖角寬度', height: '尖角長度' },
};

/** The tail control labels of a shape; none for shapes without a tail. */
export function tailLabels(shape: CalloutShape): TailLabels | undefined {
  return TAIL_LABELS[shape];
}

/** The frame's corner radius as the radius control shows it. */
export function frameRadius(style: FrameStyle): number {
  return style.callout.frame?.cornerRadius ?? Math.max(style.backgroundBox.borderRadius, 64);
}

/** Shapes whose corners the radius control rounds when framed. */
export function shapeTakesRadius(shape: CalloutShape): boolean {
  return shape === 'round' || shape === 'speech' || shape === 'label';
}

const PREVIEW_BOX: TextBackgroundBox = {
  enabled: true,
  color: CREAM.fill,
  opacity: 1,
  borderRadius: 12,
  paddingX: 10,
  paddingY: 9,
  widthMode: 'auto',
  heightMode: 'auto',
  offsetX: 0,
  offsetY: 0,
  borderColor: CREAM.border,
  borderWidth: 2.5,
};

const PREVIEW_SCALE = 0.65;

/** The drawn preview of a shape: a 120 × 48 cream frame with a bottom tail at 72 %, at 0.65 scale. */
export function shapePreviewMarkup(shape: CalloutShape): string {
  const callout: TextCallout = {
    enabled: true,
    frame: { version: 1, cornerRadius: 12, fit: 'manual', width: 120, height: 48 },
    shape,
    direction: 'bottom',
    position: 72,
    width: 18,
    height: 15,
  };
  const frame = CalloutFrame(callout, PREVIEW_BOX, { width: 120, height: 48 }, PREVIEW_SCALE);
  return frame ? toMarkup(frame) : '';
}

export const PREVIEW_SIZE = { width: 120 * PREVIEW_SCALE, height: 48 * PREVIEW_SCALE, contentWidth: 100 * PREVIEW_SCALE, contentHeight: 30 * PREVIEW_SCALE };

export { CALLOUT_SHAPES };
