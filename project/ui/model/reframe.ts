// Reframing a clip whose shape differs from the canvas: the fit-and-fill geometry, the clip offset
// that puts a source point where the composition wants it, applying and clearing a reframe on a clip
// (hand corrections of a following reframe kept), and turning the whole project to another canvas.
// The moving crop itself is built from an analysis by the preview's reframe path.
import type { Asset } from './assets.ts';
import { canvasSizeForStyleGuide } from './canvas.ts';
import type { Clip } from './clip.ts';
import { DEFAULT_TRANSFORM, type MotionKeyframe, type PartialTransform } from './clipTransform.ts';
import { isFiniteNumber, isRecord, type JsonRecord } from './records.ts';

export type ReframeMode = 'follow' | 'blur' | 'fill';
export type ReframeSubject = 'auto' | 'person' | 'face' | 'salient' | 'point';
export type ReframeComposition = 'center' | 'left' | 'right';

export interface ReframePickPoint {
  readonly x: number;
  readonly y: number;
  readonly timeSeconds: number;
}

/** The clip key `reframe`: how the clip is fitted and, after a follow analysis, what it found. */
export interface ReframeSettings {
  readonly mode: ReframeMode;
  readonly subject?: ReframeSubject;
  readonly composition?: ReframeComposition;
  readonly smoothing?: number;
  readonly detectShotChanges?: boolean;
  readonly pickPoint?: ReframePickPoint;
  readonly canvasWidth?: number;
  readonly canvasHeight?: number;
  readonly analyzedAt?: string;
  readonly shotChangeCount?: number;
  readonly keyframeCount?: number;
}

export const reframeDefaults = { subject: 'auto', composition: 'center', smoothing: 0.6, detectShotChanges: true } as const;

export const reframeModeLabels: Readonly<Record<ReframeMode, string>> = { follow: '自動跟拍', blur: '模糊背景', fill: '放大填滿' };
export const reframeSubjectLabels: Readonly<Record<ReframeSubject, string>> = {
  auto: '自動（人 → 臉 → 畫面重點）',
  person: '只跟人（含背影）',
  face: '只跟臉',
  salient: '畫面重點',
  point: '我點選的主體',
};
export const reframeCompositionLabels: Readonly<Record<ReframeComposition, string>> = { center: '置中', left: '偏左三分之一', right: '偏右三分之一' };

export interface ReframeGeometry {
  readonly fillScale: number;
  readonly displayWidth: number;
  readonly displayHeight: number;
  readonly visibleWidth: number;
  readonly visibleHeight: number;
  readonly axis: 'x' | 'y' | 'none';
  readonly canvasWidth: number;
  readonly canvasHeight: number;
}

export interface ReframeOffset {
  readonly xPercent: number;
  readonly yPercent: number;
}

/** A built camera path: the keyframes of a following reframe and where the clip starts. */
export interface ReframePath {
  readonly geometry: ReframeGeometry;
  readonly keyframes: readonly MotionKeyframe[];
  readonly initial: ReframeOffset;
  readonly shotChangeFrames: readonly number[];
  readonly subjectCoverage: number;
}

export interface AspectPreset {
  readonly id: '16:9' | '9:16' | '1:1';
  readonly label: string;
  /** Added to the file name of an export in this shape, after an underscore. */
  readonly suffix: string;
  readonly width: number;
  readonly height: number;
}

export const aspectPresets: readonly AspectPreset[] = [
  { id: '16:9', label: '橫式 16:9', suffix: '16x9', width: 1920, height: 1080 },
  { id: '9:16', label: '直式 9:16', suffix: '9x16', width: 1080, height: 1920 },
  { id: '1:1', label: '方形 1:1', suffix: '1x1', width: 1080, height: 1080 },
];

/** The preset with this id, if any. */
export function findAspectPreset(id: unknown): AspectPreset | undefined {
  return aspectPresets.find((preset) => preset.id === id);
}

/** Every preset but the project's own aspect. */
export function otherAspectPresets(project: { readonly styleGuide: { readonly aspectRatio?: unknown } }): readonly AspectPreset[] {
  return aspectPresets.filter((preset) => preset.id !== project.styleGuide.aspectRatio);
}

/** lo when the value is not finite, else the value limited to lo..hi. */
export function clampFinite(value: number, lo: number, hi: number): number {
  return Number.isFinite(value) ? Math.min(hi, Math.max(lo, value)) : lo;
}

export function positive(value: unknown, fallback: number): number {
  return isFiniteNumber(value) && value > 0 ? value : fallback;
}

export function roundTo(value: number, decimals: number): number {
  const factor = 10 ** decimals;
  return (Math.sign(value) * Math.round(Math.abs(value) * factor)) / factor;
}

export function computeReframeGeometry(sourceWidth: unknown, sourceHeight: unknown, canvasWidth: unknown, canvasHeight: unknown): ReframeGeometry {
  const sw = positive(sourceWidth, 1920);
  const sh = positive(sourceHeight, 1080);
  const cw = positive(canvasWidth, 1080);
  const ch = positive(canvasHeight, 1920);
  const fit = Math.min(cw / sw, ch / sh);
  const fill = Math.max(cw / sw, ch / sh);
  const displayWidth = sw * fill;
  const displayHeight = sh * fill;
  const visibleWidth = Math.min(1, cw / displayWidth);
  const visibleHeight = Math.min(1, ch / displayHeight);
  const axis = visibleWidth < 0.995 ? 'x' : visibleHeight < 0.995 ? 'y' : 'none';
  return { fillScale: fill / fit, displayWidth, displayHeight, visibleWidth, visibleHeight, axis, canvasWidth: cw, canvasHeight: ch };
}

export function needsReframe(sourceWidth: unknown, sourceHeight: unknown, canvasWidth: unknown, canvasHeight: unknown): boolean {
  if (!isFiniteNumber(sourceWidth) || !isFiniteNumber(sourceHeight) || sourceWidth === 0 || sourceHeight === 0) return false;
  return computeReframeGeometry(sourceWidth, sourceHeight, canvasWidth, canvasHeight).axis !== 'none';
}

/** The clip offset that shows source point (x, y) where the composition wants it. */
export function reframeOffsetFor(geometry: ReframeGeometry, x: number, y: number, composition: ReframeComposition | undefined): ReframeOffset {
  const g = geometry;
  if (g.axis === 'x') {
    const shift = composition === 'left' ? -1 / 6 : composition === 'right' ? 1 / 6 : 0;
    const target = g.canvasWidth / 2 + shift * g.canvasWidth;
    const centre = clampFinite(x - target / g.displayWidth, 0, 1 - g.visibleWidth) + g.visibleWidth / 2;
    return { xPercent: clampFinite(((-(centre - 0.5) * g.displayWidth) / g.canvasWidth) * 100, -150, 150), yPercent: 0 };
  }
  if (g.axis === 'y') {
    const target = g.canvasHeight * 0.45;
    const centre = clampFinite(y - target / g.displayHeight, 0, 1 - g.visibleHeight) + g.visibleHeight / 2;
    return { xPercent: 0, yPercent: clampFinite(((-(centre - 0.5) * g.displayHeight) / g.canvasHeight) * 100, -150, 150) };
  }
  return { xPercent: 0, yPercent: 0 };
}

const PLACEMENT_KEYS = ['scale', 'xPercent', 'yPercent'] as const;

/** Motion without scale and offsets: emptied keyframes go, and a list left empty becomes none. */
function stripPlacement(motion: readonly MotionKeyframe[] | undefined): readonly MotionKeyframe[] | undefined {
  if (!motion) return undefined;
  const kept: MotionKeyframe[] = [];
  for (const keyframe of motion) {
    let next: Record<string, unknown> = { ...keyframe };
    if (keyframe.transform) {
      const transform: Record<string, unknown> = { ...keyframe.transform };
      for (const key of PLACEMENT_KEYS) delete transform[key];
      if (Object.keys(transform).length > 0) next.transform = transform;
      else delete next.transform;
    }
    const hasContent = next.transform !== undefined || next.textStyle !== undefined || next.matte !== undefined || next.audio !== undefined;
    if (!hasContent) continue;
    if (next.note === 'reframe' && next.transform === undefined) {
      const { note: _note, ...rest } = next;
      next = rest;
    }
    kept.push(next as MotionKeyframe);
  }
  return kept.length > 0 ? kept : undefined;
}

function withMotion(clip: Clip, motion: readonly MotionKeyframe[] | undefined): Clip {
  const { motion: _old, ...rest } = clip;
  return (motion ? { ...rest, motion } : rest) as Clip;
}

function currentReframe(clip: Clip): JsonRecord | undefined {
  return isRecord(clip.reframe) ? clip.reframe : undefined;
}

export interface ApplyReframeInput {
  readonly settings: Partial<ReframeSettings> & { readonly mode: ReframeMode };
  readonly geometry: ReframeGeometry;
  readonly path?: ReframePath;
}

export function applyReframe(clip: Clip, { settings, geometry, path }: ApplyReframeInput, now: () => Date = () => new Date()): Clip {
  const base = { ...DEFAULT_TRANSFORM, ...clip.transform };
  const stripped = stripPlacement(clip.motion);
  const record = { ...settings, canvasWidth: geometry.canvasWidth, canvasHeight: geometry.canvasHeight };
  const scale = roundTo(geometry.fillScale, 4);
  if (settings.mode === 'blur') {
    return { ...withMotion(clip, stripped), transform: { ...base, scale: 1, xPercent: 0, yPercent: 0 }, reframe: record };
  }
  if (settings.mode === 'fill' || !path) {
    return {
      ...withMotion(clip, stripped),
      transform: { ...base, scale, xPercent: 0, yPercent: 0 },
      reframe: { ...record, mode: settings.mode === 'follow' ? 'follow' : 'fill' },
    };
  }
  const axisKey = path.geometry.axis === 'y' ? 'yPercent' : 'xPercent';
  const manual: MotionKeyframe[] =
    currentReframe(clip)?.mode === 'follow'
      ? (clip.motion ?? [])
          .filter((keyframe) => isFiniteNumber(keyframe.transform?.[axisKey]) && keyframe.note !== 'reframe')
          .map((keyframe) => ({
            id: keyframe.id,
            frameOffset: keyframe.frameOffset,
            easing: keyframe.easing,
            transform: { [axisKey]: keyframe.transform![axisKey] } as PartialTransform,
            note: typeof keyframe.note === 'string' && keyframe.note !== '' ? keyframe.note : '手動修正',
          }))
      : [];
  const manualFrames = manual.map((keyframe) => keyframe.frameOffset);
  const shotFrames = new Set(path.shotChangeFrames);
  const generated =
    manual.length === 0
      ? path.keyframes
      : path.keyframes.filter(
          (keyframe) =>
            !manualFrames.includes(keyframe.frameOffset) &&
            (keyframe.easing === 'hold' || shotFrames.has(keyframe.frameOffset) || manualFrames.every((frame) => Math.abs(frame - keyframe.frameOffset) > 12)),
        );
  const motion = [...(stripped ?? []), ...generated, ...manual].map((keyframe, index) => ({ keyframe, index }));
  motion.sort((a, b) => a.keyframe.frameOffset - b.keyframe.frameOffset || a.index - b.index);
  const sorted = motion.map((entry) => entry.keyframe);
  return {
    ...withMotion(clip, sorted.length > 0 ? sorted : undefined),
    transform: { ...base, scale, xPercent: path.initial.xPercent, yPercent: path.initial.yPercent },
    reframe: { ...record, analyzedAt: now().toISOString(), shotChangeCount: path.shotChangeFrames.length, keyframeCount: path.keyframes.length },
  };
}

/** The clip without its reframe: full picture, centred, placement motion removed. */
export function clearReframe(clip: Clip): Clip {
  if (clip.reframe === undefined) return clip;
  const { reframe: _reframe, ...rest } = clip;
  const cleared = withMotion(rest as Clip, stripPlacement(clip.motion));
  return { ...cleared, transform: { ...DEFAULT_TRANSFORM, ...clip.transform, scale: 1, xPercent: 0, yPercent: 0 } };
}

interface AspectDocument {
  readonly styleGuide: JsonRecord & { readonly aspectRatio?: unknown; readonly canvasSize?: unknown; readonly presetId?: unknown };
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

/**
 * The project on a preset's canvas (an unknown id takes the first preset): titles are scaled with the
 * canvas, pictures of another shape get a centred fill (a clip already reframed for exactly this canvas
 * is kept), and pictures that now match lose their reframe.
 */
export function changeProjectAspect<D extends AspectDocument>(project: D, presetId: unknown): D {
  const preset = findAspectPreset(presetId) ?? aspectPresets[0];
  const canvas = canvasSizeForStyleGuide(project.styleGuide);
  const factor = Math.min(preset.height / Math.max(1, canvas.height), (2 * preset.width) / Math.max(1, canvas.width));
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const clips = project.clips.map((clip) => {
    if (clip.text !== undefined) {
      const size = clip.textStyle?.fontSize;
      if (!isFiniteNumber(size)) return clip;
      return { ...clip, textStyle: { ...clip.textStyle!, fontSize: Math.max(8, Math.round(size * factor)) } };
    }
    const asset = assets.get(clip.assetId);
    if (!asset || (asset.type !== 'video' && asset.type !== 'image')) return clip;
    const reframe = currentReframe(clip);
    if (reframe && reframe.canvasWidth === preset.width && reframe.canvasHeight === preset.height) return clip;
    if (needsReframe(asset.width, asset.height, preset.width, preset.height)) {
      const geometry = computeReframeGeometry(positive(asset.width, 1920), positive(asset.height, 1080), preset.width, preset.height);
      return applyReframe(clip, { settings: { mode: 'fill' }, geometry });
    }
    return reframe ? clearReframe(clip) : clip;
  });
  const { presetId: _preset, ...styleGuide } = project.styleGuide;
  return { ...project, styleGuide: { ...styleGuide, aspectRatio: preset.id, canvasSize: { width: preset.width, height: preset.height } }, clips };
}
