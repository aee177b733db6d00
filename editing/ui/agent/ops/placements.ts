// Agent operations that bring material onto the timeline: lists of asset entries (inserted one after
// another, or each at its own frame), text clips on a free track, and media swapped under clips.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { JsonRecord } from '../../../../project/ui/model/records.ts';
import { addTrack, trackTypeOf } from '../../../../project/ui/model/tracks.ts';
import { placementTracks, placeSourceRange } from '../../sourceMonitor/model/placement.ts';
import { isKnownTrackId, linkedClipIds } from '../../timeline/ops/queries.ts';
import { AgentCommandError } from '../agentCommand.ts';
import { validateClipReplacement, validateTimeline } from '../timelineValidation.ts';
import { defaultClipTextStyle, parseTextStylePatch } from './clipPatch.ts';
import { errorText, MAX_FRAME, numberIn, recordOf } from './fieldRules.ts';
import { hasSourceRangeFields, parseSourceRangeFields, resolveSourceRange } from './sourceRange.ts';

export interface EntryPlacement {
  readonly ok: boolean;
  readonly message: string;
  readonly clips?: readonly Clip[];
  readonly placedClipIds?: readonly string[];
  readonly selectedClipId?: string;
  readonly selectedClipIds?: readonly string[];
  readonly timelineStartFrame?: number;
  readonly timelineEndFrame?: number;
}

interface EntryRequest {
  readonly entries: unknown;
  readonly trackId?: string;
  readonly audioTrackId?: string;
}

const knownTrack = (value: unknown): string | undefined => (typeof value === 'string' && isKnownTrackId(value) ? value : undefined);

function placeEntries(
  project: ProjectDocument,
  request: EntryRequest,
  name: 'insert_clips' | 'add_clips',
  startOf: (entry: JsonRecord, cursor: number) => number,
  atFrame: number,
  stamp: number,
): EntryPlacement {
  const entries = Array.isArray(request.entries) ? request.entries : [];
  if (entries.length === 0) throw new AgentCommandError(`${name} 需要至少一個 entry。`);
  const fps = project.fps > 0 ? project.fps : 30;
  let clips = project.clips;
  let cursor = atFrame;
  let earliest = Number.POSITIVE_INFINITY;
  let latest = 0;
  const placedIds: string[] = [];
  for (const [index, raw] of entries.entries()) {
    const entry = recordOf(raw);
    const asset = project.assets.find((candidate) => candidate.id === entry.assetId);
    if (!asset) return { ok: false, message: `${name} entry ${index} 找不到素材：${String(entry.assetId)}` };
    let range: { sourceInFrame: number; sourceOutFrame: number };
    try {
      const length = asset.durationFrames > 0 ? asset.durationFrames : fps * 5;
      range = resolveSourceRange(length, parseSourceRangeFields(entry, `${name} entries[${index}]`), `${name} entries[${index}]`);
    } catch (error) {
      return { ok: false, message: errorText(error, `${name} entry ${index} source range 無效。`) };
    }
    const tracks = placementTracks(
      { tracks: project.tracks },
      asset,
      knownTrack(entry.trackId) ?? request.trackId,
      knownTrack(entry.audioTrackId) ?? request.audioTrackId,
    );
    const start = startOf(entry, cursor);
    const placed = placeSourceRange(
      { ...project, clips },
      {
        assetId: asset.id,
        trackId: tracks.primaryTrackId,
        audioTrackId: tracks.audioTrackId,
        ...range,
        timelineStartFrame: start,
        editMode: name === 'insert_clips' ? 'insert' : 'overwrite',
      },
      stamp + index,
    );
    if (!placed.ok) return { ok: false, message: `${name} entry ${index} 失敗：${placed.message}` };
    clips = placed.clips;
    placedIds.push(...placed.selectedClipIds);
    earliest = Math.min(earliest, placed.timelineStartFrame);
    latest = Math.max(latest, placed.timelineEndFrame);
    cursor = placed.timelineEndFrame;
  }
  const insert = name === 'insert_clips';
  return {
    ok: true,
    message: insert ? `已 insert ${entries.length} 個素材到時間軸。` : `已 add ${entries.length} 個素材到時間軸。`,
    clips,
    placedClipIds: placedIds,
    selectedClipId: placedIds[0] ?? clips[0]?.id,
    selectedClipIds: placedIds,
    timelineStartFrame: insert ? atFrame : earliest,
    timelineEndFrame: insert ? cursor : latest,
  };
}

const roundedFrame = (value: unknown, fallback: number): number => (typeof value === 'number' && Number.isFinite(value) ? Math.max(0, Math.round(value)) : fallback);

/** Inserts the entries one after another from `atFrame`, pushing later material right. */
export function insertClipEntries(project: ProjectDocument, request: EntryRequest & { readonly atFrame?: unknown }, stamp: number): EntryPlacement {
  const at = roundedFrame(request.atFrame, 0);
  return placeEntries(project, request, 'insert_clips', (_entry, cursor) => cursor, at, stamp);
}

/** Places each entry at its own `timelineStartFrame`, overwriting what lies there. */
export function addClipEntries(project: ProjectDocument, request: EntryRequest, stamp: number): EntryPlacement {
  return placeEntries(project, request, 'add_clips', (entry) => roundedFrame(entry.timelineStartFrame, 0), 0, stamp);
}

/** No clip of the track overlaps start..end. */
export function isTrackRangeFree(clips: readonly Clip[], trackId: string, start: number, end: number): boolean {
  return !clips.some((clip) => clip.trackId === trackId && clip.timelineStartFrame < end && start < clipEndFrame(clip));
}

/** The default text track, else the first other non-audio track free over every range, else a new video track. */
export function chooseTextTrack(
  project: ProjectDocument,
  ranges: readonly { readonly start: number; readonly end: number }[],
  options: { readonly forceNewTrack?: boolean } = {},
): { readonly project: ProjectDocument; readonly trackId: string } {
  const pictureTracks = project.tracks.filter((track) => track.type !== 'audio');
  if (options.forceNewTrack) {
    const empty = pictureTracks
      .filter((track) => track.id !== 'v1' && track.locked !== true && !project.clips.some((clip) => clip.trackId === track.id))
      .sort((a, b) => Number(a.id.slice(1)) - Number(b.id.slice(1)))[0];
    if (empty) return { project, trackId: empty.id };
    const added = addTrack(project, 'video');
    if (!added.ok) throw new AgentCommandError('沒有可新增的聽打比較字幕軌，請先從 Timeline 選單新增 Video Track 或整理舊字幕軌。');
    return { project: added.project, trackId: added.track.id };
  }
  const v1 = project.tracks.find((track) => track.id === 'v1');
  const defaultId = pictureTracks.find((track) => track.targeted === true)?.id ?? (v1 && v1.type !== 'audio' ? 'v1' : undefined) ?? pictureTracks[0]?.id ?? 'v1';
  const candidates = [defaultId, ...pictureTracks.map((track) => track.id).filter((id) => id !== defaultId)];
  const free = candidates.find(
    (id) => project.tracks.some((track) => track.id === id) && ranges.every((range) => isTrackRangeFree(project.clips, id, range.start, range.end)),
  );
  if (free !== undefined) return { project, trackId: free };
  const added = addTrack(project, 'video');
  if (!added.ok) throw new AgentCommandError('沒有可放文字的空影片軌，請先從 Timeline 選單新增 Video Track。');
  return { project: added.project, trackId: added.track.id };
}

function randomBase36(): string {
  return Math.floor(Math.random() * 36 ** 6)
    .toString(36)
    .slice(0, 6);
}

export interface TextClipRequest {
  readonly text?: unknown;
  readonly trackId?: unknown;
  readonly timelineStartFrame?: unknown;
  readonly durationFrames?: unknown;
  readonly label?: unknown;
  readonly textStyle?: unknown;
  readonly source?: 'ai' | 'user';
}

/** A generated text asset and its clip on the requested track or a free one. */
export function addTextClip(
  project: ProjectDocument,
  request: TextClipRequest,
  now: number,
): { readonly project: ProjectDocument; readonly asset: Asset; readonly clip: Clip } {
  const text = typeof request.text === 'string' ? request.text.trim() : '';
  if (text === '') throw new AgentCommandError('text 不能是空白。');
  const fps = project.fps > 0 ? project.fps : 30;
  const start = request.timelineStartFrame === undefined ? 0 : Math.round(numberIn(request.timelineStartFrame, 'timelineStartFrame', 0, MAX_FRAME));
  const length =
    request.durationFrames === undefined ? Math.max(1, Math.round(fps * 3)) : Math.max(1, Math.round(numberIn(request.durationFrames, 'durationFrames', 1, fps * 3600)));
  const label = (typeof request.label === 'string' ? request.label.trim() : '') || text.slice(0, 28) || '文字';
  const stamp = `${now}_${randomBase36()}`;
  const clipId = `clip_text_${stamp}`;
  const source = request.source === 'ai' ? 'ai' : 'user';
  const iso = new Date(now).toISOString();
  const asset: Asset = {
    id: `asset_text_${stamp}`,
    type: 'generated',
    generatedKind: 'text',
    name: label,
    path: `generated://text/${clipId}`,
    sourcePath: `generated://text/${clipId}`,
    durationFrames: length,
    durationSeconds: length / fps,
    fps,
    provider: source === 'ai' ? 'agent' : 'user',
    prompt: text,
    createdAt: iso,
    importedAt: iso,
  };
  const chosen = typeof request.trackId === 'string' ? { project, trackId: request.trackId } : chooseTextTrack(project, [{ start, end: start + length }]);
  const type = trackTypeOf(chosen.project.tracks, chosen.trackId);
  if (type === undefined) throw new AgentCommandError(`找不到文字目標軌道：${chosen.trackId}`);
  if (type === 'audio') throw new AgentCommandError('文字 clip 不能放在音訊軌。');
  const style = { ...defaultClipTextStyle, ...(parseTextStylePatch(request.textStyle) ?? {}) };
  const clip: Clip = {
    id: clipId,
    assetId: asset.id,
    trackId: chosen.trackId,
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: length,
    label,
    text,
    textStyle: style as unknown as Clip['textStyle'],
    source,
  };
  const blocker = chosen.project.clips.find((other) => other.trackId === clip.trackId && other.timelineStartFrame < start + length && start < clipEndFrame(other));
  if (blocker) throw new AgentCommandError(`clip overlaps ${blocker.id}`);
  return { project: { ...chosen.project, assets: [...chosen.project.assets, asset], clips: [...chosen.project.clips, clip], updatedAt: iso }, asset, clip };
}

export interface ReplaceMediaRequest extends JsonRecord {
  readonly clipId?: unknown;
  readonly assetId?: unknown;
  readonly includeLinked?: unknown;
  readonly allowDurationChange?: unknown;
}

/** The clip (and its partners on the same asset) moved onto another asset, keeping its span unless allowed. */
export function replaceClipMedia(project: ProjectDocument, request: ReplaceMediaRequest) {
  const clipId = String(request.clipId ?? '');
  const clip = project.clips.find((candidate) => candidate.id === clipId);
  if (!clip) throw new AgentCommandError(`找不到 clip：${clipId}`);
  const asset = project.assets.find((candidate) => candidate.id === request.assetId);
  if (!asset) throw new AgentCommandError(`找不到素材：${String(request.assetId)}`);
  const partners =
    request.includeLinked === false
      ? [clip.id]
      : linkedClipIds(project, clip.id).filter((id) => project.clips.find((other) => other.id === id)?.assetId === clip.assetId);
  const targets = new Set(partners.length > 0 ? partners : [clip.id]);
  const fields = hasSourceRangeFields(request) ? parseSourceRangeFields(request, 'replace_clip_media') : undefined;
  const fps = project.fps > 0 ? project.fps : 30;
  const length = asset.durationFrames > 0 ? asset.durationFrames : fps * 5;
  const next = project.clips.map((candidate) => {
    if (!targets.has(candidate.id)) return candidate;
    const span = candidate.sourceOutFrame - candidate.sourceInFrame;
    const range = resolveSourceRange(length, fields ?? { sourceInFrame: 0, durationFrames: span }, `replace_clip_media clip ${candidate.id}`);
    if (request.allowDurationChange !== true && range.sourceOutFrame - range.sourceInFrame !== span) {
      throw new AgentCommandError(`replace_clip_media clip ${candidate.id}: 替換素材預設必須保留 ${span} frames 長度。`);
    }
    const { timelineDurationFrames: _dropped, ...rest } = candidate;
    return { ...rest, assetId: asset.id, ...range } as Clip;
  });
  const draft = { ...project, clips: next };
  for (const id of targets) {
    const old = project.clips.find((candidate) => candidate.id === id) as Clip;
    const check = validateClipReplacement(draft, old, next.find((candidate) => candidate.id === id) as Clip);
    if (!check.valid) throw new AgentCommandError(check.reason || 'replace_clip_media is invalid');
  }
  if (!validateTimeline(draft).valid) throw new AgentCommandError('replace_clip_media 產生無效時間軸。');
  if (next.every((candidate, index) => JSON.stringify(candidate) === JSON.stringify(project.clips[index])))
    throw new AgentCommandError('replace_clip_media 沒有造成任何變更。');
  const affected = [...targets];
  return { clips: next, affectedClipIds: affected, selectedClipId: clip.id, selectedClipIds: affected };
}
