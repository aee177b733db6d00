// Transcript edit: the captions of a document read as running text, the stretches the user picks in
// it, and the new document built from those picks, whose timeline holds only the picture, sound and
// caption clips of the picked sentences laid end to end. Pure.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { clamp, omitKeys } from '../../../../project/ui/model/records.ts';
import { withSourceRange } from '../../timeline/ops/common.ts';

export interface TranscriptSentence {
  readonly clipId: string;
  /** The clip's text, trimmed: what the manuscript shows and pick offsets count in. */
  readonly text: string;
  readonly trackId: string;
  readonly timelineStartFrame: number;
}

export interface TranscriptPick {
  readonly clipId: string;
  readonly startChar: number;
  readonly endChar: number;
  readonly isFullSentence: boolean;
}

/** The track choice: every track, or one track id. */
export type TranscriptTrackChoice = 'all' | string;

export type TranscriptSequenceResult =
  { readonly ok: false; readonly message: string } | { readonly ok: true; readonly project: ProjectDocument; readonly clipCount: number; readonly message: string };

/** Frames between two groups of the new timeline. */
export const TRANSCRIPT_GROUP_GAP_FRAMES = 15;
export const TRANSCRIPT_SEQUENCE_EMPTY = '剪接順序是空的：先從字幕清單加入句子。';

/**
 * Where the open project lives on disk. The new document is a copy that has never been saved: with
 * these keys it would be saved over the open project's file and folders.
 */
const PATH_KEYS = ['projectFilePath', 'projectRootPath', 'mediaFolderPath', 'cacheFolderPath'] as const;

const trimmedText = (clip: Clip): string => (typeof clip.text === 'string' ? clip.text.trim() : '');

/** The sentences of the chosen track (or of every track), in timeline order. */
export function listTranscriptSentences(project: Pick<ProjectDocument, 'clips'>, track: TranscriptTrackChoice = 'all'): readonly TranscriptSentence[] {
  return project.clips
    .filter((clip) => (track === 'all' || clip.trackId === track) && trimmedText(clip) !== '')
    .map((clip) => ({ clipId: clip.id, text: trimmedText(clip), trackId: clip.trackId, timelineStartFrame: clip.timelineStartFrame }))
    .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
}

/** The tracks that hold a clip with text, in the order first met in the clip list. */
export function transcriptTracks(project: Pick<ProjectDocument, 'clips'>): readonly string[] {
  const tracks: string[] = [];
  for (const clip of project.clips) if (trimmedText(clip) !== '' && !tracks.includes(clip.trackId)) tracks.push(clip.trackId);
  return tracks;
}

/**
 * The pick a selection makes in one sentence: from its start offset (0 when it started in an earlier
 * sentence) to its end offset (the text's end when it ends in a later one), clamped to the text.
 */
export function pickInSentence(sentence: TranscriptSentence, startOffset: number | undefined, endOffset: number | undefined): TranscriptPick {
  const length = sentence.text.length;
  const startChar = clamp(Math.round(startOffset ?? 0), 0, length);
  const endChar = Math.max(startChar, clamp(Math.round(endOffset ?? length), 0, length));
  return { clipId: sentence.clipId, startChar, endChar, isFullSentence: startChar <= 0 && endChar >= length };
}

/**
 * The picks after a selection. Without the modifier the new picks replace the old. With it, new picks
 * whose clips are all picked already are taken away; otherwise they are added, a clip picked again
 * taking the newest offsets, old picks first, then the new clips in selection order.
 */
export function mergeTranscriptPicks(picks: readonly TranscriptPick[], added: readonly TranscriptPick[], additive: boolean): readonly TranscriptPick[] {
  if (!additive) return added;
  if (added.length === 0) return picks;
  const newest = new Map(added.map((pick) => [pick.clipId, pick]));
  if (added.every((pick) => picks.some((old) => old.clipId === pick.clipId))) return picks.filter((pick) => !newest.has(pick.clipId));
  const kept = picks.map((pick) => newest.get(pick.clipId) ?? pick);
  return [...kept, ...[...newest.values()].filter((pick) => !picks.some((old) => old.clipId === pick.clipId))];
}

/** The picks in manuscript order; picks whose sentence is no longer listed are dropped. */
export function picksInManuscriptOrder(picks: readonly TranscriptPick[], sentences: readonly TranscriptSentence[]): readonly TranscriptPick[] {
  const byClip = new Map(picks.map((pick) => [pick.clipId, pick]));
  return sentences.flatMap((sentence) => byClip.get(sentence.clipId) ?? []);
}

/** Minutes and two-digit seconds of a frame: "1:05". */
export function transcriptTime(frame: number, fps: number): string {
  const seconds = Math.max(0, Math.floor(frame / (fps > 0 ? fps : 30)));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

/** The clips that move with a caption: its link group when it has one, else every clip starting within a frame of it. */
function groupOf(caption: Clip, clips: readonly Clip[]): readonly Clip[] {
  const link = caption.linkGroupId;
  if (typeof link === 'string' && link !== '') {
    const linked = clips.filter((clip) => clip.linkGroupId === link);
    if (linked.length > 0) return linked;
  }
  return clips.filter((clip) => Math.abs(clip.timelineStartFrame - caption.timelineStartFrame) <= 1);
}

/** A clip's source narrowed to the same share of it as the picked characters are of the caption's text. */
function cutToPick(clip: Clip, pick: TranscriptPick, textLength: number): Clip {
  const { sourceInFrame: start, sourceOutFrame: end } = clip;
  const length = Math.max(1, end - start);
  const total = Math.max(1, textLength);
  const from = clamp(pick.startChar / total, 0, 1);
  const to = Math.max(from, Math.min(1, pick.endChar / total));
  const cutIn = clamp(start + Math.round(from * length), start, end - 1);
  const cutOut = Math.max(cutIn + 1, Math.min(end, start + Math.round(to * length)));
  return withSourceRange(clip, cutIn, cutOut);
}

const isPick = (value: unknown): value is TranscriptPick =>
  typeof value === 'object' &&
  value !== null &&
  typeof (value as TranscriptPick).clipId === 'string' &&
  Number.isFinite((value as TranscriptPick).startChar) &&
  Number.isFinite((value as TranscriptPick).endChar);

/**
 * A new document from the picks, in their order: each pick's caption with the clips that move with it
 * (cut to the picked characters unless the whole sentence is picked), the groups laid end to end 15
 * frames apart from frame 0. The copy is a new project: new id and name, no render jobs, and none of
 * the open project's file and folder paths, so saving it asks where it goes.
 */
export function buildTranscriptSequence(document: ProjectDocument, picks: unknown, now: Date = new Date()): TranscriptSequenceResult {
  const list = Array.isArray(picks) ? picks.filter(isPick) : [];
  const byId = new Map(document.clips.map((clip) => [clip.id, clip]));
  const taken = new Set<string>();
  const groups: Clip[][] = [];
  for (const pick of list) {
    const caption = byId.get(pick.clipId);
    if (!caption || taken.has(caption.id)) continue;
    const members = groupOf(caption, document.clips).filter((clip) => !taken.has(clip.id));
    for (const clip of members) taken.add(clip.id);
    const textLength = trimmedText(caption).length;
    groups.push(pick.isFullSentence ? [...members] : members.map((clip) => cutToPick(clip, pick, textLength)));
  }
  if (groups.length === 0) return { ok: false, message: TRANSCRIPT_SEQUENCE_EMPTY };

  const clips: Clip[] = [];
  let cursor = 0;
  for (const group of groups) {
    const first = Math.min(...group.map((clip) => clip.timelineStartFrame));
    const last = Math.max(...group.map((clip) => clipEndFrame(clip)));
    for (const clip of group) clips.push({ ...clip, timelineStartFrame: cursor + (clip.timelineStartFrame - first) });
    cursor += last - first + TRANSCRIPT_GROUP_GAP_FRAMES;
  }
  const name = `${document.name.trim() !== '' ? document.name : '剪接'} · 字幕序列`;
  const project: ProjectDocument = {
    ...omitKeys(document, PATH_KEYS),
    id: `${document.id !== '' ? document.id : 'project'}_sequence_${now.getTime()}`,
    name,
    clips,
    updatedAt: now.toISOString(),
    renderJobs: [],
  };
  return { ok: true, project, clipCount: clips.length, message: `已建立新專案「${name}」：${groups.length} 段、${clips.length} 個 clip。` };
}
