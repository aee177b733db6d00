// Nesting: clips packed into a sequence of their own and shown on the timeline as one clip whose
// picture is a render of that sequence. The content key tells when the render is out of date. Pure.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { canvasSizeForStyleGuide, type CanvasSize } from '../../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { nextSequenceName, sequenceView, type Sequence } from '../../../../project/ui/model/sequences.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';

export const TEXT_ONLY_NEST_WARNING = '注意：裡面只有文字，巢狀片段目前是黑底，會蓋住下面的畫面。';

function nestedSequenceIdOf(asset: Asset): string | undefined {
  return typeof asset.nestedSequenceId === 'string' && asset.nestedSequenceId !== '' ? asset.nestedSequenceId : undefined;
}

/** Every clip of the root and of each stored sequence. */
function allClips(project: ProjectDocument): readonly Clip[] {
  const { sequences, activeId } = sequenceView(project);
  return [...project.clips, ...sequences.filter((sequence) => sequence.id !== activeId).flatMap((sequence) => sequence.clips ?? [])];
}

/** True when an asset renders the sequence and a clip anywhere in the project uses that asset. */
export function isNestedSequenceInUse(project: ProjectDocument, sequenceId: string): boolean {
  const assetIds = new Set(project.assets.filter((asset) => nestedSequenceIdOf(asset) === sequenceId).map((asset) => asset.id));
  return assetIds.size > 0 && allClips(project).some((clip) => assetIds.has(clip.assetId));
}

/** The tracks and clips of a sequence: the root's for the active one; nothing for an unknown id. */
export function sequenceContent(project: ProjectDocument, sequenceId: string): { readonly tracks: readonly Track[]; readonly clips: readonly Clip[] } | undefined {
  const { sequences, activeId } = sequenceView(project);
  const sequence = sequences.find((entry) => entry.id === sequenceId);
  if (!sequence) return undefined;
  if (sequence.id === activeId) return { tracks: project.tracks, clips: project.clips };
  return { tracks: sequence.tracks && sequence.tracks.length > 0 ? sequence.tracks : project.tracks, clips: sequence.clips ?? [] };
}

/** Array-index-like keys, which objects list first whatever order they were written in. */
const INDEX_KEY = /^(?:0|[1-9]\d*)$/;

/** The record's own keys sorted by code unit, as a fresh object when their order must change. */
function sortedRecord(record: Record<string, unknown>): Record<string, unknown> | undefined {
  const keys = Object.keys(record);
  let ordered = true;
  for (let index = 1; index < keys.length && ordered; index += 1) ordered = keys[index - 1] < keys[index];
  if (ordered && !keys.some((key) => INDEX_KEY.test(key))) return record;
  // An object can hold index-like keys only in their numeric order, which is not the text order.
  if (keys.some((key) => INDEX_KEY.test(key))) return undefined;
  const copy: Record<string, unknown> = {};
  for (const key of keys.sort()) copy[key] = record[key];
  return copy;
}

function slowCanonicalJson(value: unknown): string {
  if (value === null || typeof value !== 'object') return JSON.stringify(value) ?? 'null';
  if (Array.isArray(value)) return `[${value.map((item) => slowCanonicalJson(item)).join(',')}]`;
  const record = value as Record<string, unknown>;
  const members = Object.keys(record)
    .filter((key) => record[key] !== undefined && typeof record[key] !== 'function')
    .sort()
    .map((key) => `${JSON.stringify(key)}:${slowCanonicalJson(record[key])}`);
  return `{${members.join(',')}}`;
}

/** JSON with object keys sorted by code unit; undefined members left out, undefined items as null. */
export function canonicalJson(value: unknown): string {
  let needsSlowPath = false;
  const text = JSON.stringify(value, (_key, member: unknown) => {
    if (member === null || typeof member !== 'object' || Array.isArray(member)) return member;
    const sorted = sortedRecord(member as Record<string, unknown>);
    if (sorted === undefined) needsSlowPath = true;
    return sorted ?? member;
  });
  if (needsSlowPath) return slowCanonicalJson(value);
  return text ?? 'null';
}

/** Two 32-bit multiply-xor hashes over the UTF-16 code units, in base 36, one after the other. */
export function contentHash(text: string): string {
  let first = 2166136261;
  let second = 16777619;
  for (let index = 0; index < text.length; index += 1) {
    const unit = text.charCodeAt(index);
    first = Math.imul(first ^ unit, 16777619) >>> 0;
    second = Math.imul(second ^ unit, 2246822519) >>> 0;
  }
  return first.toString(36) + second.toString(36);
}

export function projectCanvas(project: ProjectDocument): CanvasSize {
  return canvasSizeForStyleGuide(project.styleGuide as Parameters<typeof canvasSizeForStyleGuide>[0]);
}

/** The content key of a nested sequence: changes whenever what its render would show changes. */
export function nestedContentKey(project: ProjectDocument, sequenceId: string): string | undefined {
  const content = sequenceContent(project, sequenceId);
  if (!content) return undefined;
  const used = new Set(content.clips.map((clip) => clip.assetId));
  const assets = project.assets
    .filter((asset) => used.has(asset.id))
    .map((asset) => [asset.id, asset.path, typeof asset.nestedRenderKey === 'string' ? asset.nestedRenderKey : '']);
  return contentHash(canonicalJson([content.tracks, content.clips, assets, projectCanvas(project), project.fps]));
}

/** The project a render of the sequence needs: its tracks and clips at the root, nothing else of the sequences. */
export function nestedRenderProject(project: ProjectDocument, sequenceId: string): ProjectDocument | undefined {
  const content = sequenceContent(project, sequenceId);
  if (!content) return undefined;
  const copy: Record<string, unknown> = { ...project, tracks: content.tracks, clips: content.clips, markers: [], renderJobs: [] };
  delete copy.sequences;
  delete copy.activeSequenceId;
  return copy as ProjectDocument;
}

const PROBED_FIELDS = [
  'durationFrames',
  'durationSeconds',
  'fps',
  'width',
  'height',
  'audioStreams',
  'audioChannelStats',
  'containerFormat',
  'videoCodec',
  'thumbnailPath',
  'waveformPath',
  'fileSizeBytes',
] as const;

function cutBack(clips: readonly Clip[], assetId: string, length: number): readonly Clip[] {
  let changed = false;
  const next = clips.map((clip) => {
    if (clip.assetId !== assetId || clip.sourceOutFrame <= length) return clip;
    changed = true;
    return { ...clip, sourceOutFrame: Math.max(clip.sourceInFrame + 1, length) };
  });
  return changed ? next : clips;
}

/** Points the nested asset at a finished render and cuts back clips that now run past its end. */
export function applyNestedRender(
  project: ProjectDocument,
  assetId: string,
  probe: { readonly path: string; readonly [key: string]: unknown },
  key: string,
): ProjectDocument {
  const asset = project.assets.find((entry) => entry.id === assetId);
  if (!asset) return project;
  const next: Record<string, unknown> = {
    ...asset,
    path: probe.path,
    sourcePath: typeof probe.sourcePath === 'string' ? probe.sourcePath : probe.path,
    nestedRenderKey: key,
  };
  for (const field of PROBED_FIELDS) if (probe[field] !== undefined && probe[field] !== null) next[field] = probe[field];
  delete next.videoProxyPath;
  delete next.audioProxyPath;
  const updated = next as Asset;
  const length = typeof updated.durationFrames === 'number' ? updated.durationFrames : asset.durationFrames;
  const { sequences, activeId } = sequenceView(project);
  const result: Record<string, unknown> = {
    ...project,
    assets: project.assets.map((entry) => (entry.id === assetId ? updated : entry)),
    clips: cutBack(project.clips, assetId, length),
  };
  if (project.sequences) {
    result.sequences = sequences.map((sequence) =>
      sequence.id === activeId || !sequence.clips ? sequence : { ...sequence, clips: cutBack(sequence.clips, assetId, length) },
    );
  }
  return result as ProjectDocument;
}

export interface NestOptions {
  readonly canvas?: CanvasSize;
  readonly now?: Date;
  readonly name?: string;
}

export type NestResult =
  { readonly project: ProjectDocument; readonly sequenceId: string; readonly nestedClipId: string; readonly assetId: string } | { readonly error: string };

/** Moves clips into a new sequence and puts one clip that shows its render in their place. */
export function nestClips(project: ProjectDocument, clipIds: readonly string[], options: NestOptions = {}): NestResult {
  const wanted = new Set(clipIds);
  const clips = project.clips.filter((clip) => wanted.has(clip.id));
  if (clips.length === 0) return { error: '先圈選要包起來的片段。' };
  const trackById = new Map(project.tracks.map((track) => [track.id, track]));
  if (clips.some((clip) => trackById.get(clip.trackId)?.locked === true)) return { error: '選取的片段在鎖定的軌道上，先解鎖再包。' };

  const start = Math.min(...clips.map((clip) => clip.timelineStartFrame));
  const span = Math.max(1, Math.max(...clips.map(clipEndFrame)) - start);
  const now = options.now ?? new Date();
  const time = now.getTime().toString(36);
  const createdAt = now.toISOString();
  const fps = project.fps >= 1 ? project.fps : 1;
  const view = sequenceView(project);
  const sequenceId = `seq_nest_${time}`;
  const name = options.name?.trim() || nextSequenceName(project, '巢狀');
  const sequence: Sequence = {
    id: sequenceId,
    name,
    createdAt,
    tracks: project.tracks.map((track) => ({ ...track, locked: false, solo: false })),
    clips: clips.map((clip) => ({ ...clip, timelineStartFrame: clip.timelineStartFrame - start })),
    markers: [],
  };
  const assetId = `asset_nest_${sequenceId}`;
  const asset: Asset = {
    id: assetId,
    type: 'video',
    name: `巢狀：${name}`,
    path: '',
    durationFrames: span,
    durationSeconds: span / fps,
    fps: project.fps,
    ...(options.canvas ? { width: options.canvas.width, height: options.canvas.height } : {}),
    storage: 'referenced',
    nestedSequenceId: sequenceId,
    createdAt,
  };
  const pictureTracks = new Set(clips.filter((clip) => trackById.get(clip.trackId)?.type !== 'audio').map((clip) => clip.trackId));
  const lastPictureTrack = [...project.tracks].reverse().find((track) => pictureTracks.has(track.id));
  const trackId = lastPictureTrack?.id ?? project.tracks.find((track) => track.type === 'video')?.id ?? 'v1';
  const nestedClipId = `clip_nest_${time}`;
  const nestedClip: Clip = { id: nestedClipId, assetId, trackId, label: name, timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: span, source: 'user' };
  const next: ProjectDocument = {
    ...project,
    clips: [...project.clips.filter((clip) => !wanted.has(clip.id)), nestedClip],
    assets: [...project.assets, asset],
    sequences: [...view.sequences, sequence],
    activeSequenceId: view.activeId,
  };
  return { project: next, sequenceId, nestedClipId, assetId };
}

/** Whether any of the clips shows a picture (a video or an image asset). */
export function nestShowsPicture(project: ProjectDocument, clipIds: readonly string[]): boolean {
  const wanted = new Set(clipIds);
  const types = new Map(project.assets.map((asset) => [asset.id, asset.type]));
  return project.clips.some((clip) => wanted.has(clip.id) && (types.get(clip.assetId) === 'video' || types.get(clip.assetId) === 'image'));
}
