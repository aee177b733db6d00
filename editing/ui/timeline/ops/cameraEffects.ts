// Camera effects written as motion keyframes (a punch-in, a shake, a tilt …), the scale that makes a
// picture fill the canvas, and the picture clip such effects act on at a frame.
import type { CanvasSize } from '../../../../project/ui/model/canvas.ts';
import type { EasingName, MotionKeyframe, PartialTransform } from '../../../../project/ui/model/clipTransform.ts';
import { randomBase36 } from '../../../../project/ui/model/ids.ts';
import { isFiniteNumber } from '../../../../project/ui/model/records.ts';
import { propertyValueAt } from '../../../../project/ui/model/keyframes.ts';
import { clipEnd, hasText } from './common.ts';
import type { Clip, TimelineProject } from './types.ts';

export type CameraEffectType = 'zoomPunch' | 'doubleZoom' | 'shake' | 'beatBounce' | 'tiltPunch';

/** One sample at a frame counted at 30 fps: a scale factor and offsets added to the clip's own motion. */
export interface CameraSample {
  readonly frame30: number;
  readonly easing: EasingName;
  readonly scale?: number;
  readonly dx?: number;
  readonly dy?: number;
  readonly rotation?: number;
}

export interface CameraEffect {
  readonly type: CameraEffectType;
  readonly label: string;
  readonly icon: string;
  readonly hint: string;
  readonly samples: readonly CameraSample[];
}

const shake = (frame30: number, scale: number, dx: number, dy: number, easing: EasingName = 'linear'): CameraSample => ({ frame30, easing, scale, dx, dy });

export const cameraEffects: readonly CameraEffect[] = [
  {
    type: 'zoomPunch',
    label: '震驚放大',
    icon: '🔍',
    hint: '瞬間推近主體再退回',
    samples: [
      { frame30: 0, easing: 'ease_out', scale: 1 },
      { frame30: 3, easing: 'linear', scale: 1.25 },
      { frame30: 15, easing: 'ease_in_out', scale: 1.27 },
      { frame30: 24, easing: 'linear', scale: 1 },
    ],
  },
  {
    type: 'doubleZoom',
    label: '二段放大',
    icon: '🎯',
    hint: '綜藝式兩段推近',
    samples: [
      { frame30: 0, easing: 'ease_out', scale: 1 },
      { frame30: 2, easing: 'hold', scale: 1.15 },
      { frame30: 8, easing: 'ease_out', scale: 1.15 },
      { frame30: 10, easing: 'hold', scale: 1.35 },
      { frame30: 24, easing: 'ease_in_out', scale: 1.35 },
      { frame30: 30, easing: 'linear', scale: 1 },
    ],
  },
  {
    type: 'shake',
    label: '鏡頭抖動',
    icon: '📳',
    hint: '震動 / 生氣 / 爆炸感',
    samples: [
      shake(0, 1, 0, 0),
      shake(2, 1.08, 1.6, -1),
      shake(4, 1.08, -1.6, 1.2),
      shake(6, 1.08, 1.2, 0.8),
      shake(8, 1.08, -1.2, -0.8),
      shake(10, 1.08, 0.8, -0.5),
      shake(12, 1.08, -0.6, 0.4),
      shake(14, 1.08, 0, 0, 'ease_in_out'),
      shake(18, 1, 0, 0),
    ],
  },
  {
    type: 'beatBounce',
    label: '節奏彈跳',
    icon: '🥁',
    hint: '跟著重拍彈兩下',
    samples: [
      { frame30: 0, easing: 'ease_out', scale: 1 },
      { frame30: 3, easing: 'ease_in', scale: 1.08 },
      { frame30: 7, easing: 'ease_out', scale: 1 },
      { frame30: 10, easing: 'ease_in', scale: 1.06 },
      { frame30: 15, easing: 'linear', scale: 1 },
    ],
  },
  {
    type: 'tiltPunch',
    label: '傾斜衝擊',
    icon: '📐',
    hint: '放大加歪斜，戲劇化',
    samples: [
      { frame30: 0, easing: 'ease_out', scale: 1, rotation: 0 },
      { frame30: 4, easing: 'linear', scale: 1.15, rotation: -4 },
      { frame30: 18, easing: 'ease_in_out', scale: 1.15, rotation: -4 },
      { frame30: 24, easing: 'linear', scale: 1, rotation: 0 },
    ],
  },
];

type CameraProperty = 'scale' | 'xPercent' | 'yPercent' | 'rotation';

const PROPERTY_RULES: readonly { readonly property: CameraProperty; readonly sample: keyof CameraSample; readonly min: number; readonly max: number }[] = [
  { property: 'scale', sample: 'scale', min: 0.25, max: 10 },
  { property: 'xPercent', sample: 'dx', min: -100, max: 100 },
  { property: 'yPercent', sample: 'dy', min: -100, max: 100 },
  { property: 'rotation', sample: 'rotation', min: -180, max: 180 },
];

const round4 = (value: number) => Math.round(value * 10000) / 10000;

export type CameraEffectResult = { readonly ok: true; readonly clip: Clip } | { readonly ok: false; readonly error: string };

/**
 * Writes the effect's samples as motion keyframes from `startFrame` (moved back so the effect fits the
 * clip). Each sample rides on the clip's own motion, taken as a straight line between its values at
 * the effect's start and end; keyframes inside that stretch lose the properties the effect sets.
 */
export function applyCameraEffect(clip: Clip, type: string, startFrame: number, fps: number = 30, random: () => number = Math.random): CameraEffectResult {
  const effect = cameraEffects.find((entry) => entry.type === type);
  if (!effect) return { ok: false, error: `不支援的鏡頭效果：${type}` };
  const rate = isFiniteNumber(fps) && fps > 0 ? fps : 30;
  const frameAt = (frame30: number) => Math.round((frame30 * rate) / 30);
  const length = frameAt(effect.samples[effect.samples.length - 1].frame30);
  const placed = clip.timelineDurationFrames;
  const clipLength = Math.max(1, Math.round(isFiniteNumber(placed) ? placed : clip.sourceOutFrame - clip.sourceInFrame));
  if (length >= clipLength) return { ok: false, error: `「${effect.label}」需要至少 ${length + 1} 格，這個 clip 太短。` };
  const start = Math.min(clipLength - 1 - length, Math.max(0, Math.round(isFiniteNumber(startFrame) ? startFrame : 0)));
  const end = start + length;
  const rules = PROPERTY_RULES.filter((rule) => effect.samples.some((sample) => sample[rule.sample] !== undefined));
  const ends = new Map(rules.map((rule) => [rule.property, [propertyValueAt(clip, rule.property, start), propertyValueAt(clip, rule.property, end)]]));

  const motion: MotionKeyframe[] = [];
  for (const keyframe of clip.motion ?? []) {
    if (keyframe.frameOffset < start || keyframe.frameOffset > end || !keyframe.transform) {
      motion.push(keyframe);
      continue;
    }
    const transform: Record<string, number | undefined> = { ...keyframe.transform };
    for (const rule of rules) delete transform[rule.property];
    const { transform: _old, ...rest } = keyframe;
    const kept: MotionKeyframe = Object.keys(transform).length > 0 ? { ...rest, transform: transform as PartialTransform } : (rest as MotionKeyframe);
    if (kept.transform !== undefined || kept.textStyle !== undefined || kept.audio !== undefined) motion.push(kept);
  }

  for (const sample of effect.samples) {
    const at = start + frameAt(sample.frame30);
    const progress = length === 0 ? 0 : (at - start) / length;
    const values: Record<string, number> = {};
    for (const rule of rules) {
      const [from, to] = ends.get(rule.property) as number[];
      const base = from + (to - from) * progress;
      const offset = sample[rule.sample] as number | undefined;
      const value = rule.property === 'scale' ? base * (offset ?? 1) : base + (offset ?? 0);
      values[rule.property] = round4(Math.min(rule.max, Math.max(rule.min, value)));
    }
    const existing = motion.findIndex((keyframe) => keyframe.frameOffset === at);
    if (existing >= 0) {
      const keyframe = motion[existing];
      motion[existing] = { ...keyframe, easing: sample.easing, transform: { ...keyframe.transform, ...values } };
    } else {
      motion.push({
        id: `camera_${effect.type}_${at}_${randomBase36(5, random)}`,
        frameOffset: at,
        easing: sample.easing,
        transform: values as PartialTransform,
        note: effect.label,
      });
    }
  }
  motion.sort((a, b) => a.frameOffset - b.frameOffset);
  return { ok: true, clip: { ...clip, motion } };
}

/** max(1, asset ratio ÷ canvas ratio, canvas ratio ÷ asset ratio) rounded up to two decimals, 0.25..10; 1 for an unknown size. */
export function fillScaleForAsset(width: unknown, height: unknown, canvas: CanvasSize): number {
  if (!isFiniteNumber(width) || !isFiniteNumber(height) || width <= 0 || height <= 0 || !(canvas.width > 0 && canvas.height > 0)) return 1;
  const assetRatio = width / height;
  const canvasRatio = canvas.width / canvas.height;
  const scale = Math.max(1, assetRatio / canvasRatio, canvasRatio / assetRatio);
  // The small allowance keeps a ratio that is 1 up to float noise from rounding up to 1.01.
  const roundedUp = Math.ceil(scale * 100 - 1e-9) / 100;
  return Math.min(10, Math.max(0.25, roundedUp));
}

/**
 * The picture clip a camera effect acts on at a frame: a clip without text of a video or image asset,
 * covering the frame on an unlocked track that is not a sound track; the one on v1 first, then by the
 * track list.
 */
export function visualClipAtFrame(project: TimelineProject, frame: number): Clip | undefined {
  const usable = project.tracks.filter((track) => track.locked !== true && track.type !== 'audio').map((track) => track.id);
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const candidates = project.clips.filter((clip) => {
    const kind = assets.get(clip.assetId)?.type;
    return usable.includes(clip.trackId) && !hasText(clip) && (kind === 'video' || kind === 'image') && clip.timelineStartFrame <= frame && frame < clipEnd(clip);
  });
  const rank = (clip: Clip) => (clip.trackId === 'v1' ? -1 : usable.indexOf(clip.trackId));
  return candidates.sort((a, b) => rank(a) - rank(b))[0];
}
