// Switching parts of a title on and off from the effect stack: the fill, the frame (background box)
// and the enter, hold, exit and sound parts. A hidden part is recorded in the style's
// `hiddenEffects` and its record is switched off, so showing it again restores it.
import { asRecord, isRecord, type JsonRecord } from '../../../project/ui/model/records.ts';

export type EffectKind = 'fill' | 'frame' | 'enter' | 'hold' | 'exit' | 'sound';

export const EFFECT_VISIBILITY_KEYS: Readonly<Record<EffectKind, string>> = {
  fill: 'fill',
  frame: 'backgroundBox',
  enter: 'motion:enter',
  hold: 'motion:hold',
  exit: 'motion:exit',
  sound: 'sound',
};

// Where the record of each part lives on the clip; the frame is the style's box, fill has none.
const CLIP_RECORD: Readonly<Partial<Record<EffectKind, string>>> = {
  enter: 'enterAnimation',
  hold: 'loopAnimation',
  exit: 'exitAnimation',
  sound: 'textSound',
};

export interface EffectClip {
  readonly textStyle?: unknown;
  readonly [key: string]: unknown;
}

function hiddenList(style: unknown): readonly string[] {
  const list = asRecord(style).hiddenEffects;
  return Array.isArray(list) ? list.filter((entry): entry is string => typeof entry === 'string') : [];
}

export function isEffectHidden(style: unknown, kind: EffectKind): boolean {
  return hiddenList(style).includes(EFFECT_VISIBILITY_KEYS[kind]);
}

function partRecord(clip: EffectClip, kind: EffectKind): JsonRecord | undefined {
  if (kind === 'frame') {
    const box = asRecord(clip.textStyle).backgroundBox;
    return isRecord(box) ? box : undefined;
  }
  const key = CLIP_RECORD[kind];
  const record = key ? clip[key] : undefined;
  return isRecord(record) ? record : undefined;
}

/** Whether a part is in use (shown, or hidden but kept) and whether it is shown. */
export function effectVisibility(clip: EffectClip, kind: EffectKind): { used: boolean; visible: boolean } {
  const hidden = isEffectHidden(clip.textStyle, kind);
  if (kind === 'fill') return { used: true, visible: !hidden };
  const visible = partRecord(clip, kind)?.enabled === true;
  return { used: visible || hidden, visible };
}

function withHidden(style: JsonRecord, key: string, hide: boolean): JsonRecord {
  const list = hiddenList(style).filter((entry) => entry !== key);
  if (hide) list.push(key);
  const next: Record<string, unknown> = { ...style };
  if (list.length === 0) delete next.hiddenEffects;
  else next.hiddenEffects = list;
  return next;
}

/** The clip with the part shown or hidden; a missing motion or sound record leaves the clip as it is. */
export function setEffectVisible<T extends EffectClip>(clip: T, kind: EffectKind, visible: boolean): T {
  const record = partRecord(clip, kind);
  if (!record && kind !== 'fill' && kind !== 'frame') return clip;
  let style = withHidden(asRecord(clip.textStyle), EFFECT_VISIBILITY_KEYS[kind], !visible);
  if (kind === 'frame' && record) style = { ...style, backgroundBox: { ...record, enabled: visible } };
  const next: Record<string, unknown> = { ...clip, textStyle: style };
  const key = CLIP_RECORD[kind];
  if (key && record) next[key] = { ...record, enabled: visible };
  return next as T;
}

export function toggleEffectVisible<T extends EffectClip>(clip: T, kind: EffectKind): T {
  return setEffectVisible(clip, kind, !effectVisibility(clip, kind).visible);
}

/** The clip with only the hidden mark of the part removed. */
export function unhideEffect<T extends EffectClip>(clip: T, kind: EffectKind): T {
  if (!isEffectHidden(clip.textStyle, kind)) return clip;
  return { ...clip, textStyle: withHidden(asRecord(clip.textStyle), EFFECT_VISIBILITY_KEYS[kind], false) };
}
