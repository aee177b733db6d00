// Request forms of the agent's batch commands: keyframe rows, batch moves and duplicates (which carry
// their link partners), the ranges of one ripple delete, and the snapping of batch moves to edit points.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import type { MotionKeyframe } from '../../../../project/ui/model/clipTransform.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import { isKnownTrackId, linkedClipIds } from '../../timeline/ops/queries.ts';
import type { ClipMoveRequest, FrameRange } from '../../timeline/ops/types.ts';
import { AgentCommandError } from '../agentCommand.ts';
import { numberIn } from './fieldRules.ts';
import { validateClipPatch } from '../timelineValidation.ts';

export const KEYFRAME_PROPERTIES = ['volume', 'opacity', 'rotation', 'position', 'scale'] as const;
export type KeyframeProperty = (typeof KEYFRAME_PROPERTIES)[number];

const NEUTRAL_PATCH: Readonly<Record<KeyframeProperty, Readonly<Record<string, unknown>>>> = {
  volume: { audio: { volume: 1 } },
  opacity: { transform: { opacity: 1 } },
  rotation: { transform: { rotation: 0 } },
  position: { transform: { xPercent: 0, yPercent: 0 } },
  scale: { transform: { scale: 1 } },
};

const PROPERTY_KEYS: Readonly<Record<KeyframeProperty, readonly string[]>> = {
  volume: ['volume'],
  opacity: ['opacity'],
  rotation: ['rotation'],
  position: ['xPercent', 'yPercent'],
  scale: ['scale'],
};

const EASINGS = ['linear', 'ease_in', 'ease_out', 'ease_in_out', 'hold'] as const;

interface KeyframeRow {
  readonly offset: number;
  readonly easing?: (typeof EASINGS)[number];
  readonly values: Readonly<Record<string, number>>;
}

function parseRow(row: unknown, index: number, property: KeyframeProperty, span: number): KeyframeRow {
  if (!Array.isArray(row)) throw new AgentCommandError(`keyframes[${index}] 必須是陣列。`);
  const name = `keyframes[${index}]`;
  const offset = Math.round(numberIn(row[0], `${name}.frameOffset`, 0, span));
  const last: unknown = row[row.length - 1];
  const easingName = last === 'smooth' ? 'ease_in_out' : last;
  const easing = typeof easingName === 'string' && (EASINGS as readonly string[]).includes(easingName) ? (easingName as KeyframeRow['easing']) : undefined;
  const values: Record<string, number> = {};
  if (property === 'volume') values.volume = numberIn(row[1], `${name}.volume`, 0, 2);
  else if (property === 'opacity') values.opacity = numberIn(row[1], `${name}.opacity`, 0, 1);
  else if (property === 'rotation') values.rotation = numberIn(row[1], `${name}.rotation`, -180, 180);
  else if (property === 'position') {
    values.xPercent = numberIn(row[1], `${name}.x`, -100, 100);
    values.yPercent = numberIn(row[2], `${name}.y`, -100, 100);
  } else {
    // A third element is a second scale value (an easing name there fails the number rule).
    const first = numberIn(row[1], `${name}.scale`, 0.25, 10);
    values.scale = row.length >= 3 ? (first + numberIn(row[2], `${name}.scale`, 0.25, 10)) / 2 : first;
  }
  return { offset, easing, values };
}

/** The clip with the property's keyframes replaced by the rows (an empty list clears them). */
export function setClipKeyframes(project: ProjectDocument, clip: Clip, property: KeyframeProperty, rows: unknown, stamp: number): Clip {
  if (!Array.isArray(rows)) throw new AgentCommandError('keyframes 必須是陣列。');
  const check = validateClipPatch(project, clip, NEUTRAL_PATCH[property]);
  if (!check.valid) throw new AgentCommandError(check.reason || 'keyframe property is invalid for this clip');
  const span = clip.sourceOutFrame - clip.sourceInFrame;
  const byOffset = new Map<number, KeyframeRow>();
  for (const [index, row] of rows.entries()) {
    const parsed = parseRow(row, index, property, span);
    byOffset.set(parsed.offset, parsed);
  }
  const keys = PROPERTY_KEYS[property];
  const isAudio = property === 'volume';
  // Existing keyframes lose this property's values; one left with nothing is dropped.
  let motion: MotionKeyframe[] = (clip.motion ?? []).flatMap((keyframe) => {
    const part = isAudio ? keyframe.audio : keyframe.transform;
    if (!isRecord(part)) return [keyframe];
    const rest = Object.fromEntries(Object.entries(part).filter(([key]) => !keys.includes(key)));
    const { transform: _t, audio: _a, ...base } = keyframe;
    const transform = isAudio ? keyframe.transform : rest;
    const audio = isAudio ? rest : keyframe.audio;
    const kept = {
      ...base,
      ...(isRecord(transform) && Object.keys(transform).length > 0 ? { transform } : {}),
      ...(isRecord(audio) && Object.keys(audio).length > 0 ? { audio } : {}),
    } as MotionKeyframe;
    return kept.transform === undefined && kept.audio === undefined && kept.textStyle === undefined ? [] : [kept];
  });
  [...byOffset.values()].forEach((row, order) => {
    const at = motion.findIndex((keyframe) => keyframe.frameOffset === row.offset);
    const existing = at >= 0 ? motion[at] : undefined;
    const part = isAudio ? 'audio' : 'transform';
    const merged = {
      ...(existing ?? { id: `keyframe_${clip.id}_${property}_${stamp}_${order}`, frameOffset: row.offset }),
      easing: row.easing ?? existing?.easing ?? 'ease_in_out',
      [part]: { ...(isRecord(existing?.[part]) ? (existing[part] as object) : {}), ...row.values },
    } as MotionKeyframe;
    motion = at >= 0 ? motion.map((keyframe, index) => (index === at ? merged : keyframe)) : [...motion, merged];
  });
  motion.sort((a, b) => a.frameOffset - b.frameOffset);
  const { motion: _old, ...rest } = clip;
  return (motion.length > 0 ? { ...rest, motion } : rest) as Clip;
}

interface RawMove {
  readonly clipId?: unknown;
  readonly toFrame?: unknown;
  readonly toTrackId?: unknown;
}

function expandRequests(project: ProjectDocument, raw: unknown, name: string, partnersAtZeroDelta: boolean): readonly ClipMoveRequest[] {
  const entries = (Array.isArray(raw) ? raw : []).filter(isRecord) as RawMove[];
  const listed = new Set<string>();
  const moves: ClipMoveRequest[] = [];
  for (const entry of entries) {
    const clipId = String(entry.clipId ?? '');
    if (listed.has(clipId)) throw new AgentCommandError(`${name} 重複指定 clip：${clipId}`);
    listed.add(clipId);
    if (entry.toTrackId !== undefined && !isKnownTrackId(String(entry.toTrackId))) throw new AgentCommandError(`${name} 軌道不存在：${String(entry.toTrackId)}`);
    const toFrame = typeof entry.toFrame === 'number' && Number.isFinite(entry.toFrame) ? Math.max(0, Math.round(entry.toFrame)) : undefined;
    moves.push({ clipId, ...(toFrame !== undefined ? { toFrame } : {}), ...(entry.toTrackId !== undefined ? { toTrackId: String(entry.toTrackId) } : {}) });
  }
  const partners = new Map<string, ClipMoveRequest>();
  const byId = new Map(project.clips.map((clip) => [clip.id, clip]));
  for (const move of moves) {
    const clip = byId.get(move.clipId);
    if (!clip || move.toFrame === undefined) continue;
    const delta = move.toFrame - clip.timelineStartFrame;
    if (delta === 0 && !partnersAtZeroDelta) continue;
    for (const partnerId of linkedClipIds(project, clip.id)) {
      const partner = byId.get(partnerId);
      if (!partner || partnerId === clip.id || listed.has(partnerId)) continue;
      partners.delete(partnerId);
      partners.set(partnerId, { clipId: partnerId, toFrame: Math.max(0, partner.timelineStartFrame + delta) });
    }
  }
  return [...moves, ...partners.values()];
}

/** `move_clips` requests with the link partners of each moved clip carried by the same delta. */
export function expandMoveRequests(project: ProjectDocument, moves: unknown): readonly ClipMoveRequest[] {
  return expandRequests(project, moves, 'move_clips', false);
}

/** `duplicate_clips` requests; partners are duplicated along even when the delta is 0. */
export function expandDuplicateRequests(project: ProjectDocument, requests: unknown): readonly ClipMoveRequest[] {
  return expandRequests(project, requests, 'duplicate_clips', true);
}

/** The ranges of `ripple_delete_ranges`: pairs or records, rounded, raised to 0, end after start. */
export function parseRippleRanges(raw: unknown): readonly FrameRange[] {
  if (!Array.isArray(raw) || raw.length === 0) throw new AgentCommandError('ripple_delete_ranges 需要至少一個 range。');
  return raw.map((entry, index) => {
    const [start, end] = Array.isArray(entry) ? entry : isRecord(entry) ? [entry.startFrame, entry.endFrame] : [undefined, undefined];
    if (typeof start !== 'number' || !Number.isFinite(start) || typeof end !== 'number' || !Number.isFinite(end)) {
      throw new AgentCommandError(`ripple_delete_ranges range ${index} 不是有效 frame。`);
    }
    const startFrame = Math.max(0, Math.round(start));
    const endFrame = Math.max(0, Math.round(end));
    if (endFrame <= startFrame) throw new AgentCommandError(`ripple_delete_ranges range ${index} 必須 end > start。`);
    return { startFrame, endFrame };
  });
}

/** Moves whose start or end lands within the threshold of an edit point are pulled onto it. */
export function snapMovesToEditPoints(clips: readonly Clip[], moves: readonly ClipMoveRequest[], playhead: number, threshold: number): readonly ClipMoveRequest[] {
  if (!(threshold > 0)) return moves;
  const moving = new Set(moves.map((move) => move.clipId));
  const points: number[] = [];
  const add = (frame: number) => {
    if (!points.includes(frame)) points.push(frame);
  };
  add(0);
  add(Math.max(0, Math.round(playhead)));
  for (const clip of clips) {
    if (moving.has(clip.id)) continue;
    add(clip.timelineStartFrame);
    add(clipEndFrame(clip));
  }
  const offsetFor = (frame: number): number | undefined => {
    let best: number | undefined;
    for (const point of points) if (best === undefined || Math.abs(point - frame) < Math.abs(best - frame)) best = point;
    return best !== undefined && Math.abs(best - frame) <= threshold ? best - frame : undefined;
  };
  const byId = new Map(clips.map((clip) => [clip.id, clip]));
  return moves.map((move) => {
    const clip = byId.get(move.clipId);
    if (move.toFrame === undefined || !clip) return move;
    const start = Math.max(0, Math.round(move.toFrame));
    const startOffset = offsetFor(start);
    const endOffset = offsetFor(start + (clipEndFrame(clip) - clip.timelineStartFrame));
    // The smaller usable pull wins (the start's on a tie); none leaves the move where it was.
    const usable = [startOffset, endOffset].filter((value): value is number => value !== undefined);
    const offset = usable.reduce((best, value) => (Math.abs(value) < Math.abs(best) ? value : best), usable[0] ?? 0);
    return { ...move, toFrame: Math.max(0, start + offset) };
  });
}
