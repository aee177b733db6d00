// Speed ramps: a speed that changes along a clip, baked into a run of constant-speed slices of its
// source range (with its linked partners cut the same way); later clips move by the change in length.
// Also the hand-drawn speed curve, its presets and the menu's quick ramps.
import { clipPlacedFrames, clipEndFrame, normalizeClipSpeed } from '../../../../project/ui/model/clipTiming.ts';
import { omitKeys } from '../../../../project/ui/model/records.ts';
import type { Clip } from './types.ts';

export const MIN_RAMP_SPEED = 0.25;
export const MAX_RAMP_SPEED = 4;

export interface SpeedCurvePoint {
  readonly at: number;
  readonly speed: number;
}

export interface SpeedCurve {
  readonly points: readonly SpeedCurvePoint[];
  readonly smooth: boolean;
}

export interface SpeedRampResult {
  readonly ok: boolean;
  readonly reason?: string;
  readonly clips: readonly Clip[];
  readonly deltaFrames: number;
  readonly segmentCount: number;
}

export interface SpeedRampOptions {
  readonly slices?: number;
  readonly muteChangedAudio?: boolean;
}

const clampSpeed = (speed: number) => Math.min(MAX_RAMP_SPEED, Math.max(MIN_RAMP_SPEED, Number.isFinite(speed) ? speed : 1));
const clamp01 = (value: number) => Math.min(1, Math.max(0, value));
const smoothstep = (x: number) => {
  const t = clamp01(x);
  return t * t * (3 - 2 * t);
};

export const CURVE_PRESETS: readonly { readonly id: string; readonly label: string; readonly points: readonly SpeedCurvePoint[] }[] = [
  { id: 'flat', label: '平的（重來）', points: pts([0, 1], [1, 1]) },
  { id: 'slowmo_middle', label: '中段慢動作', points: pts([0, 1], [0.35, 1], [0.5, 0.3], [0.65, 1], [1, 1]) },
  { id: 'bullet', label: '子彈時間', points: pts([0, 3], [0.4, 3], [0.5, 0.25], [0.6, 3], [1, 3]) },
  { id: 'speed_up', label: '越來越快', points: pts([0, 1], [1, 3]) },
  { id: 'slow_down', label: '越來越慢', points: pts([0, 1], [1, 0.3]) },
  { id: 'fast_in_slow_out', label: '快進慢出', points: pts([0, 3], [1, 1]) },
  { id: 'montage', label: '快慢快慢（踩點）', points: pts([0, 2.5], [0.25, 0.5], [0.5, 2.5], [0.75, 0.5], [1, 2.5]) },
  { id: 'jump', label: '中間快轉', points: pts([0, 1], [0.2, 1], [0.3, 4], [0.7, 4], [0.8, 1], [1, 1]) },
];

function pts(...pairs: readonly (readonly [number, number])[]): readonly SpeedCurvePoint[] {
  return pairs.map(([at, speed]) => ({ at, speed }));
}

/** The context menu's ready ramps: a speed for each position 0..1 along the clip. */
export const QUICK_RAMPS: readonly { readonly id: string; readonly label: string; readonly hint: string; readonly speedAt: (t: number) => number }[] = [
  {
    id: 'slowmo_middle',
    label: '中段慢動作',
    hint: '正常 → 中間慢下來（0.3x）→ 回到正常。跳躍、轉身、精彩瞬間',
    speedAt: (t) => 1 - 0.7 * (1 - smoothstep((Math.abs(t - 0.5) - 0.08) / 0.27)),
  },
  { id: 'slow_down', label: '越來越慢', hint: '從正常慢慢變成 0.3x，停在最後的畫面', speedAt: (t) => 1 - 0.7 * smoothstep(t) },
  { id: 'speed_up', label: '越來越快', hint: '從正常慢慢加速到 3x，接下一段很有衝勁', speedAt: (t) => 1 + 2 * smoothstep(t) },
  { id: 'fast_in_slow_out', label: '快進慢出', hint: '一開始 3x 衝進來，最後慢回正常速度', speedAt: (t) => 3 - 2 * smoothstep(t) },
];

/** Any input as a curve: finite points, clamped, sorted, at least two, the ends at 0 and 1. */
export function normalizeSpeedCurve(input: unknown): SpeedCurve {
  const record = input !== null && typeof input === 'object' ? (input as { points?: unknown; smooth?: unknown }) : {};
  const raw = Array.isArray(record.points) ? record.points : [];
  const points: SpeedCurvePoint[] = [];
  for (const entry of raw) {
    const at = (entry as { at?: unknown } | null)?.at;
    const speed = (entry as { speed?: unknown } | null)?.speed;
    if (typeof at !== 'number' || !Number.isFinite(at) || typeof speed !== 'number' || !Number.isFinite(speed)) continue;
    points.push({ at: clamp01(at), speed: clampSpeed(speed) });
  }
  points.sort((a, b) => a.at - b.at);
  if (points.length === 0) points.push({ at: 0, speed: 1 }, { at: 1, speed: 1 });
  if (points.length === 1) points.push({ at: 1, speed: points[0].speed });
  points[0] = { ...points[0], at: 0 };
  points[points.length - 1] = { ...points[points.length - 1], at: 1 };
  return { points, smooth: record.smooth !== false };
}

/** The curve's speed at a position: segments blend in log space, eased when the curve is smooth. */
export function speedCurveAt(curve: SpeedCurve, position: number): number {
  const { points } = curve;
  const t = clamp01(position);
  let a = 0;
  while (a < points.length - 2 && t > points[a + 1].at) a += 1;
  const start = points[a];
  const end = points[a + 1] ?? start;
  if (end.at - start.at <= 1e-9) return clampSpeed(t >= end.at ? end.speed : start.speed);
  let u = clamp01((t - start.at) / (end.at - start.at));
  if (curve.smooth) u = u * u * (3 - 2 * u);
  return clampSpeed(Math.exp(Math.log(start.speed) + (Math.log(end.speed) - Math.log(start.speed)) * u));
}

const POINT_GAP = 0.015;

/** A point at `at` (0.01..0.99) with the given speed or the curve's own; index −1 when one sits too close. */
export function addCurvePoint(curve: SpeedCurve, at: number, speed?: number): { readonly curve: SpeedCurve; readonly index: number } {
  const p = Math.min(0.99, Math.max(0.01, at));
  if (curve.points.some((point) => Math.abs(point.at - p) < POINT_GAP)) return { curve, index: -1 };
  const point = { at: p, speed: speed === undefined ? speedCurveAt(curve, p) : clampSpeed(speed) };
  const points = [...curve.points, point].sort((a, b) => a.at - b.at);
  return { curve: { ...curve, points }, index: points.indexOf(point) };
}

/** Moves point `index`: inner points stay 0.015 inside their neighbours, the ends keep 0 and 1. */
export function moveCurvePoint(curve: SpeedCurve, index: number, change: { readonly at?: number; readonly speed?: number }): SpeedCurve {
  const { points } = curve;
  const point = points[index];
  if (!point) return curve;
  const inner = index > 0 && index < points.length - 1;
  const at = inner && change.at !== undefined ? Math.min(points[index + 1].at - POINT_GAP, Math.max(points[index - 1].at + POINT_GAP, change.at)) : point.at;
  const speed = change.speed !== undefined ? clampSpeed(change.speed) : point.speed;
  return { ...curve, points: points.map((entry, i) => (i === index ? { at, speed } : entry)) };
}

/** Removes an inner point; the ends stay. */
export function removeCurvePoint(curve: SpeedCurve, index: number): SpeedCurve {
  if (index <= 0 || index >= curve.points.length - 1) return curve;
  return { ...curve, points: curve.points.filter((_, i) => i !== index) };
}

function refused(clips: readonly Clip[], reason: string): SpeedRampResult {
  return { ok: false, reason, clips, deltaFrames: 0, segmentCount: 0 };
}

const OVERLAP = '變速後片段會和其他軌道上跨過切點的片段重疊，請先移開再做速度漸變。';

interface Segment {
  start: number;
  end: number;
  speed: number;
}

/** Bakes a speed function into the clip and its linked partners. */
export function bakeSpeedRamp(
  clips: readonly Clip[],
  clipId: string,
  speedAt: (t: number) => number,
  options: SpeedRampOptions & { readonly defaultSlices: number },
): SpeedRampResult {
  const ramped = clips.find((clip) => clip.id === clipId);
  if (!ramped) return refused(clips, '找不到要變速的片段。');
  const linkGroupId = typeof ramped.linkGroupId === 'string' && ramped.linkGroupId !== '' ? ramped.linkGroupId : undefined;
  const group = linkGroupId ? clips.filter((clip) => clip.linkGroupId === linkGroupId) : [ramped];
  if (group.some((clip) => typeof clip.text === 'string')) return refused(clips, '字卡不能做速度漸變。');
  if (group.some((clip) => (clip.motion ?? []).length > 0)) return refused(clips, '這段有關鍵影格動畫，先把關鍵影格拿掉再做速度漸變。');
  const length = clipPlacedFrames(ramped);
  const mismatched = group.some(
    (clip) =>
      clip.timelineStartFrame !== ramped.timelineStartFrame ||
      clipPlacedFrames(clip) !== length ||
      clip.sourceInFrame !== ramped.sourceInFrame ||
      clip.sourceOutFrame !== ramped.sourceOutFrame,
  );
  if (mismatched) return refused(clips, '連結的畫面和聲音長度不一樣，先對齊再做速度漸變。');
  const span = ramped.sourceOutFrame - ramped.sourceInFrame;
  const requested = options.slices ?? options.defaultSlices;
  const n = Math.max(2, Math.min(requested, 48, Math.floor(span / 4)));
  if (span < 8) return refused(clips, '片段太短（至少要 8 格）。');
  const base = normalizeClipSpeed(ramped.speed);

  const segments: Segment[] = [];
  for (let i = 0; i < n; i += 1) {
    const start = ramped.sourceInFrame + Math.round((span * i) / n);
    const end = ramped.sourceInFrame + Math.round((span * (i + 1)) / n);
    const speed = clampSpeed(Math.round(speedAt((i + 0.5) / n) * base * 100) / 100);
    const previous = segments.at(-1);
    if (previous && Math.abs(previous.speed - speed) < 0.01) previous.end = end;
    else segments.push({ start, end, speed });
  }
  if (segments.length < 2) return refused(clips, '這段太短，看不出速度變化。');

  const lengths = segments.map((segment) => Math.max(1, Math.round((segment.end - segment.start) / segment.speed)));
  const deltaFrames = lengths.reduce((sum, value) => sum + value, 0) - length;
  const cut = ramped.timelineStartFrame + length;
  const mute = options.muteChangedAudio !== false;
  const groupIds = new Set(group.map((clip) => clip.id));

  const sliced = group.flatMap((member) => {
    let at = member.timelineStartFrame;
    return segments.map((segment, j) => {
      const startFrame = at;
      at += lengths[j];
      let piece: Clip = omitKeys(member, ['timelineDurationFrames', 'transition', 'transitionOut', 'speed']) as Clip;
      piece = {
        ...piece,
        id: j === 0 ? member.id : `${member.id}_ramp${j}_${segment.start}`,
        timelineStartFrame: startFrame,
        sourceInFrame: segment.start,
        sourceOutFrame: segment.end,
        label: j === 0 ? member.label : `${member.label}（${segment.speed}x）`,
        ...(Math.abs(segment.speed - 1) >= 0.001 ? { speed: segment.speed } : {}),
        ...(typeof member.linkGroupId === 'string' && member.linkGroupId !== '' ? { linkGroupId: j === 0 ? member.linkGroupId : `${member.linkGroupId}_ramp${j}` } : {}),
        ...(j === 0 && member.transition ? { transition: member.transition } : {}),
        ...(j === segments.length - 1 && member.transitionOut ? { transitionOut: member.transitionOut } : {}),
      };
      if (mute && Math.abs(segment.speed - 1) >= 0.01) {
        const audio = member.audio !== null && typeof member.audio === 'object' ? member.audio : {};
        piece = { ...piece, audio: { pan: 0, ...audio, volume: 0 } };
      }
      return piece;
    });
  });

  // A shorter clip pulls later clips back: one on another track that straddles the cut would then
  // be overlapped by a clip that starts after it.
  const moves = (clip: Clip) => !groupIds.has(clip.id) && deltaFrames !== 0 && clip.timelineStartFrame >= cut;
  const moved = clips.filter(moves).map((clip) => ({ ...clip, timelineStartFrame: Math.max(0, clip.timelineStartFrame + deltaFrames) }));
  const staying = clips.filter((clip) => !groupIds.has(clip.id) && !moves(clip));
  const occupied = [...staying, ...sliced];
  for (const clip of moved) {
    const end = clipEndFrame(clip);
    if (occupied.some((other) => other.trackId === clip.trackId && other.timelineStartFrame < end && clip.timelineStartFrame < clipEndFrame(other)))
      return refused(clips, OVERLAP);
  }

  const movedById = new Map(moved.map((clip) => [clip.id, clip]));
  const next: Clip[] = [];
  for (const clip of clips) {
    if (clip.id === ramped.id) next.push(...sliced);
    else if (!groupIds.has(clip.id)) next.push(movedById.get(clip.id) ?? clip);
  }
  return { ok: true, clips: next, deltaFrames, segmentCount: segments.length };
}

export function rampClipWithPreset(clips: readonly Clip[], clipId: string, rampId: string, options: SpeedRampOptions = {}): SpeedRampResult {
  const ramp = QUICK_RAMPS.find((entry) => entry.id === rampId);
  if (!ramp) return refused(clips, '找不到要變速的片段。');
  return bakeSpeedRamp(clips, clipId, ramp.speedAt, { ...options, defaultSlices: 10 });
}

export function rampClipWithCurve(clips: readonly Clip[], clipId: string, curve: SpeedCurve, options: SpeedRampOptions = {}): SpeedRampResult {
  const normal = normalizeSpeedCurve(curve);
  return bakeSpeedRamp(clips, clipId, (t) => speedCurveAt(normal, t), { ...options, defaultSlices: 20 });
}
