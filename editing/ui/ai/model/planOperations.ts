// The operations of an AI edit plan, each run on a draft of the timeline: it checks its fields (with
// English messages naming the field's path), changes the draft and answers what it will do. A failing
// operation throws its message and leaves the draft as it was.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { videoAssetHasAudio } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { validateClipPlacement } from '../../../../project/ui/model/clipTiming.ts';
import type { MotionKeyframe } from '../../../../project/ui/model/clipTransform.ts';
import { isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';
import { newTrack, sortTracks, type Track } from '../../../../project/ui/model/tracks.ts';
import { applyCameraEffect } from '../../timeline/ops/cameraEffects.ts';
import { rippleDeleteRange } from '../../timeline/ops/ranges.ts';
import { sortMarkersByFrame } from '../../timeline/marks/markerEdits.ts';
import { defaultClipTextStyle } from '../../agent/ops/clipPatch.ts';

export interface PlanDraft {
  readonly assets: readonly Asset[];
  readonly clips: readonly Clip[];
  readonly markers: readonly unknown[];
  readonly renderJobs: readonly unknown[];
  readonly tracks: readonly Track[];
}

export interface OperationContext {
  readonly fps: number;
  readonly projectId: string;
  /** A new id for the prefix ("clip", "asset_text", …). */
  newId(prefix: string): string;
  /** The time stamps take (ISO 8601). */
  readonly createdAt: string;
  /** Render jobs are queued for export operations. */
  readonly queueExportJobs: boolean;
}

export interface OperationResult {
  readonly draft: PlanDraft;
  readonly message: string;
}

export const DEFAULT_PLAN_TRACK_NAMES: Readonly<Record<string, string>> = {
  v6: 'V6 HyperFrames / Overlay',
  v5: 'V5 Titles / Graphics',
  v4: 'V4 Remotion Visual',
  v3: 'V3 B-roll / Graphics',
  v2: 'V2 Video',
  v1: 'V1 Main Video',
  a1: 'A1 Source Audio',
  a2: 'A2 Music / SFX',
  a3: 'A3 Voice / Remotion',
  a4: 'A4 Ambience / SFX',
};

class PlanFailure extends Error {}
const fail = (message: string): never => {
  throw new PlanFailure(message);
};

function frame(value: unknown, name: string): number {
  if (typeof value !== 'number' || !Number.isInteger(value)) fail(`${name} must be an integer frame`);
  if ((value as number) < 0) fail(`${name} must be non-negative`);
  return value as number;
}

function positiveFrame(value: unknown, name: string): number {
  const result = frame(value, name);
  if (result <= 0) fail(`${name} must be positive`);
  return result;
}

function bounded(value: unknown, name: string, min: number, max: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) fail(`${name} must be a finite number`);
  if ((value as number) < min || (value as number) > max) fail(`${name} must be between ${min} and ${max}`);
  return value as number;
}

function required(value: unknown, name: string): string {
  if (typeof value !== 'string' || value.trim() === '') fail(`${name} is required`);
  return (value as string).trim();
}

function clipOf(draft: PlanDraft, id: unknown): Clip {
  const clip = draft.clips.find((candidate) => candidate.id === id);
  return clip ?? fail(`clip not found: ${String(id)}`);
}

function assetOf(draft: PlanDraft, id: unknown): Asset {
  const asset = draft.assets.find((candidate) => candidate.id === id);
  return asset ?? fail(`asset not found: ${String(id)}`);
}

/** The track (added from the defaults when the document lacks it); refuses a locked one. */
function trackFor(draft: PlanDraft, id: unknown): { readonly draft: PlanDraft; readonly track: Track } {
  const trackId = required(id, 'trackId');
  const existing = draft.tracks.find((track) => track.id === trackId);
  if (existing) {
    if (existing.locked === true) fail(`locked track cannot be modified: ${trackId}`);
    return { draft, track: existing };
  }
  const name = DEFAULT_PLAN_TRACK_NAMES[trackId] ?? fail(`track not found: ${trackId}`);
  const track = { ...newTrack(trackId), name, locked: false, muted: false };
  return { draft: { ...draft, tracks: sortTracks([...draft.tracks, track]) }, track };
}

function unlockedTrackOf(draft: PlanDraft, clip: Clip): void {
  if (draft.tracks.find((track) => track.id === clip.trackId)?.locked === true) fail(`locked track cannot be modified: ${clip.trackId}`);
}

function generatedKind(asset: Asset, clip: Clip | undefined, track: Track): string {
  if (typeof asset.generatedKind === 'string') return asset.generatedKind;
  if (typeof clip?.text === 'string' && clip.text.trim() !== '') return 'text';
  return track.id === 'a1' || track.id === 'a2' ? 'music' : 'image';
}

function assetOnTrack(asset: Asset, clip: Clip | undefined, track: Track): void {
  const audio = track.type === 'audio';
  if (asset.type === 'generated') {
    const kind = generatedKind(asset, clip, track);
    if (kind === 'music' && !audio) fail(`${track.id} only accepts generated music on audio tracks`);
    if (kind === 'text' && audio) fail(`${track.id} does not accept generated text clips`);
    if (kind === 'image' && audio) fail(`${track.id} does not accept generated image clips`);
    return;
  }
  if (audio && !(asset.type === 'audio' || videoAssetHasAudio(asset))) fail(`${track.id} only accepts audio or generated music assets`);
  if (!audio && asset.type === 'audio') fail(`${track.id} does not accept audio assets`);
}

function sourceRange(asset: Asset, inValue: unknown, outValue: unknown): { readonly sourceInFrame: number; readonly sourceOutFrame: number } {
  const sourceInFrame = frame(inValue, 'sourceInFrame');
  const sourceOutFrame = positiveFrame(outValue, 'sourceOutFrame');
  if (sourceOutFrame <= sourceInFrame) fail('sourceOutFrame must be greater than sourceInFrame');
  if (asset.durationFrames > 0 && sourceOutFrame > asset.durationFrames && asset.type !== 'image' && asset.type !== 'generated') {
    fail(`sourceOutFrame exceeds asset duration ${asset.durationFrames}`);
  }
  return { sourceInFrame, sourceOutFrame };
}

function placed(draft: PlanDraft, clip: Clip, replacing?: string): PlanDraft {
  const clips = replacing === undefined ? [...draft.clips, clip] : draft.clips.map((candidate) => (candidate.id === replacing ? clip : candidate));
  const check = validateClipPlacement(clip, clips);
  if (!check.valid) fail(check.reason || 'clip duration must be positive');
  return { ...draft, clips };
}

const labelOf = (clip: Clip): string => (typeof clip.text === 'string' && clip.text.trim() !== '' ? clip.text : clip.label);

function isVisual(draft: PlanDraft, clip: Clip): boolean {
  const track = draft.tracks.find((candidate) => candidate.id === clip.trackId);
  const asset = draft.assets.find((candidate) => candidate.id === clip.assetId);
  if (track?.type === 'audio' || !asset) return false;
  return asset.type === 'video' || asset.type === 'image' || (asset.type === 'generated' && asset.generatedKind !== 'music');
}

function isTitle(draft: PlanDraft, clip: Clip): boolean {
  if (typeof clip.text === 'string' && clip.text.trim() !== '') return true;
  const asset = draft.assets.find((candidate) => candidate.id === clip.assetId);
  return asset?.type === 'generated' && asset.generatedKind === 'text';
}

function carriesSound(draft: PlanDraft, clip: Clip): boolean {
  const track = draft.tracks.find((candidate) => candidate.id === clip.trackId);
  const asset = draft.assets.find((candidate) => candidate.id === clip.assetId);
  return track?.type === 'audio' && (asset?.type === 'audio' || videoAssetHasAudio(asset) || (asset?.type === 'generated' && asset.generatedKind === 'music'));
}

const TRANSFORM_FIELDS: readonly (readonly [string, number, number])[] = [
  ['scale', 0.25, 10],
  ['xPercent', -100, 100],
  ['yPercent', -100, 100],
  ['rotation', -180, 180],
  ['opacity', 0, 1],
];

function transformPatch(raw: unknown): JsonRecord {
  const source = isRecord(raw) ? raw : {};
  const out: Record<string, number> = {};
  for (const [key, min, max] of TRANSFORM_FIELDS) if (source[key] !== undefined) out[key] = bounded(source[key], `transform.${key}`, min, max);
  if (Object.keys(out).length === 0) fail('transform requires at least one supported field');
  return out;
}

const CHANNEL_MODES = ['stereo', 'left_to_stereo', 'right_to_stereo'];

function audioPatch(raw: unknown): JsonRecord {
  const source = isRecord(raw) ? raw : {};
  const out: Record<string, unknown> = {};
  if (source.volume !== undefined) out.volume = bounded(source.volume, 'audio.volume', 0, 2);
  if (source.pan !== undefined) out.pan = bounded(source.pan, 'audio.pan', -1, 1);
  if (source.channelMode !== undefined) {
    if (!CHANNEL_MODES.includes(String(source.channelMode))) fail(`unsupported audio.channelMode: ${String(source.channelMode)}`);
    out.channelMode = source.channelMode;
  }
  if (source.effects !== undefined) {
    if (!Array.isArray(source.effects)) fail('audio.effects must be an array');
    const entry = (source.effects as unknown[]).find((effect) => isRecord(effect) && effect.type === 'noise_reduction');
    out.effects = isRecord(entry)
      ? [
          {
            id: typeof entry.id === 'string' ? entry.id : 'noise_reduction',
            type: 'noise_reduction',
            enabled: entry.enabled === true,
            amount: entry.amount === undefined ? 45 : bounded(entry.amount, 'audio.effects.amount', 0, 100),
          },
        ]
      : [];
  }
  if (Object.keys(out).length === 0) fail('audio requires at least one supported field');
  return out;
}

const TEXT_FIELDS: readonly (readonly [string, number, number])[] = [
  ['fontSize', 8, 2000],
  ['xPercent', 0, 100],
  ['yPercent', 0, 100],
  ['widthPercent', 20, 100],
  ['letterSpacing', -5, 30],
  ['lineHeight', 0.8, 2.4],
  ['opacity', 0, 1],
];

function textStylePatch(raw: unknown): JsonRecord {
  const source = isRecord(raw) ? raw : {};
  const out: Record<string, unknown> = {};
  for (const key of ['fontFamily', 'color', 'backgroundColor']) if (source[key] !== undefined) out[key] = required(source[key], `textStyle.${key}`);
  for (const [key, min, max] of TEXT_FIELDS) if (source[key] !== undefined) out[key] = bounded(source[key], `textStyle.${key}`, min, max);
  const choose = (key: string, members: readonly string[]) => {
    if (source[key] === undefined) return;
    if (!members.includes(String(source[key]))) fail(`unsupported ${key}: ${String(source[key])}`);
    out[key] = String(source[key]);
  };
  choose('fontWeight', ['400', '600', '700', '800', '900']);
  choose('fontStyle', ['normal', 'italic']);
  choose('align', ['left', 'center', 'right']);
  for (const key of ['strokes', 'shadows']) {
    if (source[key] === undefined) continue;
    if (!Array.isArray(source[key])) fail(`textStyle.${key} must be an array`);
    out[key] = (source[key] as unknown[]).slice(0, 8);
  }
  for (const key of ['glow', 'shadow', 'backgroundBox', 'bevel', 'innerShadow', 'mediaFill', 'lighting']) if (isRecord(source[key])) out[key] = source[key];
  if (source.gradient !== undefined) {
    if (!isRecord(source.gradient)) fail('textStyle.gradient must be an object');
    const colors = Array.isArray((source.gradient as JsonRecord).colors) ? ((source.gradient as JsonRecord).colors as unknown[]).slice(0, 8) : [];
    if (colors.length < 2) fail('textStyle.gradient.colors must contain at least 2 colors');
    out.gradient = source.gradient;
  }
  if (Object.keys(out).length === 0) fail('textStyle requires at least one supported field');
  return out;
}

const GENERATED_TEXT_STYLE = {
  fontFamily: 'Inter, system-ui, sans-serif',
  fontSize: 34,
  fontWeight: '800',
  color: '#ffffff',
  align: 'center',
  xPercent: 50,
  yPercent: 82,
  widthPercent: 82,
  backgroundColor: 'transparent',
};

function withClip(draft: PlanDraft, clip: Clip): PlanDraft {
  return { ...draft, clips: draft.clips.map((candidate) => (candidate.id === clip.id ? clip : candidate)) };
}

type Operation = (draft: PlanDraft, operation: JsonRecord, context: OperationContext) => OperationResult;

function createClip(prefix: string): Operation {
  return (draft, op, context) => {
    const asset = assetOf(draft, op.assetId);
    const { draft: withTrack, track } = trackFor(draft, op.trackId);
    const range = sourceRange(asset, op.sourceInFrame, op.sourceOutFrame);
    const start = frame(op.timelineStartFrame, 'timelineStartFrame');
    const label = typeof op.label === 'string' && op.label.trim() !== '' ? op.label.trim() : asset.name;
    const clip: Clip = { id: context.newId(prefix), assetId: asset.id, trackId: track.id, timelineStartFrame: start, ...range, label, source: 'ai' };
    assetOnTrack(asset, clip, track);
    return { draft: placed(withTrack, clip), message: `will create ${label}` };
  };
}

function generated(kind: 'text' | 'image' | 'music'): Operation {
  return (draft, op, context) => {
    const text = kind === 'text' ? required(op.text, 'text') : undefined;
    const { draft: withTrack, track } = trackFor(draft, op.trackId);
    const start = frame(op.timelineStartFrame, 'timelineStartFrame');
    const length = positiveFrame(op.durationFrames, 'durationFrames');
    const effectiveKind = kind === 'text' ? 'text' : track.id === 'a1' || track.id === 'a2' ? 'music' : 'image';
    const label = typeof op.label === 'string' && op.label.trim() !== '' ? op.label.trim() : (text?.slice(0, 24) ?? 'AI text overlay');
    const assetId = context.newId(`asset_${effectiveKind}`);
    const asset: Asset = {
      id: assetId,
      type: 'generated',
      generatedKind: effectiveKind,
      name: label,
      path: `generated/${assetId}.json`,
      durationFrames: length,
      fps: 30,
      provider: 'mock',
      prompt: text ?? (typeof op.prompt === 'string' ? op.prompt : ''),
      createdAt: context.createdAt,
    };
    const style = kind === 'text' ? { ...GENERATED_TEXT_STYLE, ...(op.textStyle !== undefined ? textStylePatch(op.textStyle) : {}) } : undefined;
    const clip: Clip = {
      id: context.newId(`clip_${effectiveKind}`),
      assetId,
      trackId: track.id,
      timelineStartFrame: start,
      sourceInFrame: 0,
      sourceOutFrame: length,
      label,
      ...(text !== undefined ? { text, textStyle: style as Clip['textStyle'] } : {}),
      source: 'generated',
    };
    assetOnTrack(asset, clip, track);
    const withAsset = { ...withTrack, assets: [...withTrack.assets, asset] };
    return { draft: placed(withAsset, clip), message: `will add generated asset ${label}` };
  };
}

const EXPORT_OUTSIDE = 'export_clip outputPath must stay inside render-output';

/** The checked output path of an export: relative, inside the render folder, with the kind's extension. */
export function checkExportOutputPath(path: unknown, kind: 'audio' | 'video' | 'image' | string): string {
  if (typeof path !== 'string' || path.trim() === '') fail('outputPath is required');
  const text = (path as string).trim();
  const parts = text.split(/[\\/]/);
  if (text.startsWith('/') || text.startsWith('\\') || /^[A-Za-z]:/.test(text) || parts.includes('..')) fail(EXPORT_OUTSIDE);
  const name = parts[parts.length - 1];
  const dot = name.lastIndexOf('.');
  if (dot > 0) {
    const ext = kind === 'audio' ? '.m4a' : '.mp4';
    if (name.slice(dot).toLowerCase() !== ext) fail(`export_clip outputPath must end with ${ext} for ${kind} clips`);
  }
  return text;
}

/** What an export of the clip renders: audio, or the asset's kind. */
export function exportKindOf(draft: PlanDraft, clip: Clip): string {
  const track = draft.tracks.find((candidate) => candidate.id === clip.trackId);
  const asset = draft.assets.find((candidate) => candidate.id === clip.assetId);
  if (asset?.type === 'generated') return track?.type === 'audio' ? 'audio' : 'image';
  if (carriesSound(draft, clip)) return 'audio';
  return asset?.type ?? 'video';
}

const EASINGS = ['linear', 'ease_in', 'ease_out', 'ease_in_out', 'hold'];

export const PLAN_OPERATIONS: Readonly<Record<string, Operation>> = {
  create_clip: createClip('clip'),
  add_audio: createClip('clip_audio'),
  trim_clip(draft, op) {
    const clip = clipOf(draft, op.clipId);
    unlockedTrackOf(draft, clip);
    const asset = assetOf(draft, clip.assetId);
    const range = sourceRange(asset, op.sourceInFrame ?? clip.sourceInFrame, op.sourceOutFrame ?? clip.sourceOutFrame);
    const next = { ...clip, ...range };
    return { draft: placed(draft, next, clip.id), message: `will trim ${clip.label}` };
  },
  move_clip(draft, op) {
    const clip = clipOf(draft, op.clipId);
    unlockedTrackOf(draft, clip);
    const { draft: withTrack, track } = trackFor(draft, op.trackId);
    const start = frame(op.timelineStartFrame, 'timelineStartFrame');
    const next = { ...clip, trackId: track.id, timelineStartFrame: start };
    assetOnTrack(assetOf(draft, clip.assetId), next, track);
    return { draft: placed(withTrack, next, clip.id), message: `will move ${clip.label}` };
  },
  delete_clip(draft, op) {
    const clip = clipOf(draft, op.clipId);
    unlockedTrackOf(draft, clip);
    return { draft: { ...draft, clips: draft.clips.filter((candidate) => candidate.id !== clip.id) }, message: `will delete ${clip.label}` };
  },
  delete_range(draft, op) {
    const start = frame(op.startFrame, 'startFrame');
    const end = positiveFrame(op.endFrame, 'endFrame');
    if (end <= start) fail('endFrame must be greater than startFrame');
    const listed = Array.isArray(op.trackIds) ? op.trackIds.filter((id): id is string => typeof id === 'string') : undefined;
    const concerned = listed ?? draft.tracks.map((track) => track.id);
    const locked = draft.tracks.find((track) => concerned.includes(track.id) && track.locked === true);
    if (locked) fail(`locked track cannot be modified: ${locked.id}`);
    const result = rippleDeleteRange(draft.clips, start, end, listed, (clip) => `${clip.id}_after_${end}`);
    return { draft: result.changed ? { ...draft, clips: result.clips } : draft, message: `will delete timeline range ${start}-${end}` };
  },
  add_marker(draft, op, context) {
    const at = frame(op.frame, 'frame');
    const label = required(op.label, 'label');
    const color = op.color === undefined ? 'yellow' : String(op.color);
    if (!['yellow', 'red', 'green', 'blue'].includes(color)) fail(`unsupported marker color: ${color}`);
    const note = typeof op.note === 'string' && op.note.trim() !== '' ? op.note.trim() : undefined;
    const marker = { id: context.newId('marker'), frame: at, label, color, ...(note ? { note } : {}), source: 'ai', createdAt: context.createdAt };
    return { draft: { ...draft, markers: sortMarkersByFrame([...draft.markers, marker]) }, message: `will add marker ${label} @ ${at}` };
  },
  add_text: generated('text'),
  generate_image: generated('image'),
  generate_music: generated('music'),
  set_transform(draft, op) {
    const clip = clipOf(draft, op.clipId);
    unlockedTrackOf(draft, clip);
    const patch = transformPatch(op.transform);
    if (!isVisual(draft, clip)) fail(`set_transform requires a visual clip: ${clip.id}`);
    const transform = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1, ...(isRecord(clip.transform) ? clip.transform : {}), ...patch };
    return { draft: withClip(draft, { ...clip, transform } as Clip), message: `will fine-tune visual transform for ${labelOf(clip)}` };
  },
  set_text_style(draft, op) {
    const clip = clipOf(draft, op.clipId);
    unlockedTrackOf(draft, clip);
    const patch = textStylePatch(op.textStyle);
    if (!isTitle(draft, clip)) fail(`set_text_style requires a text clip: ${clip.id}`);
    const textStyle = { ...defaultClipTextStyle, ...(isRecord(clip.textStyle) ? clip.textStyle : {}), ...patch };
    return { draft: withClip(draft, { ...clip, textStyle } as unknown as Clip), message: `will fine-tune text style for ${labelOf(clip)}` };
  },
  set_audio(draft, op) {
    const clip = clipOf(draft, op.clipId);
    unlockedTrackOf(draft, clip);
    const patch = audioPatch(op.audio);
    if (!carriesSound(draft, clip)) fail(`set_audio requires an audio clip: ${clip.id}`);
    const audio = { volume: 1, pan: 0, channelMode: 'stereo', ...(isRecord(clip.audio) ? clip.audio : {}), ...patch };
    return { draft: withClip(draft, { ...clip, audio }), message: `will fine-tune audio for ${labelOf(clip)}` };
  },
  add_motion_keyframe(draft, op, context) {
    const clip = clipOf(draft, op.clipId);
    unlockedTrackOf(draft, clip);
    const offset = frame(op.frameOffset, 'frameOffset');
    const span = clip.sourceOutFrame - clip.sourceInFrame;
    if (offset > span) fail(`frameOffset exceeds clip duration ${span}`);
    const easing = op.easing === undefined ? 'ease_in_out' : String(op.easing);
    if (!EASINGS.includes(easing)) fail(`unsupported easing: ${easing}`);
    const parts: Record<string, unknown> = {};
    if (op.transform !== undefined) {
      parts.transform = transformPatch(op.transform);
      if (!isVisual(draft, clip)) fail(`set_transform requires a visual clip: ${clip.id}`);
    }
    if (op.textStyle !== undefined || op.matte !== undefined) {
      if (op.textStyle !== undefined) parts.textStyle = textStylePatch(op.textStyle);
      if (isRecord(op.matte)) parts.matte = op.matte;
      if (!isTitle(draft, clip)) fail(`set_text_style requires a text clip: ${clip.id}`);
    }
    if (op.audio !== undefined) {
      parts.audio = audioPatch(op.audio);
      if (!carriesSound(draft, clip)) fail(`set_audio requires an audio clip: ${clip.id}`);
    }
    if (Object.keys(parts).length === 0) fail('motion keyframe needs transform, textStyle, matte, or audio');
    const motion = [...(clip.motion ?? [])];
    const at = motion.findIndex((keyframe) => keyframe.frameOffset === offset);
    const note = typeof op.note === 'string' ? { note: op.note } : {};
    if (at >= 0) motion[at] = { ...motion[at], ...parts, easing, ...note } as MotionKeyframe;
    else motion.push({ id: context.newId('hyperframe'), frameOffset: offset, easing, ...parts, ...note } as MotionKeyframe);
    motion.sort((a, b) => a.frameOffset - b.frameOffset);
    return { draft: withClip(draft, { ...clip, motion }), message: `will add HyperFrame to ${labelOf(clip)}` };
  },
  clear_motion_keyframes(draft, op) {
    const clip = clipOf(draft, op.clipId);
    unlockedTrackOf(draft, clip);
    return { draft: withClip(draft, { ...clip, motion: [] }), message: `will clear HyperFrames from ${labelOf(clip)}` };
  },
  set_text_motion(draft, op) {
    const clip = clipOf(draft, op.clipId);
    unlockedTrackOf(draft, clip);
    if (!isTitle(draft, clip)) fail(`set_text_motion requires a text clip: ${clip.id}`);
    const keys = ['enterAnimation', 'loopAnimation', 'exitAnimation'].filter((key) => op[key] !== undefined);
    if (keys.length === 0) fail('set_text_motion requires enterAnimation, loopAnimation, or exitAnimation');
    const next: Record<string, unknown> = { ...clip };
    for (const key of keys) {
      if (op[key] === null) delete next[key];
      else next[key] = { ...(isRecord(op[key]) ? op[key] : { type: op[key] }), enabled: true };
    }
    return { draft: withClip(draft, next as Clip), message: `will set text motion for ${labelOf(clip)}` };
  },
  apply_camera_effect(draft, op, context) {
    const clip = clipOf(draft, op.clipId);
    unlockedTrackOf(draft, clip);
    const track = draft.tracks.find((candidate) => candidate.id === clip.trackId);
    const asset = draft.assets.find((candidate) => candidate.id === clip.assetId);
    const eligible = track?.type !== 'audio' && (asset?.type === 'video' || asset?.type === 'image') && !isTitle(draft, clip);
    if (!eligible) fail(`apply_camera_effect requires a video or image clip: ${clip.id}`);
    const effect = String(op.effect ?? '');
    const offset = frame(op.frameOffset ?? 0, 'frameOffset');
    const result = applyCameraEffect(clip, effect, offset, context.fps);
    if (!result.ok) fail(result.error.startsWith('不支援') ? `unsupported camera effect: ${effect}` : result.error);
    if (result.ok) return { draft: withClip(draft, result.clip), message: `will apply ${effect} camera effect to ${labelOf(clip)}` };
    return fail('operation validation failed');
  },
  // Stickers and text cards come from the object library, which this editor does not read yet: no
  // key resolves, so these operations answer the library's own refusal.
  add_library_object: (_draft, op) => fail(`物件資料庫裡沒有這個貼紙：${String(op.objectKey)}`),
  add_text_card: (_draft, op) => fail(`物件資料庫裡沒有這張字卡：${String(op.objectKey)}`),
  export_clip(draft, op, context) {
    const clip = clipOf(draft, op.clipId);
    const outputPath = checkExportOutputPath(op.outputPath, exportKindOf(draft, clip));
    if (!context.queueExportJobs) return { draft, message: `will export ${clip.label}` };
    const job = {
      id: context.newId('render_job'),
      target: 'selected_clip',
      status: 'queued',
      outputPath,
      clipId: clip.id,
      commandLogPath: `logs/ffmpeg_commands/${context.projectId}_${clip.id}.txt`,
      createdAt: context.createdAt,
    };
    return { draft: { ...draft, renderJobs: [...draft.renderJobs, job] }, message: `will queue export for ${clip.label}` };
  },
};

export const PLAN_OPERATION_LABELS: Readonly<Record<string, string>> = {
  create_clip: '建立 clip',
  trim_clip: '修剪 clip',
  move_clip: '移動 clip',
  delete_clip: '刪除 clip',
  delete_range: '刪除區間',
  add_marker: '新增 marker',
  add_text: '新增文字',
  add_library_object: '放貼紙',
  add_text_card: '放字卡',
  add_audio: '新增音訊',
  set_transform: '調整畫面',
  set_text_style: '調整文字',
  set_audio: '調整聲音',
  add_motion_keyframe: '新增 HyperFrame',
  clear_motion_keyframes: '清除 HyperFrame',
  set_text_motion: '文字動作',
  apply_camera_effect: '鏡頭效果',
  generate_image: '生成圖片',
  generate_music: '生成音樂',
  export_clip: '匯出片段',
};

export { PlanFailure };
