// Source ranges and clip properties of agent requests: the five range fields (parsed strictly,
// rounded, checked for conflicts), their resolution against an asset's length, and the property set
// of `set_clip_properties` (a patch, a range, a blend mode, a clip animation).
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { normalizeClipAnimation } from '../../../../project/ui/model/clipAnimation.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';
import { isUnboundedSourceClip } from '../../timeline/ops/queries.ts';
import { AgentCommandError } from '../agentCommand.ts';
import { applyClipPatch, parseClipPatchFields, type ClipPatch } from './clipPatch.ts';
import { MAX_FRAME, numberIn } from './fieldRules.ts';

export interface SourceRangeFields {
  readonly sourceInFrame?: number;
  readonly trimStartFrame?: number;
  readonly sourceOutFrame?: number;
  readonly trimEndFrame?: number;
  readonly durationFrames?: number;
}

export const SOURCE_RANGE_KEYS = ['sourceInFrame', 'trimStartFrame', 'sourceOutFrame', 'trimEndFrame', 'durationFrames'] as const;

const RANGE_MINIMUM: Readonly<Record<(typeof SOURCE_RANGE_KEYS)[number], number>> = {
  sourceInFrame: 0,
  trimStartFrame: 0,
  sourceOutFrame: 1,
  trimEndFrame: 0,
  durationFrames: 1,
};

export function hasSourceRangeFields(raw: JsonRecord): boolean {
  return SOURCE_RANGE_KEYS.some((key) => raw[key] !== undefined);
}

/** The range fields of a request, each checked then rounded; conflicting pairs are refused. */
export function parseSourceRangeFields(raw: JsonRecord, prefix: string): SourceRangeFields {
  const fields: Record<string, number> = {};
  for (const key of SOURCE_RANGE_KEYS) {
    if (raw[key] !== undefined) fields[key] = Math.round(numberIn(raw[key], `${prefix}.${key}`, RANGE_MINIMUM[key], MAX_FRAME));
  }
  if (fields.sourceInFrame !== undefined && fields.trimStartFrame !== undefined) throw new AgentCommandError(`${prefix}: sourceInFrame 和 trimStartFrame 不能同時設定。`);
  if (fields.sourceOutFrame !== undefined && fields.trimEndFrame !== undefined) throw new AgentCommandError(`${prefix}: sourceOutFrame 和 trimEndFrame 不能同時設定。`);
  if (fields.durationFrames !== undefined && (fields.sourceOutFrame !== undefined || fields.trimEndFrame !== undefined)) {
    throw new AgentCommandError(`${prefix}: durationFrames 不能和 sourceOutFrame 或 trimEndFrame 同時設定。`);
  }
  const inFrame = fields.sourceInFrame ?? fields.trimStartFrame;
  if (inFrame !== undefined && fields.sourceOutFrame !== undefined && fields.sourceOutFrame <= inFrame) {
    throw new AgentCommandError(`${prefix}: sourceOutFrame 必須大於 sourceInFrame。`);
  }
  return fields;
}

/** In and out from the fields, else the current range, else the whole asset. */
export function resolveSourceRange(
  assetLength: number,
  fields: SourceRangeFields,
  prefix: string,
  current?: { readonly sourceInFrame: number; readonly sourceOutFrame: number },
  allowBeyondAsset = false,
): { readonly sourceInFrame: number; readonly sourceOutFrame: number } {
  const length = Math.max(1, Math.round(assetLength));
  const inFrame = fields.sourceInFrame ?? fields.trimStartFrame ?? current?.sourceInFrame ?? 0;
  const outFrame =
    fields.durationFrames !== undefined
      ? inFrame + fields.durationFrames
      : (fields.sourceOutFrame ?? (fields.trimEndFrame !== undefined ? length - fields.trimEndFrame : (current?.sourceOutFrame ?? length)));
  if (outFrame <= inFrame) throw new AgentCommandError(`${prefix}: source range 必須有正長度。`);
  if (outFrame > length && !allowBeyondAsset) throw new AgentCommandError(`${prefix}: sourceOutFrame 超過素材長度 ${length}。`);
  return { sourceInFrame: inFrame, sourceOutFrame: outFrame };
}

export const BLEND_MODES = ['normal', 'screen', 'add', 'lighten', 'multiply', 'darken', 'overlay', 'hardLight', 'difference'] as const;

export interface ClipProperties {
  readonly patch?: ClipPatch;
  readonly range: SourceRangeFields;
  readonly blendMode?: string;
  /** Null removes the clip animation. */
  readonly clipAnimation?: unknown;
}

export function parseClipProperties(raw: unknown): ClipProperties {
  if (!isRecord(raw)) throw new AgentCommandError('properties 必須是物件。');
  const patch = parseClipPatchFields(raw);
  const range = parseSourceRangeFields(raw, 'properties');
  let blendMode: string | undefined;
  if (raw.blendMode !== undefined) {
    if (typeof raw.blendMode !== 'string' || !(BLEND_MODES as readonly string[]).includes(raw.blendMode)) {
      throw new AgentCommandError(`不支援的混合模式：${String(raw.blendMode)}（可用：${BLEND_MODES.join('、')}）`);
    }
    blendMode = raw.blendMode;
  }
  let clipAnimation: unknown;
  if (raw.clipAnimation !== undefined) {
    clipAnimation = raw.clipAnimation === null ? null : normalizeClipAnimation(raw.clipAnimation);
    if (clipAnimation === undefined) throw new AgentCommandError('clipAnimation 沒有認得的動畫種類。');
  }
  const hasPatch = Object.keys(patch).length > 0;
  if (!hasPatch && Object.keys(range).length === 0 && blendMode === undefined && raw.clipAnimation === undefined) {
    throw new AgentCommandError('properties 沒有可套用的欄位。');
  }
  return {
    ...(hasPatch ? { patch } : {}),
    range,
    ...(blendMode !== undefined ? { blendMode } : {}),
    ...(raw.clipAnimation !== undefined ? { clipAnimation } : {}),
  };
}

/** One clip's share of `set_clip_properties`: the range for every affected clip, the rest only for the listed ones. */
export function applyClipProperties(project: ProjectDocument, clip: Clip, properties: ClipProperties, isRequestedClip: boolean): Clip {
  let next: Clip = clip;
  if (Object.keys(properties.range).length > 0) {
    const asset = project.assets.find((candidate) => candidate.id === clip.assetId);
    const track = project.tracks.find((candidate) => candidate.id === clip.trackId);
    if (!asset && properties.range.trimEndFrame !== undefined) {
      throw new AgentCommandError(`set_clip_properties clip ${clip.id}: trimEndFrame 需要可讀取的素材長度。`);
    }
    const length = asset && asset.durationFrames > 0 ? asset.durationFrames : asset ? project.fps * 5 : clip.sourceOutFrame;
    const range = resolveSourceRange(length, properties.range, `set_clip_properties clip ${clip.id}`, clip, isUnboundedSourceClip(clip, asset, track));
    const { timelineDurationFrames: _dropped, ...rest } = next;
    next = { ...rest, ...range };
  }
  if (!isRequestedClip) return next;
  if (properties.patch) next = applyClipPatch(next, properties.patch);
  if (properties.blendMode !== undefined) {
    const video: Record<string, unknown> = { ...(isRecord(next.video) ? next.video : {}) };
    if (properties.blendMode === 'normal') delete video.blendMode;
    else video.blendMode = properties.blendMode;
    const { video: _old, ...rest } = next;
    next = (Object.keys(video).length > 0 ? { ...rest, video } : rest) as Clip;
  }
  if (properties.clipAnimation !== undefined) {
    const { clipAnimation: _old, ...rest } = next;
    next = (properties.clipAnimation === null ? rest : { ...rest, clipAnimation: properties.clipAnimation }) as Clip;
  }
  return next;
}
