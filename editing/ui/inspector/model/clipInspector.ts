// What the clip inspector edits: the clip frame its controls act on, the transform controls, the motion
// tools (current point, slow push-in, clearing, easing), the curve graph's lines and the transform patch
// applied to several selected clips. Each operation returns a whole new clip; nothing here keeps state.
import { isStickerAsset, type Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipPlacedFrames } from '../../../../project/ui/model/clipTiming.ts';
import type { ClipTransform, EasingName, MotionKeyframe, TransformProperty } from '../../../../project/ui/model/clipTransform.ts';
import { baseTransform, motionProperties, propertyKeyframes, propertyValueAt, withMotion } from '../../../../project/ui/model/keyframes.ts';

/** One keyframe-aware range control of the transform section. */
export interface TransformControl {
  readonly property: TransformProperty;
  readonly label: string;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly reset: number;
}

export const TRANSFORM_CONTROLS: readonly TransformControl[] = [
  { property: 'scale', label: '縮放', min: 0.25, max: 10, step: 0.01, reset: 1 },
  { property: 'xPercent', label: '水平位置', min: -150, max: 150, step: 0.1, reset: 0 },
  { property: 'yPercent', label: '垂直位置', min: -150, max: 150, step: 0.1, reset: 0 },
  { property: 'rotation', label: '旋轉', min: -180, max: 180, step: 1, reset: 0 },
  { property: 'opacity', label: '透明度', min: 0, max: 1, step: 0.01, reset: 1 },
  { property: 'stretchX', label: '寬度', min: 0.1, max: 3, step: 0.01, reset: 1 },
  { property: 'stretchY', label: '高度', min: 0.1, max: 3, step: 0.01, reset: 1 },
];

export interface EasingChoice {
  readonly value: EasingName;
  readonly label: string;
  readonly hint: string;
  readonly icon: string;
}

export const EASING_CHOICES: readonly EasingChoice[] = [
  { value: 'linear', label: '線性', hint: '等速，機械感', icon: 'M2 18 L18 2' },
  { value: 'ease_in', label: '緩入', hint: '一開始慢、越來越快', icon: 'M2 18 Q14 18 18 2' },
  { value: 'ease_out', label: '緩出', hint: '一開始快、慢慢停下（最自然）', icon: 'M2 18 Q6 2 18 2' },
  { value: 'ease_in_out', label: '緩入緩出', hint: '慢慢開始、慢慢停下', icon: 'M2 18 C10 18 10 2 18 2' },
  { value: 'hold', label: '定格', hint: '不漸變，到下一點直接跳過去', icon: 'M2 18 L18 18 L18 2' },
];

/** The graph's legend label and line colour of each property, in `motionProperties` order. */
export const CURVE_LEGEND: { readonly [P in TransformProperty]: { readonly label: string; readonly colour: string } } = {
  scale: { label: '縮放', colour: '#f2b84b' },
  xPercent: { label: '左右', colour: '#ff7a7a' },
  yPercent: { label: '上下', colour: '#6fe0bf' },
  rotation: { label: '旋轉', colour: '#9f8bff' },
  opacity: { label: '透明度', colour: '#7ab8ff' },
  stretchX: { label: '寬度', colour: '#c79bff' },
  stretchY: { label: '高度', colour: '#9be07a' },
};

/** The clip frame the transform controls act on: the playhead's offset, held inside the clip. */
export function currentClipFrame(clip: Clip, playheadFrame: number): number {
  const length = clipPlacedFrames(clip);
  const offset = Math.round(playheadFrame - clip.timelineStartFrame);
  return Math.min(length - 1, Math.max(0, Number.isFinite(offset) ? offset : 0));
}

/** A control's shown value: 4 decimals for fine steps, else 2. */
export function shownControlValue(value: number, step: number): number {
  const places = step < 1 ? 4 : 2;
  const factor = 10 ** places;
  return Math.round(value * factor) / factor;
}

function fiveValues(clip: Clip): ClipTransform {
  const base = baseTransform(clip);
  return { scale: base.scale, xPercent: base.xPercent, yPercent: base.yPercent, rotation: base.rotation, opacity: base.opacity };
}

function withoutTransform(keyframe: MotionKeyframe): MotionKeyframe {
  const { transform: _transform, ...rest } = keyframe;
  return rest as MotionKeyframe;
}

/** "＋ 加目前點": the static transform's five values as a keyframe on the frame, replacing the transform there. */
export function addCurrentPoint(clip: Clip, frame: number, now: number = Date.now()): Clip {
  const motion = (clip.motion ?? []).map((keyframe) => (keyframe.frameOffset === frame ? withoutTransform(keyframe) : keyframe));
  const point: MotionKeyframe = { id: `${clip.id}_hyperframe_${frame}_${now}`, frameOffset: frame, easing: 'ease_in_out', transform: fiveValues(clip), note: '目前設定' };
  return withMotion(clip, [...motion, point]);
}

/**
 * "加入慢推近": a slow push-in over the whole clip. Keyframe offsets count timeline frames, so the end
 * point sits at the clip's timeline length (a clip at speed 2 ends its push-in at its own end).
 */
export function addSlowPushIn(clip: Clip): Clip {
  const start = fiveValues(clip);
  const end: ClipTransform = {
    ...start,
    scale: Math.min(3, Math.round((start.scale + 0.12) * 100) / 100),
    yPercent: Math.max(-100, start.yPercent - 4),
  };
  const endFrame = Math.max(1, clipPlacedFrames(clip));
  return withMotion(clip, [
    { id: `${clip.id}_hyperframe_start`, frameOffset: 0, easing: 'ease_in_out', transform: start, note: '起點' },
    { id: `${clip.id}_hyperframe_end`, frameOffset: endFrame, easing: 'ease_in_out', transform: end, note: '慢慢推近' },
  ]);
}

/** "清除動作": every motion keyframe goes, audio points included. */
export function clearMotion(clip: Clip): Clip {
  return withMotion(clip, []);
}

export function deleteKeyframe(clip: Clip, id: string): Clip {
  return withMotion(
    clip,
    (clip.motion ?? []).filter((keyframe) => keyframe.id !== id),
  );
}

export function setKeyframeEasing(clip: Clip, id: string, easing: EasingName): Clip {
  return withMotion(
    clip,
    (clip.motion ?? []).map((keyframe) => (keyframe.id === id ? { ...keyframe, easing } : keyframe)),
  );
}

/** "重設": the five defaults as the static transform, no stretch, and no transform in any keyframe. */
export function resetTransform(clip: Clip): Clip {
  const reset = withMotion(clip, (clip.motion ?? []).map(withoutTransform));
  return { ...reset, transform: { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 } };
}

function summaryNumber(value: number): string {
  return Number.isInteger(value) ? String(value) : value.toFixed(2);
}

/** The keyframe list's one-line reading of a keyframe's transform. */
export function transformSummary(keyframe: MotionKeyframe): string {
  const transform = keyframe.transform;
  if (!transform) return 'no transform';
  const parts: string[] = [];
  if (typeof transform.scale === 'number') parts.push(`scale ${summaryNumber(transform.scale)}`);
  if (typeof transform.xPercent === 'number') parts.push(`x ${summaryNumber(transform.xPercent)}%`);
  if (typeof transform.yPercent === 'number') parts.push(`y ${summaryNumber(transform.yPercent)}%`);
  if (typeof transform.rotation === 'number') parts.push(`rotate ${summaryNumber(transform.rotation)} deg`);
  if (typeof transform.opacity === 'number') parts.push(`opacity ${summaryNumber(transform.opacity)}`);
  return parts.length > 0 ? parts.join(' / ') : 'transform';
}

/** One property's line in the curve graph, in the graph's 240 × 72 units. */
export interface MotionCurve {
  readonly property: TransformProperty;
  readonly flat: boolean;
  readonly points: readonly { readonly x: number; readonly y: number }[];
  readonly dots: readonly { readonly x: number; readonly y: number }[];
}

const CURVE_SAMPLES = 80;

/** The lines of every property that has keyframes, each normalised between its own extremes. */
export function motionCurves(clip: Clip, length: number): readonly MotionCurve[] {
  const span = Math.max(1, length);
  const curves: MotionCurve[] = [];
  for (const property of motionProperties) {
    const keyframes = propertyKeyframes(clip, property);
    if (keyframes.length === 0) continue;
    const values = Array.from({ length: CURVE_SAMPLES + 1 }, (_, i) => propertyValueAt(clip, property, (i / CURVE_SAMPLES) * span));
    const low = Math.min(...values);
    const range = Math.max(...values) - low;
    const flat = range < 0.000001;
    const heights = values.map((value) => (flat ? 0.5 : (value - low) / range));
    const at = (t: number, v: number) => ({ x: 4 + t * 232, y: 66 - v * 60 });
    const points = heights.map((v, i) => at(i / CURVE_SAMPLES, v));
    const dots = keyframes.map((keyframe) => {
      const t = Math.min(1, Math.max(0, keyframe.frameOffset / span));
      return at(t, heights[Math.round(t * CURVE_SAMPLES)]);
    });
    curves.push({ property, flat, points, dots });
  }
  return curves;
}

/** Where a keyframe or the playhead sits along a lane or the graph, 0..1 of the clip. */
export function laneFraction(frame: number, length: number): number {
  return Math.min(1, Math.max(0, frame / Math.max(1, length)));
}

/**
 * One transform patch over several clips: each listed clip keeps its values (stretch factors included)
 * with the patch's entries written over them; keyframes are left alone.
 */
export function applyTransformToClips(clips: readonly Clip[], clipIds: readonly string[], patch: Partial<ClipTransform>): readonly Clip[] {
  const ids = new Set(clipIds);
  return clips.map((clip) => (ids.has(clip.id) ? { ...clip, transform: { ...baseTransform(clip), ...patch } } : clip));
}

/** The clip the inspector shows: the selected one, else the one under the playhead (top track first). */
export function inspectedClip(
  document: { readonly clips: readonly Clip[]; readonly tracks: readonly { readonly id: string }[] },
  selectedClipId: string,
  playheadFrame: number,
): { readonly clip: Clip; readonly playheadTarget: boolean } | undefined {
  const selected = document.clips.find((clip) => clip.id === selectedClipId);
  if (selected) return { clip: selected, playheadTarget: false };
  const order = new Map(document.tracks.map((track, index) => [track.id, index]));
  const under = document.clips
    .filter((clip) => clip.timelineStartFrame <= playheadFrame && playheadFrame < clip.timelineStartFrame + clipPlacedFrames(clip))
    .sort((a, b) => (order.get(a.trackId) ?? Infinity) - (order.get(b.trackId) ?? Infinity));
  return under[0] ? { clip: under[0], playheadTarget: true } : undefined;
}

/**
 * Whether the clip gets the section stack: a picture (video, image or generated, not text) on a picture
 * track. Titles and captions are designed elsewhere; sound clips have their own section.
 */
export function isSectionStackClip(
  document: { readonly assets: readonly Asset[]; readonly tracks: readonly { readonly id: string; readonly type: string }[] },
  clip: Clip,
): boolean {
  if (typeof clip.text === 'string' || clip.textStyle !== undefined) return false;
  const asset = document.assets.find((candidate) => candidate.id === clip.assetId);
  const track = document.tracks.find((candidate) => candidate.id === clip.trackId);
  if (!asset || track?.type === 'audio') return false;
  if (asset.type === 'generated' && asset.generatedKind === 'text') return false;
  return asset.type === 'video' || asset.type === 'image' || asset.type === 'generated';
}

function typedFrame(text: string): number | undefined {
  const value = Number(text);
  return text.trim() !== '' && Number.isFinite(value) ? Math.round(value) : undefined;
}

/** A typed in point: 0..out − 1; anything that is not a number becomes 0. */
export function sourceInValue(clip: Clip, text: string): number {
  return Math.min(clip.sourceOutFrame - 1, Math.max(0, typedFrame(text) ?? 0));
}

/** A typed out point: in + 1..the asset's length (no upper bound without one); not a number gives the minimum. */
export function sourceOutValue(clip: Clip, assetFrames: number | undefined, text: string): number {
  const lowest = clip.sourceInFrame + 1;
  const typed = Math.max(lowest, typedFrame(text) ?? lowest);
  return typeof assetFrames === 'number' && Number.isFinite(assetFrames) && assetFrames >= lowest ? Math.min(assetFrames, typed) : typed;
}

/** The kind a clip's pinned sections are kept under. */
export type PinKind = 'sticker' | 'video' | 'image' | 'generated';

export const PINNED_SECTIONS_KEY = 'korvel.inspectorPinnedSections.v1';

const DEFAULT_PINS: { readonly [K in PinKind]: readonly string[] } = { video: ['embedded-audio'], image: [], generated: [], sticker: [] };

export function pinKindOf(asset: Asset | undefined): PinKind {
  if (asset && isStickerAsset(asset)) return 'sticker';
  return asset?.type === 'image' || asset?.type === 'generated' ? asset.type : 'video';
}

function storedPins(storage: Pick<Storage, 'getItem'> | undefined): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(PINNED_SECTIONS_KEY) ?? 'null');
    return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** The kind's pinned section ids; the defaults when storage holds no list for it or cannot be read. */
export function readPinnedSections(storage: Pick<Storage, 'getItem'> | undefined, kind: PinKind): readonly string[] {
  const list = storedPins(storage)[kind];
  return Array.isArray(list) ? list.filter((entry): entry is string => typeof entry === 'string') : DEFAULT_PINS[kind];
}

/** Stores the kind's pins beside the other kinds'; a storage that refuses is ignored. */
export function writePinnedSections(storage: Pick<Storage, 'getItem' | 'setItem'> | undefined, kind: PinKind, pins: readonly string[]): void {
  try {
    storage?.setItem(PINNED_SECTIONS_KEY, JSON.stringify({ ...storedPins(storage), [kind]: pins }));
  } catch {
    // A full or blocked storage keeps the pins for this session only.
  }
}

/** The blend-mode control's texts in one language. */
export interface BlendModeTexts {
  readonly label: string;
  readonly tooltip: string;
  readonly modes: { readonly [mode: string]: string };
  readonly groups: readonly { readonly label: string; readonly modes: readonly string[] }[];
}

const BLEND_TEXTS: { readonly zh: BlendModeTexts; readonly en: BlendModeTexts } = {
  zh: {
    label: '混合模式',
    tooltip: '這個片段跟下面軌道的畫面怎麼混在一起。',
    modes: {
      normal: '正常',
      screen: '濾色（黑的變透明，適合光效）',
      add: '相加（更亮的光效）',
      lighten: '變亮',
      multiply: '色彩增值（白的變透明）',
      darken: '變暗',
      overlay: '覆蓋',
      hardLight: '實光',
      difference: '差異化',
    },
    groups: [
      { label: '變亮', modes: ['screen', 'add', 'lighten'] },
      { label: '變暗', modes: ['multiply', 'darken'] },
      { label: '對比', modes: ['overlay', 'hardLight'] },
      { label: '其他', modes: ['difference'] },
    ],
  },
  en: {
    label: 'Blend mode',
    tooltip: 'How this clip mixes with the video on the tracks below it.',
    modes: {
      normal: 'Normal',
      screen: 'Screen',
      add: 'Add',
      lighten: 'Lighten',
      multiply: 'Multiply',
      darken: 'Darken',
      overlay: 'Overlay',
      hardLight: 'Hard Light',
      difference: 'Difference',
    },
    groups: [
      { label: 'Lighten', modes: ['screen', 'add', 'lighten'] },
      { label: 'Darken', modes: ['multiply', 'darken'] },
      { label: 'Contrast', modes: ['overlay', 'hardLight'] },
      { label: 'Other', modes: ['difference'] },
    ],
  },
};

/** Traditional Chinese when a Chinese entry of the language list names Hant, TW, HK or MO; else English. */
export function blendModeTexts(languages: readonly string[]): BlendModeTexts {
  const traditional = languages.some((language) => /^zh(?:[-_]|$)/i.test(language) && /[-_](?:hant|tw|hk|mo)(?![a-z])/i.test(language));
  return traditional ? BLEND_TEXTS.zh : BLEND_TEXTS.en;
}
